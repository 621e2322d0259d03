#include "session/adminserver.h"
#include "session/adminserver_p.h"

#include "services/usersessions.h"
#include "util/application.h"
#include "util/systeminfo.h"

#include <QCoreApplication>
#include <QDebug>
#include <QMessageBox>

#include <memory>
#include <optional>

namespace Admin {

namespace {

const QString updatedMetadataKey = QStringLiteral("user:updated:metadata");
const QString updatedPermissionsKey = QStringLiteral("user:updated:permissions");
const QString addedKey = QStringLiteral("user:added");
const QString deletedKey = QStringLiteral("user:deleted");
const QString disconnectKey = QStringLiteral("admin:user:disconnect");
const QString messageKey = QStringLiteral("admin:user:message");

Kelm::UserData userFrom(const QVariant &value)
{
    Kelm::UserData user;
    user.fromJSON(value.toMap());
    return user;
}

//! Opens the box once the message's handler has returned and leaves it open
//! without waiting: a box that ran its own loop inside the handler would sit in
//! the broker connection's read handler, which reads no later message until it
//! returns, and the box was not drawn meanwhile.
void showSystemMessage(const QString &recipient, const QString &message)
{
    auto *box = new QMessageBox(QMessageBox::Information, QCoreApplication::translate("Admin::Server", "System Message"),
                                message, QMessageBox::Ok);
    box->setObjectName(QStringLiteral("systemMessage"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::ApplicationModal);
    // The administrator's text is shown as it was typed, never as markup.
    box->setTextFormat(Qt::PlainText);
    QObject::connect(box, &QDialog::finished, box, [recipient, message] {
        qDebug() << "User message: to:" << recipient << "message:" << message;
    });
    QMetaObject::invokeMethod(box, &QWidget::show, Qt::QueuedConnection);
}

} // namespace

void Server::ServerImpl::reloadCurrentUserRights()
{
    // A pushed record is only a hint: the rights come from the admin service. The
    // message arrives on the GUI thread, so the service is asked on a worker: a
    // slow service must not hold the window for its time-outs and retry pauses.
    if (rightsReload) {
        rightsReloadAgain = true;
        return;
    }
    const Kelm::UserData current = Kelm::UserData::current();
    const QString username = current.username();
    const QString password = current.password();
    const QHostAddress host = q->hostAddress();
    auto user = std::make_shared<Kelm::UserData>();
    QThread *thread = QThread::create([user, host, username, password] {
        *user = lookUpUser(host, username, password);
    });
    thread->setObjectName(QStringLiteral("rights read-back"));
    rightsReload = thread;
    connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    connect(thread, &QThread::finished, this, [this, user, username] {
        rightsReload.clear();
        applyCurrentUserRights(*user, username);
        // A push that came meanwhile may carry newer rights than this answer.
        if (rightsReloadAgain) {
            rightsReloadAgain = false;
            reloadCurrentUserRights();
        }
    });
    thread->start();
}

void Server::ServerImpl::applyCurrentUserRights(const Kelm::UserData &user, const QString &username)
{
    // A connection shut down meanwhile, or another user signed in, takes nothing.
    if (q->d != this || Kelm::UserData::current().username() != username)
        return;
    if (user.userID() <= 0 || user.username() != username) {
        qWarning() << "Admin::Server: the rights of" << username
                   << "could not be read back after a push; keeping the rights held";
        return;
    }
    features = user.effectiveFeatures();
    isAdministrator = user.isAdministrator();
    emit q->featuresChanged();
}

bool Server::ServerImpl::handleMessage(const QString &flags, const QVariant &value)
{
    if (flags == updatedMetadataKey || flags == updatedPermissionsKey) {
        const Kelm::UserData user = userFrom(value);
        if (user.userID() > 0) {
            if (user.username() == Kelm::UserData::current().username())
                reloadCurrentUserRights();
            emit q->userFeaturesChanged(user.username());
        }
        return true;
    }
    if (flags == addedKey || flags == deletedKey) {
        const Kelm::UserData user = userFrom(value);
        // The record itself is not logged: it may carry more than a log should hold.
        qDebug() << flags << "id:" << user.userID() << "name:" << user.username();
        if (user.userID() > 0)
            emit q->usersChanged();
        return true;
    }
    if (flags == disconnectKey) {
        // Most of these messages name other users: they cost one comparison, and
        // their sessions are not read.
        if (value.toMap().value(QStringLiteral("username")).toString() != Kelm::UserData::current().username())
            return false;
        UserSessions sessions;
        sessions.fromVariant(value);
        const QString appName = QCoreApplication::applicationName().toLower();
        // The interfaces are read once for the message, when a session is of this program.
        std::optional<QList<QHostAddress>> ownAddresses;
        for (const UserSessions::Session &session : qAsConst(sessions.sessions)) {
            if (appName != Kelm::appToInternalName(session.app))
                continue;
            if (!ownAddresses)
                ownAddresses = SystemInfo::instance()->ownAddresses();
            if (!SystemInfo::isAmong(session.host, *ownAddresses))
                continue;
            qWarning() << "Admin server::handleMessage: matched admin disconnect message!" << sessions.toVariant();
            Server *server = q;
            const QString reason = sessions.reason;
            server->shutdown(); // detaches this private part; only locals from here on
            if (Util::Application *application = Util::Application::instance())
                application->setDisconnectedByAdministrator(true, reason);
            QCoreApplication::exit(2);
            break;
        }
        return false;
    }
    if (flags == messageKey) {
        const QVariantMap map = value.toMap();
        const QString recipient = map.value(QStringLiteral("recipient")).toString();
        const bool forMe = recipient.compare(QLatin1String("all"), Qt::CaseInsensitive) == 0
            || recipient.compare(Kelm::UserData::current().username(), Qt::CaseInsensitive) == 0;
        if (forMe)
            showSystemMessage(recipient, map.value(QStringLiteral("message")).toString());
        return false;
    }
    return false;
}

} // namespace Admin
