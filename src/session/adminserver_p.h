#pragma once

#include "clients/rpc/adminserver.h"
#include "services/messages/systemmessagehandlerinterface.h"
#include "session/adminserver.h"
#include "util/backgroundwork.h"
#include "util/offthreadcall.h"

#include <QEventLoop>
#include <QMap>
#include <QMutex>
#include <QPointer>
#include <QSet>
#include <QThread>

#include <functional>
#include <memory>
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
    //! refusal, with the stored name and password.
    void reloginLater();
    //! A sign-in (the dialog's or a re-login): the login, the user's record and
    //! the channels, each answer taken when it comes and the record read on a
    //! worker, so the window never waits for the server. \a done gets the result
    //! (Server::LoginResult) once loggedInChanged was told; it never comes for a
    //! sign-in abandoned or overtaken by a lost connection. \a takeAsCurrent
    //! makes the record read the process's current user.
    void signInLater(const QString &username, const QString &password, const QString &userAgent,
                     bool takeAsCurrent, std::function<void(int)> done);
    //! The sign-in under way is given up: its later answers are dropped and its
    //! record's reading is asked to stop.
    void abandonSignIn();
    //! A refused sign-in: the reason's code, with its text kept as the last
    //! error; a re-login is tried again after the retry delay.
    int refusedLogin(const QString &message);

    iadmin::AdminServer client;
    Util::OffThreadCall signInCall;
    //! The user's record of a sign-in, and what takes it when it is read.
    Util::BackgroundWork userRead;
    std::function<void()> userReadDone;
    //! Counts sign-ins: the answers of one given up are dropped.
    int signInAttempt = 0;
    //! The wait of a login() for its answers, if any, and whether the user ended it.
    QPointer<QEventLoop> loginWait;
    bool loginCancelled = false;
    //! The wait for the admin connection's answers about the services, if any.
    QPointer<QEventLoop> locating;
    Kelm::Features features;
    bool isAdministrator = false;
    bool loggedIn = false;
    bool reloginOnConnect = false;
    //! A sign-in waits for its answers.
    bool signingIn = false;
    int app = 0;
    QString lastError;
    QHostAddress manualAddress;
    //! A server's details as the admin server named them. \a known (with
    //! \a details) is read on any thread under detailsMutex; the question on its
    //! way, and who waits for its answer, only on the connection's thread.
    struct KnownDetails
    {
        ServiceDetails details;
        //! Answered: an empty answer (a site that names no such server) too.
        bool known = false;
        //! The callers of the question on its way; null when none is.
        std::shared_ptr<QList<Server::DetailsFound>> asked;
    };
    //! Asks the admin server for the files server's and the database's details
    //! without waiting, so that the first clip opened finds them known.
    void askServerDetails();
    // The servers' details are read by players made on threads of their own as well.
    mutable QMutex detailsMutex;
    KnownDetails databaseDetails;
    KnownDetails fileServerDetails;
    KnownDetails deviceControlDetails;
    //! A list of servers the admin server names, as last read (window's thread).
    struct KnownList
    {
        QList<ServiceDetails> servers;
        bool asking = false;
    };
    KnownList ingestServers;
    KnownList tulvoServers;
    int networkMode = 0;
    bool askingNetworkMode = false;
    bool allowRememberMe = false;
    //! The connection is up and its version, release and switches are being read.
    bool readingServer = false;
    //! Counts connections: the answers of an earlier one are dropped.
    int connectRound = 0;
    QList<iadmin::ChannelStatus> channelStatus;
    QMap<int, QList<Ingest::Source>> userInputs;
    //! The channels whose inputs are asked and not answered yet.
    QSet<int> userInputsAsked;
    //! The server's feature names, read once per run on a worker after the
    //! first accepted sign-in; until they are in, every name counts as off.
    bool serverFeaturesLoaded = false;
    QStringList serverFeatures;
    Util::BackgroundWork serverFeaturesRead;
    std::shared_ptr<QStringList> serverFeaturesComing;
    //! The early answer was logged (once per wait, not on every repaint).
    bool serverFeaturesEarlyLogged = false;
    //! Starts reading the server's feature names, unless they are in or coming.
    void readServerFeaturesLater(const QHostAddress &host, const QString &username, const QString &password);
    void takeServerFeatures();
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
