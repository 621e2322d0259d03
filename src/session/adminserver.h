#pragma once

#include "data/ingestsource.h"
#include "data/userdata.h"
#include "services/servicedetails.h"
#include "session/managedserver.h"
#include "util/credentials.h"

#include <QList>
#include <QString>
#include <QVariant>

#include <functional>

namespace Admin {

//! The client's one connection to the family's admin server: the user's login and
//! rights, the user and administrator system messages, where the family's services
//! are and the details of the database, file, device-control and ingest servers.
//! Everything reaches it through instance(); it lives on the GUI thread. What it
//! asks on connecting, the sign-out, the network mode and the remember-me switch
//! take their answers when they come; its other RPC calls block that thread until
//! their reply or time-out.
class Server : public ManagedServer
{
    Q_OBJECT

public:
    class ServerImpl;

    //! Login results.
    enum LoginResult {
        LoggedIn = 0,
        NotConnected = 1,
        Refused = 2,
        BadPassword = 3,
        NoDatabase = 5,
        NoQuillmere = 6,
        RpcFailure = 8,
    };

    //! The process-wide connection, made on first use.
    static Server *instance();

    //! A connection of its own (the process uses instance()): the host is the
    //! "admin" option's address when it has one, else service discovery's.
    Server();
    ~Server() override;

    void shutdown() override;
    quint16 defaultPort() const override;
    //! The port the admin server listens on: the registered "admin-qrpc-port",
    //! else 12100. The archive server shares it.
    static quint16 configuredPort();
    QRPC::ClientObject *createClient() override;
    QRPC::ClientObject *client() override;
    Version serverVersion() const override;
    Version serverRelease() const override;
    int serviceType() const override;

    // The login dialog.
    void setManualAddress(const QHostAddress &address);
    QHostAddress manualAddress() const;
    void registerMessageHandler();
    //! The server's answer read on connecting. Fails closed: false when the
    //! connection is down or the server did not answer.
    bool allowRememberMe();
    //! The connection is up and what it is asked on connecting has not all come
    //! back: it is not announced, and nothing is signed in through it yet.
    bool isReadingServer() const;
    QString lastError() const;

    // Login, logout and rights.
    //! Returns when the login ends, keeping the caller's event loop running while
    //! the admin server and its service are waited for; cancelLogin() (from an
    //! event of that loop) ends the wait with Refused.
    int login(const QString &username, const QString &password, int app, const QString &userAgent);
    void cancelLogin();
    //! Whether a login waits for the admin server or its service.
    bool isSigningIn() const;
    //! Signed out here at once; the server's answer is taken when it comes, and a
    //! sign-out the server does not confirm ends the connection (the server then
    //! ends the session).
    void logout();
    //! Signs the user signed in here in again with the name and password kept
    //! for the sign-in, as after a reconnect: a service answered that it no
    //! longer holds it (401). Nothing happens without a user signed in, or while
    //! a sign-in goes on.
    void signInAgain();
    //! Signs the user in again with a password the user typed, for a sign-in
    //! the server no longer takes with the stored one (signInAgainRefused()):
    //! returns at once, and \a done gets the result (LoginResult) on this
    //! thread, with lastError() saying why, unless \a context has gone. A
    //! sign-in again with the stored password under way gives way to it.
    void signInAgainAs(const QString &username, const QString &password, QObject *context,
                       std::function<void(int result)> done);
    //! The sign-in of signInAgainAs() under way is given up: its answer is dropped.
    void cancelSignInAgain();
    bool isLoggedIn() const;
    bool isAdministrator() const;
    bool hasFeatures(Kelm::Features features) const;
    bool isCommentSearchEnabled();
    //! Answers from the list a sign-in reads on a worker; false (off) until it
    //! is in, and for every name when the server did not give it.
    bool isServerFeatureEnabled(const QString &name);
    //! The user agent a login sends when the caller gives none.
    static QString defaultUserAgent();

    // Where the family's services are.
    //! Returns when the admin side's answers are in and applied, keeping this
    //! thread's events going meanwhile; false (nothing applied after the fixed
    //! hosts of the family server) when cancelLogin() or the application's end
    //! stopped the wait first.
    bool serviceLocations(const Util::Credentials &credentials);

    // Server details. None of these waits for the admin server, on any thread.
    //! The details as known (empty ones too, when the server named none); not
    //! known yet, they are asked for (once at a time) and the caller gets empty
    //! details now: its own fallback serves it until the answer is in.
    ServiceDetails databaseServerDetails();
    ServiceDetails fileServerDetails();
    using DetailsFound = std::function<void(const ServiceDetails &details, const QString &failure)>;
    //! For a caller on this object's thread: \a found gets the details (known
    //! ones at once, else the server's answer when it comes) or an empty address
    //! with why in words; on this thread, never inside this call, and not once
    //! \a context has gone. An empty answer is kept as known (the database's and
    //! the files server's), a failure is not: the next caller asks again.
    void databaseServerDetailsLater(QObject *context, DetailsFound found);
    void fileServerDetailsLater(QObject *context, DetailsFound found);
    void deviceControlServerDetailsLater(QObject *context, DetailsFound found);
    //! The servers the admin server lists, as last read (none before the first
    //! answer); each call asks again without waiting, and serverListsChanged()
    //! tells when an answer changed a list. For callers on this object's thread.
    QList<ServiceDetails> getIngestServersDetails();
    QList<ServiceDetails> getTulvoIngestServersDetails();
    //! The inputs the admin service assigns the user on a channel, as read:
    //! \a known (when given) says whether they were. Not known yet, they are
    //! asked for without waiting (once at a time per channel), and
    //! userInputsRead() tells when the answer is in.
    QList<Ingest::Source> userInputs(int channelId, bool *known = nullptr);
    //! 0 not known, 1 manual, 2 any other mode: read on connecting; while not
    //! known, asked again with the answer taken when it comes.
    int networkMode();
    ServiceDetails zuvMasterServerDetails();

    //! The system-message receiver (what registerMessageHandler registers).
    bool handleMessage(const QString &flags, const QVariant &value);

    //! The connection's delay before a refused login is tried again (ms).
    static int retryDelay();
    //! Tests shorten the retry of a refused login.
    static void setRetryDelay(int milliseconds);

signals:
    void channelsInUseChanged();
    //! The inputs of a channel asked by userInputs() are in, or (\a ok false,
    //! logged) could not be read.
    void userInputsRead(int channelId, bool ok);
    void loggedInChanged(bool loggedIn);
    //! The server refused to sign the user in again with the stored name and
    //! password (the password was changed, the account's session ended): only
    //! the user can sign in now.
    void signInAgainRefused();
    //! A login started or stopped waiting for the admin service.
    void signingInChanged(bool waiting);
    void loggedInUsersChanged();
    //! An answer of the admin server changed its list of ingest or Tulvo servers.
    void serverListsChanged();
    void usersChanged();
    void featuresChanged();
    void userFeaturesChanged(QString username);
    void systemMessage(QString flags, QVariant value);

protected:
    void handleConnectionChanged(bool connected) override;

private:
    friend class ServerImpl;
    ServerImpl *d;
};

//! The server-address options, registered with the command line before it is parsed.
void registerServerAddressOptions();

} // namespace Admin
