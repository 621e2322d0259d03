#include "session/adminserver.h"
#include "session/adminserver_p.h"

#include "clients/json/adminjsonclient.h"
#include "clients/json/kelmapi.h"
#include "util/json.h"
#include "util/systeminfo.h"

#include <QCoreApplication>
#include <QDebug>
#include <QThread>
#include <QTimer>
#include <QUrlQuery>

#include <memory>

namespace Admin {

namespace {

// The user's record by name from the admin service ("/users?username=").
class UserLookup : public Admin::JSONClient
{
public:
    using Admin::JSONClient::JSONClient;

    Kelm::UserData userByName(const QString &username)
    {
        Util::JSONClientLastError scope(this);
        QUrlQuery query;
        query.addQueryItem(QStringLiteral("username"), username);
        QByteArray reply;
        Kelm::UserData user;
        if (!doGet(QStringLiteral("/users?") + query.toString(QUrl::FullyEncoded), scope, reply))
            return user;
        // The one JSON reader: it refuses text Qt's parser would take and leak on.
        const QVariant document = Util::JSON::toVariant(reply);
        if (!document.isValid() || !user.fromJSON(document))
            return Kelm::UserData();
        user.clearModified();
        return user;
    }
};

// Every feature name of a feature set, for log lines.
QString featureNames(Kelm::Features features)
{
    return Kelm::featuresToNames(features).join(QStringLiteral(", "));
}

} // namespace

Kelm::UserData Server::ServerImpl::readUser(const QString &username, const QString &password) const
{
    return lookUpUser(q->hostAddress(), username, password);
}

Kelm::UserData Server::ServerImpl::lookUpUser(const QHostAddress &host, const QString &username,
                                              const QString &password)
{
    UserLookup lookup(host, username, password);
    return lookup.userByName(username);
}

namespace {

// Everything that reads the logged-in user (the user button, ownership checks,
// the service clients) takes it from the record read at sign-in. The session was
// opened with the name and password given here, so those stay; nothing in the
// record counts as an unsent change.
void makeCurrent(Kelm::UserData user, const QString &username, const QString &password)
{
    user.setUsername(username);
    user.setPassword(password);
    user.clearModified();
    Kelm::UserData::setCurrent(user);
}

} // namespace

Kelm::UserData Server::ServerImpl::readUserWhileWaiting(const QString &username, const QString &password,
                                                        bool *cancelled)
{
    // The worker shares only this with the login: a cancelled lookup that ends
    // later writes into a record nobody reads.
    auto user = std::make_shared<Kelm::UserData>();
    const QHostAddress host = q->hostAddress();
    *cancelled = !signInCall.run([user, host, username, password] {
        UserLookup lookup(host, username, password);
        *user = lookup.userByName(username);
    });
    return *cancelled ? Kelm::UserData() : *user;
}

void Server::cancelLogin()
{
    if (d && d->signInCall.isRunning()) {
        qInfo() << "Admin::Server::cancelLogin - the user stopped waiting for the admin service";
        d->signInCall.cancel();
    }
    if (d && d->locating) {
        qInfo() << "Admin::Server::cancelLogin - the user stopped waiting for the admin server";
        d->locating->quit();
    }
}

bool Server::isSigningIn() const
{
    return d && (d->signInCall.isRunning() || d->locating);
}

QString Server::defaultUserAgent()
{
    return QStringLiteral("Kelm/%1 (%2)").arg(Version::current().toString(), SystemInfo::instance()->platform());
}

int Server::login(const QString &username, const QString &password, int app, const QString &userAgent)
{
    if (!d || !isConnected()) {
        qWarning() << "Admin::Server::login - can't login - not connected";
        if (d)
            d->lastError = QCoreApplication::translate("Admin::Server", "Not connected to Admin server");
        return NotConnected;
    }
    if (d->signInCall.isRunning() || d->locating || d->relogging) {
        qWarning() << "Admin::Server::login - a login is already waiting for the admin service";
        return RpcFailure;
    }
    int result = RpcFailure;
    d->loggedIn = false;
    d->app = app;
    const QString agent = userAgent.isEmpty() ? defaultUserAgent() : userAgent;
    qDebug() << "attempting login to admin server as: " << username << "for" << Kelm::appToInternalName(app);
    try {
        d->client.login(username, password, Kelm::App(app), agent);
        KelmAPI::setCredentials(username, password);
        bool cancelled = false;
        const Kelm::UserData user = d->readUserWhileWaiting(username, password, &cancelled);
        if (!d)
            return result;
        if (cancelled)
            throw iadmin::LoginException(QStringLiteral("cancelled##%1").arg(
                QCoreApplication::translate("Admin::Server", "Sign-in cancelled.")));
        if (user.userID() <= 0)
            throw iadmin::LoginException(QStringLiteral("bad_user##Failed to get user details from api service"));
        d->features = user.effectiveFeatures();
        d->isAdministrator = user.isAdministrator();
        makeCurrent(user, username, password);
        d->loggedIn = true;
        d->reloginOnConnect = true;
        result = LoggedIn;
        d->channelStatus = d->client.getChannelStatus();
    } catch (const iadmin::LoginException &e) {
        qWarning() << "FAILED TO LOGIN";
        qWarning() << "[login] - caught exception:" << e.typeName() << e.message();
        result = d->refusedLogin(e.message());
    } catch (const QRPC::Exception &e) {
        qWarning() << "[login()] - caught exception:" << e.typeName() << e.message();
        d->client.disconnectFromServer();
        if (d)
            d->features = Kelm::Features();
    }
    if (!d)
        return result;
    qDebug() << "Admin::Server::login:" << d->loggedIn << featureNames(d->features);
    emit loggedInChanged(d->loggedIn);
    return result;
}

int Server::ServerImpl::refusedLogin(const QString &message)
{
    const QStringList parts = message.split(QStringLiteral("##"), Qt::SkipEmptyParts);
    const QString reason = parts.value(0);
    lastError = parts.value(1);
    features = Kelm::Features();
    channelStatus.clear();
    if (reloginOnConnect)
        QTimer::singleShot(Server::retryDelay(), this, &ServerImpl::onTryAgainTimeout);
    if (reason.contains(QLatin1String("no_database")))
        return NoDatabase;
    if (reason.contains(QLatin1String("no_quillmere")))
        return NoQuillmere;
    if (reason.contains(QLatin1String("bad_password")))
        return BadPassword;
    return Refused;
}

void Server::ServerImpl::onTryAgainTimeout()
{
    if (loggedIn || !reloginOnConnect)
        return;
    reloginLater();
}

void Server::ServerImpl::reloginLater()
{
    if (!q->isConnected() || signInCall.isRunning() || relogging)
        return;
    const Kelm::UserData current = Kelm::UserData::current();
    const QString username = current.username();
    const QString password = current.password();
    const int round = connectRound;
    relogging = true;
    loggedIn = false;
    qDebug() << "attempting login to admin server as: " << username << "for" << Kelm::appToInternalName(app);
    // Answers of a connection gone, or of a server object shut down, are dropped.
    auto stillWanted = [this, round] { return q->d == this && round == connectRound; };
    auto finish = [this] {
        relogging = false;
        qDebug() << "Admin::Server::login:" << loggedIn << featureNames(features);
        emit q->loggedInChanged(loggedIn);
    };
    auto failedCall = [this, stillWanted, finish](const QRPC::CallFailure &failure) {
        qWarning() << "[login] - caught exception:" << failure.typeName << failure.message;
        if (!stillWanted()) {
            relogging = false;
            return;
        }
        if (failure.typeName == QLatin1String("LoginException")) {
            qWarning() << "FAILED TO LOGIN";
            refusedLogin(failure.message);
        } else {
            client.disconnectFromServer();
            features = Kelm::Features();
        }
        finish();
    };
    auto readChannels = [this, stillWanted, finish, failedCall] {
        client.getChannelStatusLater(
            this,
            [this, stillWanted, finish](const QList<iadmin::ChannelStatus> &status) {
                if (!stillWanted()) {
                    relogging = false;
                    return;
                }
                channelStatus = status;
                loggedIn = true;
                finish();
            },
            failedCall);
    };
    client.loginLater(
        username, password, Kelm::App(app), Server::defaultUserAgent(), this,
        [this, stillWanted, finish, readChannels, username, password](const bool &) {
            if (!stillWanted()) {
                relogging = false;
                return;
            }
            KelmAPI::setCredentials(username, password);
            auto user = std::make_shared<Kelm::UserData>();
            const QHostAddress host = q->hostAddress();
            QThread *worker = QThread::create(
                [user, host, username, password] { *user = lookUpUser(host, username, password); });
            connect(worker, &QThread::finished, worker, &QObject::deleteLater);
            connect(worker, &QThread::finished, this, [this, user, stillWanted, finish, readChannels] {
                if (!stillWanted()) {
                    relogging = false;
                    return;
                }
                if (user->userID() <= 0) {
                    qWarning() << "FAILED TO LOGIN";
                    refusedLogin(QStringLiteral("bad_user##Failed to get user details from api service"));
                    finish();
                    return;
                }
                features = user->effectiveFeatures();
                isAdministrator = user->isAdministrator();
                reloginOnConnect = true;
                // Signed in once the channels are in too, when the change is told.
                readChannels();
            });
            worker->start();
        },
        failedCall);
}

void Server::logout()
{
    if (!d || !isConnected()) {
        qWarning() << "Admin::Server::logout - can't logout - not connected";
        return;
    }
    if (!d->loggedIn)
        return;
    qDebug() << "attempting logout from server";
    // Signed out here now; the request goes ahead of anything sent after it, so a
    // new login reaches the server after this logout.
    d->loggedIn = false;
    d->features = Kelm::Features();
    d->reloginOnConnect = false;
    const int round = d->connectRound;
    d->client.logoutLater(
        d, [] { qDebug() << "Admin::Server::logout: the server signed the session out"; },
        [this, round](const QRPC::CallFailure &failure) {
            qWarning() << "[logout()] - caught exception:" << failure.typeName << failure.message;
            // A session the server may still hold ends with its connection, unless
            // a new login went through meanwhile.
            if (d && round == d->connectRound && !d->loggedIn)
                d->client.disconnectFromServer();
        });
    emit loggedInChanged(false);
}

bool Server::isLoggedIn() const
{
    return d && d->loggedIn;
}

bool Server::isAdministrator() const
{
    return d && d->loggedIn && d->isAdministrator;
}

bool Server::hasFeatures(Kelm::Features features) const
{
    if (!d || !d->loggedIn)
        return false;
    if (features == Kelm::Features())
        return d->features == Kelm::Features();
    return (d->features & features) == features;
}

bool Server::isCommentSearchEnabled()
{
    return isServerFeatureEnabled(QStringLiteral("browse-comment-search"));
}

bool Server::isServerFeatureEnabled(const QString &name)
{
    if (!d)
        return false;
    QString normalised = name.toLower();
    normalised.remove(QLatin1Char('-'));
    normalised.remove(QLatin1Char('_'));
    if (!d->serverFeaturesLoaded) {
        Admin::JSONClient client(Kelm::UserData::current());
        d->serverFeatures = client.getFeatures();
        d->serverFeaturesLoaded = true;
    }
    return d->serverFeatures.contains(normalised);
}

} // namespace Admin
