/*
 * Runs a repeated sign-in for the current user without blocking the window. accept() sends the
 * request and returns; the answer, a dropped connection or Cancel ends the wait later. The
 * signing-in flag ties these together: whichever comes first clears it, and later arrivals are
 * ignored.
 */
#include "session/signinagaindialog.h"

#include "data/userdata.h"
#include "session/adminserver.h"

#include <QDebug>
#include <QLineEdit>
#include <QPushButton>

SignInAgainDialog::SignInAgainDialog(QWidget *parent) : LoginDialog(parent)
{
    setObjectName(QStringLiteral("sign_in_again"));
    setWindowTitle(tr("Sign in again"));
    setUsername(Kelm::UserData::current().username());
    // The changes kept on this computer are the session user's: another name
    // would store them as someone else's.
    if (auto *name = findChild<QLineEdit *>(QStringLiteral("username")))
        name->setEnabled(false);
    setRememberLoginVisible(false);
    setMessage(tr("The server no longer takes your sign-in: the password may have been changed. Sign in "
                  "again to store the changes kept on this computer."));
    if (auto *password = findChild<QLineEdit *>(QStringLiteral("password")))
        password->setFocus();
    // A connection that drops takes the sign-in with it, and its answer never comes.
    connect(Admin::Server::instance(), &ManagedServer::connectionChanged, this, [this](bool connected) {
        // A drop matters only during a wait. The flag must still be set when answered() is called,
        // or it would return without restoring the OK button.
        if (!connected && m_signingIn) {
            Admin::Server::instance()->cancelSignInAgain();
            answered(Admin::Server::NotConnected);
        }
    });
}

void SignInAgainDialog::accept()
{
    // Return in a field or a double click still arrive while OK is off.
    if (m_signingIn)
        return;
    if (LoginDialog::checkLogin() != Accepted) {
        if (auto *password = findChild<QLineEdit *>(QStringLiteral("password")))
            password->setFocus();
        return;
    }
    // Set before the request goes out, so that even an answer arriving during the call is taken.
    m_signingIn = true;
    setMessage(tr("Signing in..."));
    button(QDialogButtonBox::Ok)->setEnabled(false);
    Admin::Server::instance()->signInAgainAs(username(), password(), this, [this](int result) { answered(result); });
}

void SignInAgainDialog::answered(int result)
{
    if (!m_signingIn)
        return;
    m_signingIn = false;
    button(QDialogButtonBox::Ok)->setEnabled(true);
    if (result == Admin::Server::LoggedIn) {
        qInfo() << "SignInAgainDialog::answered - signed in again as" << username();
        // The base QDialog is called directly, since this class's own accept() would start another
        // sign-in.
        QDialog::accept();
        return;
    }
    const QString why = Admin::Server::instance()->lastError();
    if (result == Admin::Server::NotConnected)
        setError(tr("Not connected to the admin server: the changes stay kept on this computer."));
    else
        setError(why.isEmpty() ? tr("Failed to login") : why);
    if (auto *password = findChild<QLineEdit *>(QStringLiteral("password"))) {
        password->setFocus();
        password->selectAll();
    }
}

void SignInAgainDialog::reject()
{
    if (m_signingIn) {
        // Cleared first, so an answer that comes during or after the cancelling is ignored.
        m_signingIn = false;
        Admin::Server::instance()->cancelSignInAgain();
    }
    QDialog::reject();
}
