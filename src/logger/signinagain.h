#pragma once

#include "session/signinagaindialog.h"

#include <QObject>
#include <QPointer>

class QWidget;
class WriteBackStatus;

//! What happens when a service no longer takes the session's sign-in (401):
//! the session signs in again with the stored name and password, and when the
//! server refuses those the user is asked for the password, in one dialog
//! however many writes met the refusal. The changes wait where they are kept
//! (the journal, the clips' marks) and are sent by the next pass once signed
//! in; while the user has not signed in, the status line says so.
class SignInAgain : public QObject
{
    Q_OBJECT

public:
    SignInAgain(QWidget *window, WriteBackStatus *status);

    //! The dialog asking for the password, while it is shown.
    SignInAgainDialog *dialog() const { return m_dialog; }

private:
    void onSignInNeeded();
    void onStoredSignInRefused();
    void ask();

    QWidget *m_window;
    WriteBackStatus *m_status;
    QPointer<SignInAgainDialog> m_dialog;
    //! The user cancelled the dialog: not asked again until the user asks
    //! (from the status line), else every write pass would bring it back.
    bool m_declined = false;
};
