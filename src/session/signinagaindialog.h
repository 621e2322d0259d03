#pragma once

#include "session/logindialog.h"

//! Asks the signed-in user for the password again when the server no longer
//! takes the stored one (it was changed, the session was ended): the name is
//! the session's and stays, the sign-in goes through the admin connection
//! without holding the window (the dialog says it is signing in, Cancel ends
//! the wait), and the dialog is accepted once the server has signed the user
//! in. Nothing is remembered beyond this run.
class SignInAgainDialog : public LoginDialog
{
    Q_OBJECT

public:
    explicit SignInAgainDialog(QWidget *parent = nullptr);

    //! Whether a sign-in waits for the server's answer.
    bool isSigningIn() const { return m_signingIn; }

public slots:
    void accept() override;
    void reject() override;

private:
    void answered(int result);

    bool m_signingIn = false;
};
