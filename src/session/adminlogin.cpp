#include "session/adminserver.h"
#include "session/adminserver_p.h"

#include "clients/json/adminjsonclient.h"
#include "clients/json/kelmapi.h"
#include "util/json.h"
#include "util/systeminfo.h"
#include "util/usernotices.h"

#include <QCoreApplication>
#include <QDebug>
#include <QEventLoop>
#include <QPointer>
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

void Server::cancelLogin()
{
    if (!d)
        return;
    if (d->loginWait) {
        qInfo() << "Admin::Server::cancelLogin - the user stopped waiting for the admin server";
        d->loginCancelled = true;
        d->loginWait->quit();
    }
    if (d->signInCall.isRunning()) {
        qInfo() << "Admin::Server::cancelLogin - the user stopped waiting for the admin service";
        d->signInCall.cancel();
    }
    if (d->locating) {
        qInfo() << "Admin::Server::cancelLogin - the user stopped waiting for the admin server";
        d->locating->quit();
    }
}

bool Server::isSigningIn() const
{
    return d && (d->loginWait || d->signInCall.isRunning() || d->locating);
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
    if (d->loginWait || d->signInCall.isRunning() || d->locating || d->signingIn) {
        qWarning() << "Admin::Server::login - a login is already waiting for the admin service";
        return RpcFailure;
    }
    d->app = app;
    // A refusal's words belong to its own attempt.
    d->lastError.clear();
    // The answers are taken as they come while this thread's events go on; the
    // caller (the sign-in dialog) waits here, and cancelLogin() ends the wait.
    struct Outcome
    {
        int result = RpcFailure;
        bool answered = false;
    };
    auto outcome = std::make_shared<Outcome>();
    QEventLoop wait;
    QPointer<QEventLoop> waiting(&wait);
    d->loginCancelled = false;
    d->signInLater(username, password, userAgent.isEmpty() ? defaultUserAgent() : userAgent, true,
                   [outcome, waiting](int result) {
                       outcome->result = result;
                       outcome->answered = true;
                       if (waiting)
                           waiting->quit();
                   });
    if (outcome->answered)
        return outcome->result;
    d->loginWait = &wait;
    emit signingInChanged(true);
    wait.exec();
    if (!d)
        return RpcFailure;
    d->loginWait = nullptr;
    emit signingInChanged(false);
    if (outcome->answered)
        return outcome->result;
    // The wait ended before the answers: what comes later is dropped.
    d->abandonSignIn();
    int result = RpcFailure;
    if (d->loginCancelled) {
        qWarning() << "FAILED TO LOGIN";
        result = d->refusedLogin(QStringLiteral("cancelled##%1").arg(
            QCoreApplication::translate("Admin::Server", "Sign-in cancelled.")));
    } else {
        qWarning() << "[login()] - the connection ended before the admin server answered";
        d->lastError = QCoreApplication::translate("Admin::Server",
                                                   "The connection to the admin server ended before it answered.");
        d->features = Kelm::Features();
    }
    d->loggedIn = false;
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
    if (!q->isConnected() || loginWait || signInCall.isRunning() || signingIn)
        return;
    const Kelm::UserData current = Kelm::UserData::current();
    signInLater(current.username(), current.password(), Server::defaultUserAgent(), false, [this](int result) {
        // A server that did not answer is tried again on its own; a refusal of
        // the stored password stays one until the user types another.
        if (result == BadPassword || result == Refused) {
            qWarning() << "Admin::Server::reloginLater - the server refused the stored sign-in:" << lastError;
            emit q->signInAgainRefused();
        }
    });
}

void Server::ServerImpl::abandonSignIn()
{
    ++signInAttempt;
    signingIn = false;
    userRead.cancel();
    userReadDone = nullptr;
}

void Server::ServerImpl::signInLater(const QString &username, const QString &password, const QString &userAgent,
                                     bool takeAsCurrent, std::function<void(int)> done)
{
    const int round = connectRound;
    const int attempt = ++signInAttempt;
    signingIn = true;
    loggedIn = false;
    qDebug() << "attempting login to admin server as: " << username << "for" << Kelm::appToInternalName(app);
    // Answers of a connection gone, of a sign-in given up, or of a server object
    // shut down, are dropped.
    auto stillWanted = [this, round, attempt] {
        if (q->d == this && round == connectRound && attempt == signInAttempt)
            return true;
        if (attempt == signInAttempt)
            signingIn = false;
        return false;
    };
    auto finish = [this, done](int result) {
        signingIn = false;
        qDebug() << "Admin::Server::login:" << loggedIn << featureNames(features);
        if (loggedIn)
            Util::UserNotices::reportSignedIn();
        emit q->loggedInChanged(loggedIn);
        if (done)
            done(result);
    };
    // A failed call; \a signedIn when the server had accepted the login already
    // (only the channels were still to come), which the result says.
    auto failedCall = [this, stillWanted, finish](bool signedIn) {
        return [this, stillWanted, finish, signedIn](const QRPC::CallFailure &failure) {
            if (!stillWanted())
                return;
            if (failure.typeName == QLatin1String("LoginException")) {
                qWarning() << "FAILED TO LOGIN";
                qWarning() << "[login] - caught exception:" << failure.typeName << failure.message;
                loggedIn = false;
                finish(refusedLogin(failure.message));
                return;
            }
            qWarning() << "[login()] - caught exception:" << failure.typeName << failure.message;
            // Not a refusal: the words say the server did not answer, never that
            // the password was wrong.
            lastError = QCoreApplication::translate("Admin::Server", "The admin server did not answer the sign-in.");
            // Signed in until the dropped connection says otherwise.
            loggedIn = signedIn;
            client.disconnectFromServer();
            features = Kelm::Features();
            finish(signedIn ? int(LoggedIn) : int(RpcFailure));
        };
    };
    auto readChannels = [this, stillWanted, finish, failedCall] {
        client.getChannelStatusLater(
            this,
            [this, stillWanted, finish](const QList<iadmin::ChannelStatus> &status) {
                if (!stillWanted())
                    return;
                channelStatus = status;
                // Signed in once the channels are in too, when the change is told.
                loggedIn = true;
                // Where clips and the database are is asked now, not waited for
                // when the first clip opens.
                askServerDetails();
                finish(LoggedIn);
            },
            failedCall(true));
    };
    auto takeUser = [this, stillWanted, finish, readChannels, username, password, takeAsCurrent](
                        const Kelm::UserData &user) {
        if (!stillWanted())
            return;
        if (user.userID() <= 0) {
            qWarning() << "FAILED TO LOGIN";
            finish(refusedLogin(QStringLiteral("bad_user##Failed to get user details from api service")));
            return;
        }
        features = user.effectiveFeatures();
        isAdministrator = user.isAdministrator();
        if (takeAsCurrent)
            makeCurrent(user, username, password);
        reloginOnConnect = true;
        // The sign-in does not wait for the list: it is the same for every user.
        readServerFeaturesLater(q->hostAddress(), username, password);
        readChannels();
    };
    client.loginLater(
        username, password, Kelm::App(app), userAgent, this,
        [this, stillWanted, takeUser, username, password](const bool &) {
            if (!stillWanted())
                return;
            KelmAPI::setCredentials(username, password);
            // The admin service may be slow or silent and its client retries with
            // pauses: the record is read on a worker that a cancelled sign-in stops.
            auto user = std::make_shared<Kelm::UserData>();
            const QHostAddress host = q->hostAddress();
            userReadDone = [user, takeUser] { takeUser(*user); };
            userRead.start([user, host, username, password] { *user = lookUpUser(host, username, password); });
        },
        failedCall(false));
}

void Server::ServerImpl::readServerFeaturesLater(const QHostAddress &host, const QString &username,
                                                 const QString &password)
{
    if (serverFeaturesLoaded || serverFeaturesRead.isRunning())
        return;
    auto names = std::make_shared<QStringList>();
    serverFeaturesComing = names;
    serverFeaturesRead.start([names, host, username, password] {
        Admin::JSONClient client(host, username, password);
        *names = client.getFeatures();
    });
}

void Server::ServerImpl::takeServerFeatures()
{
    if (!serverFeaturesComing)
        return;
    // A failed request leaves the list empty and is not asked again.
    serverFeatures = *serverFeaturesComing;
    serverFeaturesComing.reset();
    serverFeaturesLoaded = true;
    qDebug() << "Admin::Server: the server's features are" << serverFeatures;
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

void Server::signInAgain()
{
    if (!d || !d->reloginOnConnect)
        return;
    qInfo() << "Admin::Server::signInAgain - a service no longer holds the sign-in; signing in again";
    d->reloginLater();
}

void Server::signInAgainAs(const QString &username, const QString &password, QObject *context,
                           std::function<void(int result)> done)
{
    QPointer<QObject> guard(context);
    auto answer = [guard, done](int result) {
        if (guard && done)
            done(result);
    };
    auto answerLater = [this, answer](int result) {
        QTimer::singleShot(0, this, [answer, result] { answer(result); });
    };
    if (!d || !isConnected()) {
        qWarning() << "Admin::Server::signInAgainAs - can't sign in - not connected";
        if (d)
            d->lastError = QCoreApplication::translate("Admin::Server", "Not connected to Admin server");
        answerLater(NotConnected);
        return;
    }
    // The sign-in dialog's own login, or one being located, is not overtaken.
    if (d->loginWait || d->signInCall.isRunning() || d->locating) {
        qWarning() << "Admin::Server::signInAgainAs - a login is already waiting for the admin service";
        d->lastError = QCoreApplication::translate("Admin::Server", "A sign-in is already under way.");
        answerLater(RpcFailure);
        return;
    }
    // A sign-in again with the stored password would be refused: its answer is
    // dropped, and the server takes this one after it.
    if (d->signingIn)
        d->abandonSignIn();
    d->lastError.clear();
    d->signInLater(username, password, defaultUserAgent(), true, answer);
}

void Server::cancelSignInAgain()
{
    if (!d || !d->signingIn || d->loginWait)
        return;
    qInfo() << "Admin::Server::cancelSignInAgain - the user stopped waiting for the sign-in";
    d->abandonSignIn();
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
        if (!d->serverFeaturesEarlyLogged) {
            d->serverFeaturesEarlyLogged = true;
            qDebug() << "Admin::Server::isServerFeatureEnabled - the server's features are not in yet:" << normalised
                     << "counts as off";
        }
        return false;
    }
    return d->serverFeatures.contains(normalised);
}

} // namespace Admin
