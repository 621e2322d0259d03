#include "logger/signinagain.h"

#include "logger/writebackstatus.h"
#include "session/adminserver.h"
#include "session/signinagaindialog.h"
#include "util/usernotices.h"

#include <QApplication>
#include <QDebug>
#include <QWidget>

SignInAgain::SignInAgain(QWidget *window, WriteBackStatus *status)
    : QObject(status), m_window(window), m_status(status)
{
    connect(Util::UserNotices::instance(), &Util::UserNotices::signInNeeded, this, &SignInAgain::onSignInNeeded);
    connect(Admin::Server::instance(), &Admin::Server::signInAgainRefused, this,
            &SignInAgain::onStoredSignInRefused);
    connect(Admin::Server::instance(), &Admin::Server::loggedInChanged, this, [this](bool loggedIn) {
        if (!loggedIn || (m_dialog && m_dialog->isSigningIn()))
            return;
        // Signed in again (the stored password holds again): nothing is asked.
        m_declined = false;
        m_status->setSignInNeeded(false);
        if (SignInAgainDialog *asking = m_dialog) {
            m_dialog = nullptr;
            asking->disconnect(this);
            asking->close();
        }
    });
    connect(m_status, &WriteBackStatus::signInAsked, this, [this] {
        m_declined = false;
        ask();
    });
}

void SignInAgain::onSignInNeeded()
{
    // The user is being asked already: the password typed there serves every write.
    if (m_dialog)
        return;
    Admin::Server::instance()->signInAgain();
}

void SignInAgain::onStoredSignInRefused()
{
    if (m_declined)
        return;
    ask();
}

void SignInAgain::ask()
{
    if (m_dialog)
        return;
    m_status->setSignInNeeded(true);
    // A modal dialog open (a batch update) would block one shown behind it.
    QWidget *modal = QApplication::activeModalWidget();
    m_dialog = new SignInAgainDialog(modal ? modal : m_window);
    m_dialog->setAttribute(Qt::WA_DeleteOnClose);
    // Not modal to the window otherwise: the logger may be logging live, and
    // what is typed meanwhile is kept as well.
    m_dialog->setWindowModality(modal ? Qt::ApplicationModal : Qt::NonModal);
    connect(m_dialog, &QDialog::accepted, this, [this] {
        qInfo() << "SignInAgain: signed in again; the waiting changes go with the next pass";
        m_declined = false;
        m_status->setSignInNeeded(false);
    });
    connect(m_dialog, &QDialog::rejected, this, [this] {
        qWarning() << "SignInAgain: the user did not sign in again; the changes stay kept on this computer";
        m_declined = true;
        m_status->setSignInNeeded(true);
    });
    m_dialog->show();
    m_dialog->raise();
    m_dialog->activateWindow();
}
