#pragma once

#include "session/logindialog.h"

//! The login dialog of the family's clients: it finds the admin server of a server
//! group (or takes a typed address), fills in single sign-on credentials, refuses
//! a client that does not fit the admin server, offers a newer client package, and
//! logs the user in through the admin connection. When it closes with a live
//! connection it fixes service discovery to the chosen server group and stores the
//! choices for the next start.
class AdminServerLoginDialog : public LoginDialog
{
    Q_OBJECT

public:
    enum State { Searching = 0, Connected = 1, NotAvailable = 2, Waiting = 3 };

    //! The platform whose client packages this build takes.
    static QString platformName();

    AdminServerLoginDialog(QWidget *parent, Qt::WindowFlags flags, int applicationKind);
    ~AdminServerLoginDialog() override;

    void initialise() override;
    int checkLogin() override;
    void clusterChosen(const Cluster &cluster) override;
    //! Ignored while a sign-in waits: that wait runs the window's events, and a
    //! second sign-in started from inside it would outlive it.
    void accept() override;
    //! While a login waits for the admin service, ends that wait (the dialog stays
    //! with "Sign-in cancelled."); otherwise closes the dialog.
    void reject() override;

    State state() const;

private:
    class AdminServerLoginDialogPrivate;
    AdminServerLoginDialogPrivate *d;
};
