#pragma once

#include "clients/rpc/adminexceptions.h"
#include "clients/rpc/adminservicedetails.h"
#include "clients/rpc/adminsource.h"
#include "clients/rpc/channelstatus.h"
#include "clients/rpc/clientobject.h"
#include "clients/rpc/codec.h"
#include "clients/rpc/loggedinuser.h"
#include "clients/rpc/proxymountdetails.h"
#include "clients/rpc/userdetails.h"
#include "data/proxymanagementconfig.h"
#include "data/userdata.h"
#include "util/version.h"

#include <QUuid>

namespace iadmin {

//! The client of the admin server's "AdminServer" object: the login of a client
//! application, the server's version, recording channels and their users and
//! inputs, the signed-in users, the connection details of the other services and
//! a few site-wide switches. Every operation blocks until its reply and throws a
//! QRPC::Exception on failure. The password given to login is sent as the
//! protocol requires and never logged.
class AdminServer : public QRPC::ClientObject
{
    Q_OBJECT

public:
    explicit AdminServer(QObject *parent = nullptr);

    QString interfaceName() const override;

    //! The logout as the program quits: sent, not waited for.
    void postLogout();

    // The same operations with the answer taken when it comes (see callLater),
    // for callers on the window's thread.
    void versionLater(QObject *context, std::function<void(const Version &)> done, QRPC::FailureCallback failed);
    void releaseLater(QObject *context, std::function<void(const Version &)> done, QRPC::FailureCallback failed);
    void buildLater(QObject *context, std::function<void(const QString &)> done, QRPC::FailureCallback failed);
    // There is no reply value, so done takes no argument. Unlike postLogout(), this form reports
    // whether the logout went through.
    void logoutLater(QObject *context, std::function<void()> done, QRPC::FailureCallback failed);
    // The bool given to done is the result login() would return, so done being called does not by
    // itself mean that the user is signed in.
    void loginLater(const QString &username, const QString &password, Kelm::App app, const QString &userAgent,
                    QObject *context, std::function<void(const bool &)> done, QRPC::FailureCallback failed);
    void getChannelStatusLater(QObject *context, std::function<void(const QList<iadmin::ChannelStatus> &)> done,
                               QRPC::FailureCallback failed);
    void getNetworkModeLater(QObject *context, std::function<void(const QString &)> done,
                             QRPC::FailureCallback failed);
    void getAllowRememberMeLater(QObject *context, std::function<void(const bool &)> done,
                                 QRPC::FailureCallback failed);
    void getDatabaseServerDetailsLater(QObject *context, std::function<void(const iadmin::ServiceDetails &)> done,
                                       QRPC::FailureCallback failed);
    void getFileServerDetailsLater(QObject *context, std::function<void(const iadmin::ServiceDetails &)> done,
                                   QRPC::FailureCallback failed);
    void getScanServerDetailsLater(QObject *context, std::function<void(const iadmin::ServiceDetails &)> done,
                                   QRPC::FailureCallback failed);
    void getAutomationServerDetailsLater(QObject *context,
                                         std::function<void(const iadmin::ServiceDetails &)> done,
                                         QRPC::FailureCallback failed);
    void getIngestServersDetailsLater(QObject *context,
                                      std::function<void(const QList<iadmin::ServiceDetails> &)> done,
                                      QRPC::FailureCallback failed);
    void getTulvoIngestServersDetailsLater(QObject *context,
                                           std::function<void(const QList<iadmin::ServiceDetails> &)> done,
                                           QRPC::FailureCallback failed);
    // The inputs belong to one channel, so a caller with several requests under way must remember
    // in done which channel it asked about; the callback gets only the list.
    void getUserInputsLater(int channel_id, QObject *context, std::function<void(const QList<iadmin::Source> &)> done,
                            QRPC::FailureCallback failed);
    void getDevicecontrolServerDetailsLater(QObject *context,
                                            std::function<void(const iadmin::ServiceDetails &)> done,
                                            QRPC::FailureCallback failed);

signals:
    // The ping from the server to this client; pingServer() is the one in the other direction.
    void pingClient();
    // Carries the full list, so a listener need not call getChannelStatus() afterwards. The type
    // is written with its namespace because moc records signatures as text, and string-based
    // connections compare that text.
    void channelStatusChanged(const QList<iadmin::ChannelStatus> &status);
    // Says only that something changed; a listener that wants the users has to fetch them with
    // getLoggedInUsers().
    void loggedInUsersChanged();

public slots:
    // As slots, these run in the thread this object lives in when reached through a queued
    // connection, and it is that thread which then waits for the reply.
    void pingServer() override;
    Version version();
    QString build();
    Version release();
    bool login(const QString &username, const QString &password, Kelm::App app, const QString &userAgent);
    void logout();
    // The result must be checked, since a false is an ordinary reply and throws nothing.
    // releaseChannel() has no result, so there a failure shows only as an exception.
    bool acquireChannel(int channel_id);
    void releaseChannel(int channel_id);
    QList<iadmin::ChannelStatus> getChannelStatus();
    QList<iadmin::Codec> getUserCodecs(int channel_id);
    QList<iadmin::Source> getUserInputs(int channel_id);
    QUuid getServer(int channel_id);
    QList<iadmin::LoggedInUser> getLoggedInUsers();
    iadmin::ProxyMountDetails getProxyMountDetails();
    iadmin::UserDetails getScanMountDetails();
    iadmin::UserDetails getAutomationMountDetails();
    ProxyManagementConfig getProxyManagementConfig();
    // The record returned holds a password. Its QDebug operator masks it, so log the whole record
    // and not its separate fields.
    iadmin::ServiceDetails getQuillmereMasterServerDetails();
    iadmin::ServiceDetails getDatabaseServerDetails();
    iadmin::ServiceDetails getFileServerDetails();
    iadmin::ServiceDetails getScanServerDetails();
    iadmin::ServiceDetails getAutomationServerDetails();
    iadmin::ServiceDetails getVindlerServerDetails();
    QList<iadmin::ServiceDetails> getIngestServersDetails();
    iadmin::ServiceDetails getZuvMasterServerDetails();
    // No copy of the switch is kept in this class: getZuvEnabled() asks the server again at each
    // call, so it also sees changes made by other clients.
    void setZuvEnabled(bool enabled);
    bool getZuvEnabled();
    QString getNetworkMode();
    // The mode is passed on as given, without a check on this side.
    void setNetworkMode(const QString &mode);
    QString getServerName(int channel_id);
    QList<iadmin::ServiceDetails> getTulvoIngestServersDetails();
    void setAllowRememberMe(bool enabled);
    bool getAllowRememberMe();
    iadmin::ServiceDetails getDevicecontrolServerDetails();

protected:
    // Expects a payload that starts with the signal's number; unreadable or unknown ones end
    // without a signal.
    void handleSignalPacket(const QByteArray &payload) override;
};

} // namespace iadmin
