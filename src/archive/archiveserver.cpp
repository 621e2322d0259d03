/*
 * Keeps the client side of the archive server connection: it checks the interface version, signs
 * the current user in and sends backup and restore calls. Each new connection is asked for its
 * versions and then signed in before it is announced. Calls come in two styles: the direct ones go
 * through ready(), catch exceptions and leave the reason in lastError(), while the Later ones go
 * through whenReady() and hand result and reason to a callback. Both share the sign-in state and
 * last error held in ServerImpl. After shutdown() the pointer to that state is null, which the
 * public methods test first.
 */
#include "archive/archiveserver.h"

#include "clients/rpc/zuvserver.h"
#include "data/userdata.h"
#include "services/servicekind.h"
#include "session/adminserver.h"

#include <QDebug>
#include <QPointer>

#include <algorithm>

namespace Zuv {

namespace {

// The lowest interface accepted, and the major version required.
const Version expectedInterface(3, 0, 1);

// A callback that wants to hear of each Server; it counts as dropped once its context object is
// destroyed.
struct Follower
{
    QPointer<QObject> context;
    std::function<void(Server *)> follow;
};

// The servers alive now. The list is built at the latest inside the Server constructor, so it is
// destroyed after the static server, whose destructor still removes itself from it.
QList<Server *> &connections()
{
    static QList<Server *> made;
    return made;
}

// Built at first use, so a follower may register before or after the first server exists.
QList<Follower> &followers()
{
    static QList<Follower> list;
    return list;
}

// The same major version and nothing older than expected: 3.0.1 and 3.1.0 pass, 3.0.0 is too old
// and 4.0.0 has another major version.
bool compatible(const Version &version)
{
    return version.majorVersion() == expectedInterface.majorVersion() && !(version < expectedInterface);
}

} // namespace

//! Sends one call of the archive interface: its answer or its failure comes later.
template <typename T>
using Send = std::function<void(izuv::ZuvServer &client, QObject *context, std::function<void(const T &)> answered,
                                QRPC::FailureCallback failed)>;

// The connection's state and the shared steps of its calls. It is a QObject child of the Server,
// so it lives until the Server is destroyed, even though shutdown() already clears the pointer to
// it.
class Server::ServerImpl : public QObject
{
public:
    explicit ServerImpl(Server *server, quint16 port) : QObject(server), q(server), port(port)
    {
        // Forwarded signal to signal, so listeners connect to the Server and never need the
        // client. The client is a member and outlasts single connections, so wiring once is
        // enough.
        connect(&client, &izuv::ZuvServer::notification, q, &Server::notification);
        connect(&client, &izuv::ZuvServer::restoreStarted, q, &Server::restoreStarted);
        connect(&client, &izuv::ZuvServer::restoreCompleted, q, &Server::restoreCompleted);
        connect(&client, &izuv::ZuvServer::itemStateChanged, q, &Server::itemStateChanged);
        connect(&client, &izuv::ZuvServer::itemProgressChanged, q, &Server::itemProgressChanged);
    }

    //! Why the server cannot be asked now (a connection is asked for when there
    //! is none); empty when it is connected and compatible.
    QString unusable()
    {
        if (!q->isConnected())
            q->connectToServer();
        // Asked again straight after the attempt: a connection that is not up by now is reported
        // as missing, and a later call may find it.
        if (!q->isConnected())
            return QStringLiteral("the archive server is not connected");
        if (!compatible(interfaceVersion)) {
            return QStringLiteral("the archive server's interface %1 is not compatible with %2")
                .arg(interfaceVersion.toString(), expectedInterface.toString());
        }
        return QString();
    }

    //! Signs in when connected and compatible; false with the reason otherwise.
    bool ready()
    {
        const QString why = unusable();
        if (!why.isEmpty())
            return fail(why);
        // Signs in only when needed, so a failed sign-in is tried again by the next call.
        if (!loggedIn)
            login();
        if (!loggedIn)
            return fail(QStringLiteral("not signed in to the archive server: ") + loginError);
        // Each direct call thus starts with an empty error, and any text found afterwards belongs
        // to that call.
        lastError.clear();
        return true;
    }

    // Waits for the answer and does not throw a QRPC::Exception: the outcome is left in loggedIn
    // and loginError, which ready() reads.
    void login()
    {
        const QString user = Kelm::UserData::current().username();
        qDebug().noquote() << "attempting login to zuv server as: " + user;
        try {
            client.login(user);
            loggedIn = true;
            loginError.clear();
        } catch (const QRPC::Exception &e) {
            loggedIn = false;
            loginError = e.message();
            qWarning() << "[login()] - caught exception:" << e.typeName() << e.message();
        }
    }

    //! Runs \a go on \a context's thread once connected, compatible and signed
    //! in (signing in without waiting when needed), or \a refused with why not;
    //! neither from inside this call, neither once \a context is gone.
    void whenReady(QObject *context, std::function<void()> go, std::function<void(const QString &)> refused);

    //! One call for a window: sent once ready (see whenReady); \a done gets the
    //! answer, and why when \a accepted refuses it or the call fails (then with
    //! \a failed). Not run once \a context is gone.
    template <typename T>
    void callForWindow(QObject *context, const char *call, const QString &refusal,
                       std::function<bool(const T &)> accepted, const T &failed, Send<T> send,
                       std::function<void(const T &, const QString &)> done);
    //! callForWindow() of a call answered with a bool (false when refused),
    //! answered at once with false when \a impl is gone.
    static void askBool(ServerImpl *impl, QObject *context, const char *call, const QString &refusal, Send<bool> send,
                        std::function<void(bool, const QString &)> done);

    // Always returns false, so that a caller can record the reason and return its failure in one
    // expression.
    bool fail(const QString &text)
    {
        lastError = text;
        return false;
    }

    // Turns an exception from a direct call into the usual false plus lastError; call is only used
    // for the log.
    bool caught(const char *call, const QRPC::Exception &e)
    {
        qDebug().noquote() << QStringLiteral("[%1]caught exception:").arg(QLatin1String(call)) << e.typeName()
                           << e.message();
        return fail(e.message());
    }

    // The owner and QObject parent, so it outlives this object.
    Server *q;
    izuv::ZuvServer client;
    //! 0: the admin server's port, wherever the site moved it.
    quint16 port;
    // Holds a default Version from each connection change until the server has answered;
    // unusable() and isReady() judge by it.
    Version interfaceVersion;
    Version serverRelease;
    // Belongs to the present connection only and is cleared whenever that changes.
    bool loggedIn = false;
    // The bare reason of the last failed sign-in, kept apart from lastError because ready() puts
    // its own words in front.
    QString loginError;
    QString lastError;
    //! Counts connections, so that the answers to a connection gone are dropped.
    int round = 0;
};

// Created by the first call, which is also the only time the address is asked for.
Server *Server::instance()
{
    // The admin server names the archive master; today that is its own host.
    static Server server(Admin::Server::instance()->zuvMasterServerDetails().address);
    return &server;
}

Server::Server(const QHostAddress &host, quint16 port) : ManagedServer(expectedInterface), d(new ServerImpl(this, port))
{
    // The host is set before the followers run, so they receive a server that already has its
    // address and its ServerImpl. A follower must use the pointer it is given: calling instance()
    // here could re-enter the initialisation of the static server.
    setHostAddress(host);
    connections().append(this);
    QList<Follower> &list = followers();
    // Entries whose context is gone are dropped here, which keeps the list from growing with
    // closed windows.
    list.erase(std::remove_if(list.begin(), list.end(), [](const Follower &f) { return !f.context; }), list.end());
    // A copy: a follower may add another.
    const QList<Follower> now = list;
    for (const Follower &follower : now) {
        // Tested again although the list was just cleaned, because one follower may destroy the
        // context of the next.
        if (follower.context)
            follower.follow(this);
    }
}

// Leaves the list first, so that no new follower is handed a server that is being destroyed. The
// shutdown does nothing if it was already done.
Server::~Server()
{
    connections().removeAll(this);
    Server::shutdown();
}

// Runs follow at once for each server that exists and keeps it for those created later, so the
// order of registration and creation does not matter.
void Server::followConnections(QObject *context, std::function<void(Server *)> follow)
{
    followers().append(Follower{ context, follow });
    // A copy, since follow may create a server and so change the list.
    const QList<Server *> now = connections();
    for (Server *server : now)
        follow(server);
}

void Server::shutdown()
{
    if (!d)
        return;
    ManagedServer::shutdown();
    // Cuts this object's outgoing signals before the client disconnects, so listeners hear nothing
    // of the disconnection that follows.
    disconnect(this, nullptr, nullptr, nullptr);
    d->client.disconnectFromServer();
    // From here on the public calls report a shut down connection, and late answers that test d
    // are ignored. The object itself stays with its parent.
    d = nullptr;
}

quint16 Server::defaultPort() const
{
    // The archive listens beside the admin server, on its port: a site moved
    // off the usual ports is never looked for on another's.
    return d && d->port ? d->port : Admin::Server::configuredPort();
}

QRPC::ClientObject *Server::createClient()
{
    return new izuv::ZuvServer();
}

// Points to a member of ServerImpl, so the caller must not delete it; null after shutdown.
QRPC::ClientObject *Server::client()
{
    return d ? &d->client : nullptr;
}

Version Server::serverVersion() const
{
    return d ? d->interfaceVersion : Version();
}

Version Server::serverRelease() const
{
    return d ? d->serverRelease : Version();
}

int Server::serviceType() const
{
    return ServiceKind::Admin;
}

// Only looks: unlike ready() it neither connects nor signs in.
bool Server::isReady() const
{
    return d && isConnected() && d->loggedIn && compatible(d->interfaceVersion);
}

QString Server::lastError() const
{
    return d ? d->lastError : QStringLiteral("the archive server connection is shut down");
}

// On a new connection it asks for interface version, release and build in turn, then signs in, and
// only then tells the base class. A lost connection is passed on at once. Being announced as
// connected does not mean being signed in, so users of the archive still need isReady().
void Server::handleConnectionChanged(bool connected)
{
    if (!d)
        return;
    // Each change takes a new number. If connection 1 drops, round becomes 2, and an answer still
    // under way for 1 no longer matches and is ignored.
    const int round = ++d->round;
    d->loggedIn = false;
    d->interfaceVersion = Version();
    if (!connected) {
        ManagedServer::handleConnectionChanged(false);
        return;
    }
    // Asked in turn and taken when they come, so that a server that answers
    // late never holds the window; the connection is announced once the
    // sign-in is decided, as when these calls were waited for.
    auto current = [this, round] { return d && round == d->round; };
    auto announce = [this, current] {
        if (current())
            ManagedServer::handleConnectionChanged(true);
    };
    // The last step of the chain, also reached when one of the questions failed. It decides by
    // interfaceVersion alone.
    auto signIn = [this, current, announce] {
        if (!current())
            return;
        if (!compatible(d->interfaceVersion)) {
            qWarning() << "Zuv::Server: interface" << d->interfaceVersion << "is not compatible with"
                       << expectedInterface << "- the archive is not used";
            // Announced without signing in, so isReady() stays false while the connection itself
            // counts as up.
            announce();
            return;
        }
        const QString user = Kelm::UserData::current().username();
        qDebug().noquote() << "attempting login to zuv server as: " + user;
        d->client.loginLater(
            user, d,
            [this, current, announce] {
                // Tested here as well as in announce: otherwise a late answer for an old
                // connection would mark the new one as signed in.
                if (current()) {
                    d->loggedIn = true;
                    d->loginError.clear();
                }
                announce();
            },
            [this, current, announce](const QRPC::CallFailure &failure) {
                qWarning() << "[login()] - caught exception:" << failure.typeName << failure.message;
                if (current()) {
                    d->loggedIn = false;
                    d->loginError = failure.message;
                }
                announce();
            });
    };
    // A failed question skips the remaining ones but not the sign-in. If only the release or the
    // build is missing, the interface version is already stored and signing in can still succeed.
    auto failed = [signIn](const QRPC::CallFailure &failure) {
        qWarning() << "[Zuv::Server::version()] - caught exception:" << failure.typeName << failure.message;
        signIn();
    };
    d->client.versionLater(
        d,
        [this, current, failed, signIn](const Version &version) {
            if (!current())
                return;
            // Stored before the next question is sent, because signIn depends on it whatever
            // becomes of the later answers.
            d->interfaceVersion = version;
            d->client.releaseLater(
                d,
                [this, current, failed, signIn](const Version &release) {
                    if (!current())
                        return;
                    d->serverRelease = release;
                    d->client.buildLater(
                        d,
                        [this, current, signIn](const QString &build) {
                            if (!current())
                                return;
                            qDebug() << "connected to zuv server: Interface:" << d->interfaceVersion
                                     << "Release:" << d->serverRelease << "Build:" << build;
                            signIn();
                        },
                        failed);
                },
                failed);
        },
        failed);
}

// False covers three cases that lastError() tells apart: not ready, refused by the server, or
// failed with an exception.
bool Server::deleteBackups(const Zuv::BackupDetailList &backups)
{
    if (!d || !d->ready())
        return false;
    try {
        if (d->client.deleteBackups(backups))
            return true;
        return d->fail(QStringLiteral("the archive server refused to delete the backups"));
    } catch (const QRPC::Exception &e) {
        return d->caught("deleteBackups", e);
    }
}

// The list must not be null. It is assigned only when the call succeeds and otherwise keeps its
// content.
bool Server::backupRaids(QList<Zuv::BackupRaid> *raids)
{
    if (!d || !d->ready())
        return false;
    try {
        *raids = d->client.getBackupRaids();
        return true;
    } catch (const QRPC::Exception &e) {
        return d->caught("getBackupRaids", e);
    }
}

bool Server::backupTapeServers(QList<Zuv::BackupTapeServer> *servers)
{
    if (!d || !d->ready())
        return false;
    try {
        *servers = d->client.getBackupTapeServers();
        return true;
    } catch (const QRPC::Exception &e) {
        return d->caught("getBackupTapeServers", e);
    }
}

void Server::ServerImpl::whenReady(QObject *context, std::function<void()> go,
                                   std::function<void(const QString &)> refused)
{
    // Never from inside the caller's call: it may be setting itself up.
    auto refuse = [this, context, refused](const QString &why) {
        fail(why);
        // The queued part holds only the callback and the text, not this object, and Qt drops it
        // if the context is destroyed first.
        QMetaObject::invokeMethod(context, [refused, why] { refused(why); }, Qt::QueuedConnection);
    };
    const QString why = unusable();
    if (!why.isEmpty())
        return refuse(why);
    if (loggedIn) {
        // Queued even though everything is ready, so callers can rely on their callback running
        // after they have returned.
        QMetaObject::invokeMethod(context, go, Qt::QueuedConnection);
        return;
    }
    const QString user = Kelm::UserData::current().username();
    qDebug().noquote() << "attempting login to zuv server as: " + user;
    // The answer may come after the Server is destroyed; the guarded pointer then skips the
    // bookkeeping, while go or refused still runs on the context.
    const QPointer<ServerImpl> self(this);
    client.loginLater(
        user, context,
        [self, go] {
            if (self) {
                self->loggedIn = true;
                self->loginError.clear();
            }
            go();
        },
        [self, refused](const QRPC::CallFailure &failure) {
            qWarning() << "[login()] - caught exception:" << failure.typeName << failure.message;
            const QString why = QStringLiteral("not signed in to the archive server: ") + failure.message;
            if (self) {
                self->loggedIn = false;
                self->loginError = failure.message;
                self->fail(why);
            }
            refused(why);
        });
}

// Reads both lists and reports them together. Partial results are possible: raidsRead and
// tapeServersRead tell a list that was read and is empty from one that was not read.
void Server::readBackupLists(QObject *context, std::function<void(const BackupLists &)> done)
{
    // Shared by all the callbacks, which run after this function has returned.
    auto lists = std::make_shared<BackupLists>();
    auto finish = [done, lists] { done(*lists); };
    auto refused = [lists, finish](const QString &why) {
        lists->error = why;
        finish();
    };
    if (!d) {
        QMetaObject::invokeMethod(
            context, [refused] { refused(QStringLiteral("the archive server connection is shut down")); },
            Qt::QueuedConnection);
        return;
    }
    auto failed = [this, lists](const QRPC::CallFailure &failure) {
        qDebug().noquote() << "[readBackupLists]caught exception:" << failure.typeName << failure.message;
        // Keeps the first error: if the raids fail and then the tape servers too, the caller sees
        // the raids' reason, while lastError() holds the later one.
        if (lists->error.isEmpty())
            lists->error = failure.message;
        if (d)
            d->fail(failure.message);
    };
    d->whenReady(
        context,
        [this, context, lists, failed, finish] {
            if (!d)
                return;
            // Neither outcome of this call runs done; it only fills in the raids or the error.
            d->client.getBackupRaidsLater(
                context,
                [lists](const QList<Zuv::BackupRaid> &raids) {
                    lists->raidsRead = true;
                    lists->raids = raids;
                },
                failed);
            // The outcome of this second call, good or bad, is what runs done, so done runs once
            // for the pair.
            d->client.getBackupTapeServersLater(
                context,
                [lists, finish](const QList<Zuv::BackupTapeServer> &servers) {
                    lists->tapeServersRead = true;
                    lists->tapeServers = servers;
                    finish();
                },
                [failed, finish](const QRPC::CallFailure &failure) {
                    failed(failure);
                    finish();
                });
        },
        refused);
}

// The common path of the Later calls: wait until ready, send, judge the answer, record the error,
// report. For bool calls failed is false and accepted is isTrue; for a new job failed is -1 and
// accepted asks for an id of 0 or more. The text behind call is kept as a bare pointer until the
// answer comes, so it must be a string literal or live as long.
template <typename T>
void Server::ServerImpl::callForWindow(QObject *context, const char *call, const QString &refusal,
                                       std::function<bool(const T &)> accepted, const T &failed, Send<T> send,
                                       std::function<void(const T &, const QString &)> done)
{
    auto refused = [done, failed](const QString &why) { done(failed, why); };
    const QPointer<ServerImpl> self(this);
    whenReady(
        context,
        [self, context, call, refusal, accepted, failed, send, done, refused] {
            // Time passes between asking and being ready, so the object is checked again before
            // its client is used.
            if (!self)
                return refused(QStringLiteral("the archive server connection is shut down"));
            const QPointer<ServerImpl> impl(self);
            send(
                self->client, context,
                [impl, refusal, accepted, done](const T &answer) {
                    const bool ok = accepted(answer);
                    const QString why = ok ? QString() : refusal;
                    if (impl) {
                        if (ok)
                            impl->lastError.clear();
                        else
                            impl->fail(why);
                    }
                    // A refused answer is passed on as it came, not replaced by failed; the reason
                    // is what marks it as refused.
                    done(answer, why);
                },
                [impl, call, failed, done](const QRPC::CallFailure &failure) {
                    qDebug().noquote() << QStringLiteral("[%1]caught exception:").arg(QLatin1String(call))
                                       << failure.typeName << failure.message;
                    if (impl)
                        impl->fail(failure.message);
                    done(failed, failure.message);
                });
        },
        refused);
}

namespace {

// The accepted test of the bool calls: an answer of false counts as a refusal and gets the refusal
// text.
bool isTrue(const bool &answer)
{
    return answer;
}

//! The answer for a connection already shut down: never from inside the caller's call.
template <typename T>
void answerShutDown(QObject *context, std::function<void(const T &, const QString &)> done, const T &failed)
{
    QMetaObject::invokeMethod(
        context, [done, failed] { done(failed, QStringLiteral("the archive server connection is shut down")); },
        Qt::QueuedConnection);
}

} // namespace

// Static, so it can be called with the null pointer left by shutdown() and still answer through
// done.
void Server::ServerImpl::askBool(ServerImpl *impl, QObject *context, const char *call, const QString &refusal,
                                 Send<bool> send, std::function<void(bool, const QString &)> done)
{
    const std::function<void(const bool &, const QString &)> answer = [done](const bool &ok, const QString &why) {
        done(ok, why);
    };
    if (!impl)
        return answerShutDown<bool>(context, answer, false);
    impl->callForWindow<bool>(context, call, refusal, isTrue, false, std::move(send), answer);
}

// The list is captured by value, because it is sent only after this call has returned and the
// caller's own may be gone by then.
void Server::deleteBackupsLater(const Zuv::BackupDetailList &backups, QObject *context,
                                std::function<void(bool deleted, const QString &error)> done)
{
    ServerImpl::askBool(
        d, context, "deleteBackups", QStringLiteral("the archive server refused to delete the backups"),
        [backups](izuv::ZuvServer &client, QObject *context, std::function<void(const bool &)> answered,
                  QRPC::FailureCallback failed) {
            client.deleteBackupsLater(backups, context, std::move(answered), std::move(failed));
        },
        std::move(done));
}

void Server::createRestoreJobLater(QObject *context, std::function<void(int jobId, const QString &error)> done)
{
    // A job id is never negative: anything below 0 is no job.
    const std::function<void(const qint32 &, const QString &)> answer = [done](const qint32 &id, const QString &why) {
        // Makes one value of all negative ids: an answer of -5 is refused by the test below, still
        // arrives here as -5 and is handed on as -1 with the reason.
        done(id >= 0 ? id : -1, why);
    };
    if (!d)
        return answerShutDown<qint32>(context, answer, -1);
    d->callForWindow<qint32>(
        context, "createRestoreJob", QStringLiteral("the archive server made no job"),
        [](const qint32 &id) { return id >= 0; }, -1,
        [](izuv::ZuvServer &client, QObject *context, std::function<void(const qint32 &)> answered,
           QRPC::FailureCallback failed) { client.createRestoreJobLater(context, std::move(answered), std::move(failed)); },
        answer);
}

// Sends a copy of the job as it is now; changes the caller makes afterwards are not sent.
void Server::updateRestoreJobLater(const Zuv::RestoreJob &job, QObject *context,
                                   std::function<void(bool updated, const QString &error)> done)
{
    ServerImpl::askBool(
        d, context, "updateRestoreJob", QStringLiteral("the archive server refused the job"),
        [job](izuv::ZuvServer &client, QObject *context, std::function<void(const bool &)> answered,
              QRPC::FailureCallback failed) {
            client.updateRestoreJobLater(job, context, std::move(answered), std::move(failed));
        },
        std::move(done));
}

void Server::startRestoreJobLater(int jobId, QObject *context,
                                  std::function<void(bool started, const QString &error)> done)
{
    ServerImpl::askBool(
        d, context, "startRestoreJob", QStringLiteral("the archive server did not start the job"),
        [jobId](izuv::ZuvServer &client, QObject *context, std::function<void(const bool &)> answered,
                QRPC::FailureCallback failed) {
            client.startRestoreJobLater(jobId, context, std::move(answered), std::move(failed));
        },
        std::move(done));
}

void Server::removeRestoreJobLater(int jobId, QObject *context,
                                   std::function<void(bool removed, const QString &error)> done)
{
    ServerImpl::askBool(
        d, context, "removeRestoreJob", QStringLiteral("the archive server kept the job"),
        [jobId](izuv::ZuvServer &client, QObject *context, std::function<void(const bool &)> answered,
                QRPC::FailureCallback failed) {
            client.removeRestoreJobLater(jobId, context, std::move(answered), std::move(failed));
        },
        std::move(done));
}

// Waits for the server. The result is -1 when the server cannot be used or the call throws, with
// the reason in lastError().
int Server::createRestoreJob()
{
    if (!d || !d->ready())
        return -1;
    try {
        return d->client.createRestoreJob();
    } catch (const QRPC::Exception &e) {
        d->caught("createRestoreJob", e);
        return -1;
    }
}

bool Server::updateRestoreJob(const Zuv::RestoreJob &job)
{
    if (!d || !d->ready())
        return false;
    try {
        // The right side runs only when the server answers false: it records the reason and yields
        // false itself, so the result stays the server's answer. The start and remove calls below
        // work the same way.
        return d->client.updateRestoreJob(job) || d->fail(QStringLiteral("the archive server refused the job"));
    } catch (const QRPC::Exception &e) {
        return d->caught("updateRestoreJob", e);
    }
}

bool Server::startRestoreJob(int jobId)
{
    if (!d || !d->ready())
        return false;
    try {
        return d->client.startRestoreJob(jobId) || d->fail(QStringLiteral("the archive server did not start the job"));
    } catch (const QRPC::Exception &e) {
        return d->caught("startRestoreJob", e);
    }
}

bool Server::removeRestoreJob(int jobId)
{
    if (!d || !d->ready())
        return false;
    try {
        return d->client.removeRestoreJob(jobId) || d->fail(QStringLiteral("the archive server kept the job"));
    } catch (const QRPC::Exception &e) {
        return d->caught("removeRestoreJob", e);
    }
}

// As with the other lists, the target must not be null and changes only on success.
bool Server::restoreJobs(QList<Zuv::RestoreJob> *jobs)
{
    if (!d || !d->ready())
        return false;
    try {
        *jobs = d->client.getRestoreJobs();
        return true;
    } catch (const QRPC::Exception &e) {
        return d->caught("getRestoreJobs", e);
    }
}

// False means either switched off or not known. As ready() empties lastError() first, an error
// text afterwards points to a failure, while a plain answer of false leaves it empty.
bool Server::enabled()
{
    if (!d || !d->ready())
        return false;
    try {
        return d->client.enabled();
    } catch (const QRPC::Exception &e) {
        return d->caught("enabled", e);
    }
}

} // namespace Zuv
