#pragma once

#include "clients/rpc/adminserver.h"
#include "services/messages/systemmessagehandlerinterface.h"
#include "session/adminserver.h"
#include "util/offthreadcall.h"

#include <QEventLoop>
#include <QMap>
#include <QMutex>
#include <QPointer>
#include <QThread>
#include <QStringList>

namespace Admin {

class Server::ServerImpl : public QObject, public SystemMessageHandlerInterface
{
    Q_OBJECT

public:
    explicit ServerImpl(Server *server);

    //! Flags, caches and network mode of a session; run when the connection drops.
    void clearSessionState();
    //! The user's record from the admin service's REST interface; an empty record
    //! (no id) when the request fails.
    Kelm::UserData readUser(const QString &username, const QString &password) const;
    //! readUser for any thread: asks the admin service at \a host.
    static Kelm::UserData lookUpUser(const QHostAddress &host, const QString &username, const QString &password);
    //! readUser for a login: on a worker while this thread's events go on, so that
    //! the sign-in dialog stays live through the service's time-outs and retry
    //! pauses; \a cancelled is set when cancelLogin() ended the wait.
    Kelm::UserData readUserWhileWaiting(const QString &username, const QString &password, bool *cancelled);
    //! The user and administrator messages.
    using SystemMessageHandlerInterface::handleMessage;
    bool handleMessage(const QString &flags, const QVariant &value) override;
    //! A push that names the current user: the rights are read back from the admin
    //! service on a worker, and taken when the answer comes.
    void reloadCurrentUserRights();
    void applyCurrentUserRights(const Kelm::UserData &user, const QString &username);
    //! A new connection: the version, release and build, then (for a compatible
    //! server) the network mode and the remember-me switch, each answer taken when
    //! it comes; the connection is announced once they are in.
    void readServer();
    void readServerVersion(int round);
    void readServerSwitches(int round);
    void askNetworkMode();
    //! The sign-in again of a user who was signed in, after a reconnect or a
    //! refusal: each answer taken when it comes, the user's record read on a
    //! thread of its own, so the window never waits for the server.
    void reloginLater();
    //! A refused sign-in: the reason's code, with its text kept as the last
    //! error; a re-login is tried again after the retry delay.
    int refusedLogin(const QString &message);

    iadmin::AdminServer client;
    Util::OffThreadCall signInCall;
    //! The wait for the admin connection's answers about the services, if any.
    QPointer<QEventLoop> locating;
    Kelm::Features features;
    bool isAdministrator = false;
    bool loggedIn = false;
    bool reloginOnConnect = false;
    //! A reloginLater waits for its answers.
    bool relogging = false;
    int app = 0;
    QString lastError;
    QHostAddress manualAddress;
    // The servers' details are read by players made on threads of their own as well.
    mutable QMutex detailsMutex;
    bool detailsAsked = false; // guarded by detailsMutex: a reading queued for the connection's thread
    ServiceDetails databaseDetails;
    ServiceDetails fileServerDetails;
    ServiceDetails deviceControlDetails;
    int networkMode = 0;
    bool askingNetworkMode = false;
    bool allowRememberMe = false;
    //! The connection is up and its version, release and switches are being read.
    bool readingServer = false;
    //! Counts connections: the answers of an earlier one are dropped.
    int connectRound = 0;
    QList<iadmin::ChannelStatus> channelStatus;
    QMap<int, QList<Ingest::Source>> userInputs;
    bool serverFeaturesLoaded = false;
    QStringList serverFeatures;
    //! The read-back of pushed rights under way, and whether another push came meanwhile.
    QPointer<QThread> rightsReload;
    bool rightsReloadAgain = false;
    Version interfaceVersion;
    Version serverRelease;
    Server *q;

public slots:
    void onTryAgainTimeout();
    void onChannelStatusChanged(QList<iadmin::ChannelStatus> status);
    bool handleMessageSlot(QString flags, QVariant value) { return handleMessage(flags, value); }
};

//! The record the RPC form leaves out stays empty.
ServiceDetails fromRpc(const iadmin::ServiceDetails &details);

} // namespace Admin
