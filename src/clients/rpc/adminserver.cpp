/*
 * Implements the client side of the admin interface: an operation becomes a numbered call, its
 * arguments following in order, through the call, callLater and post functions inherited from
 * ClientObject. No operation name is passed, so numbers, argument order and argument types must
 * agree with the server. Where an operation has both a blocking and a Later form, the two must use
 * the same number and reply type. Notices come the other way: handleSignalPacket() reads a number
 * from the payload and emits the matching Qt signal, and those numbers form a series separate from
 * the call numbers.
 */
#include "clients/rpc/adminserver.h"

#include "clients/rpc/rpcmetatypes.h"

namespace iadmin {

// Registering in the constructor means that it has run before any call or signal of this object;
// it runs again for each further instance.
AdminServer::AdminServer(QObject *parent) : ClientObject(parent)
{
    QRPC::registerMetaTypes();
}

QString AdminServer::interfaceName() const
{
    // Names the server's object to which the operation numbers below belong, so it must not simply
    // follow a rename of this C++ class.
    return QStringLiteral("AdminServer");
}

// The first argument turns an exception name into the matching C++ type, the second is the
// operation's number.
void AdminServer::pingServer() { call<void>(&throwException, 0); }
Version AdminServer::version() { return call<Version>(&throwException, 1); }
QString AdminServer::build() { return call<QString>(&throwException, 2); }
Version AdminServer::release() { return call<Version>(&throwException, 3); }

bool AdminServer::login(const QString &username, const QString &password, Kelm::App app, const QString &userAgent)
{
    // The reply is a bool, so callers have two outcomes to handle besides success: a false result
    // and a thrown exception.
    return call<bool>(&throwException, 4, username, password, app, userAgent);
}

void AdminServer::logout() { call<void>(&throwException, 5); }
// Uses the number of logout() but passes no exception mapper and takes no result, so the caller
// learns nothing of the outcome.
void AdminServer::postLogout() { post(5); }

void AdminServer::versionLater(QObject *context, std::function<void(const Version &)> done,
                               QRPC::FailureCallback failed)
{
    // The callbacks are moved on, so they must not be used in this function after this call.
    callLater<Version>(&throwException, 1, context, std::move(done), std::move(failed));
}

void AdminServer::buildLater(QObject *context, std::function<void(const QString &)> done,
                             QRPC::FailureCallback failed)
{
    callLater<QString>(&throwException, 2, context, std::move(done), std::move(failed));
}

void AdminServer::releaseLater(QObject *context, std::function<void(const Version &)> done,
                               QRPC::FailureCallback failed)
{
    callLater<Version>(&throwException, 3, context, std::move(done), std::move(failed));
}

void AdminServer::logoutLater(QObject *context, std::function<void()> done, QRPC::FailureCallback failed)
{
    callLater<void>(&throwException, 5, context, std::move(done), std::move(failed));
}

void AdminServer::loginLater(const QString &username, const QString &password, Kelm::App app,
                             const QString &userAgent, QObject *context, std::function<void(const bool &)> done,
                             QRPC::FailureCallback failed)
{
    // callLater takes the context and both callbacks before the operation's own arguments, which
    // must keep the order that login() uses: username, password, app, userAgent.
    callLater<bool>(&throwException, 4, context, std::move(done), std::move(failed), username, password, app,
                    userAgent);
}

void AdminServer::getChannelStatusLater(QObject *context,
                                        std::function<void(const QList<iadmin::ChannelStatus> &)> done,
                                        QRPC::FailureCallback failed)
{
    // The same list type also arrives unasked with signal 1, so this request is for the state at a
    // chosen moment.
    callLater<QList<ChannelStatus>>(&throwException, 8, context, std::move(done), std::move(failed));
}

void AdminServer::getNetworkModeLater(QObject *context, std::function<void(const QString &)> done,
                                      QRPC::FailureCallback failed)
{
    callLater<QString>(&throwException, 27, context, std::move(done), std::move(failed));
}

void AdminServer::getAllowRememberMeLater(QObject *context, std::function<void(const bool &)> done,
                                          QRPC::FailureCallback failed)
{
    callLater<bool>(&throwException, 32, context, std::move(done), std::move(failed));
}

void AdminServer::getDatabaseServerDetailsLater(QObject *context, std::function<void(const ServiceDetails &)> done,
                                                QRPC::FailureCallback failed)
{
    // Numbers 18 to 21 and 33 share this reply type. A mixed-up number would therefore still
    // decode, and hand over another service's details without an error.
    callLater<ServiceDetails>(&throwException, 18, context, std::move(done), std::move(failed));
}

void AdminServer::getFileServerDetailsLater(QObject *context, std::function<void(const ServiceDetails &)> done,
                                            QRPC::FailureCallback failed)
{
    callLater<ServiceDetails>(&throwException, 19, context, std::move(done), std::move(failed));
}

void AdminServer::getScanServerDetailsLater(QObject *context, std::function<void(const ServiceDetails &)> done,
                                            QRPC::FailureCallback failed)
{
    callLater<ServiceDetails>(&throwException, 20, context, std::move(done), std::move(failed));
}

void AdminServer::getAutomationServerDetailsLater(QObject *context, std::function<void(const ServiceDetails &)> done,
                                                  QRPC::FailureCallback failed)
{
    callLater<ServiceDetails>(&throwException, 21, context, std::move(done), std::move(failed));
}

void AdminServer::getIngestServersDetailsLater(QObject *context,
                                               std::function<void(const QList<ServiceDetails> &)> done,
                                               QRPC::FailureCallback failed)
{
    // This reply is a list, not a single record, so the template argument must differ from the
    // neighbours'. Number 22, skipped here, belongs to getVindlerServerDetails().
    callLater<QList<ServiceDetails>>(&throwException, 23, context, std::move(done), std::move(failed));
}

void AdminServer::getTulvoIngestServersDetailsLater(QObject *context,
                                                    std::function<void(const QList<ServiceDetails> &)> done,
                                                    QRPC::FailureCallback failed)
{
    // Has the same reply type as number 23, so only the number tells the two ingest lists apart.
    callLater<QList<ServiceDetails>>(&throwException, 30, context, std::move(done), std::move(failed));
}

void AdminServer::getDevicecontrolServerDetailsLater(QObject *context,
                                                     std::function<void(const ServiceDetails &)> done,
                                                     QRPC::FailureCallback failed)
{
    callLater<ServiceDetails>(&throwException, 33, context, std::move(done), std::move(failed));
}

// The cast pins the channel number to 32 bits in the call, whatever the width of int.
bool AdminServer::acquireChannel(int channel_id) { return call<bool>(&throwException, 6, qint32(channel_id)); }
void AdminServer::releaseChannel(int channel_id) { call<void>(&throwException, 7, qint32(channel_id)); }
QList<ChannelStatus> AdminServer::getChannelStatus() { return call<QList<ChannelStatus>>(&throwException, 8); }

QList<Codec> AdminServer::getUserCodecs(int channel_id)
{
    return call<QList<Codec>>(&throwException, 9, qint32(channel_id));
}

QList<Source> AdminServer::getUserInputs(int channel_id)
{
    return call<QList<Source>>(&throwException, 10, qint32(channel_id));
}

void AdminServer::getUserInputsLater(int channel_id, QObject *context, std::function<void(const QList<Source> &)> done,
                                     QRPC::FailureCallback failed)
{
    // The channel number goes last, after the callbacks, although it is this method's first
    // parameter.
    callLater<QList<Source>>(&throwException, 10, context, std::move(done), std::move(failed), qint32(channel_id));
}

QUuid AdminServer::getServer(int channel_id) { return call<QUuid>(&throwException, 11, qint32(channel_id)); }
QList<LoggedInUser> AdminServer::getLoggedInUsers() { return call<QList<LoggedInUser>>(&throwException, 12); }
ProxyMountDetails AdminServer::getProxyMountDetails() { return call<ProxyMountDetails>(&throwException, 13); }
UserDetails AdminServer::getScanMountDetails() { return call<UserDetails>(&throwException, 14); }
UserDetails AdminServer::getAutomationMountDetails() { return call<UserDetails>(&throwException, 15); }

ProxyManagementConfig AdminServer::getProxyManagementConfig()
{
    return call<ProxyManagementConfig>(&throwException, 16);
}

ServiceDetails AdminServer::getQuillmereMasterServerDetails() { return call<ServiceDetails>(&throwException, 17); }
ServiceDetails AdminServer::getDatabaseServerDetails() { return call<ServiceDetails>(&throwException, 18); }
ServiceDetails AdminServer::getFileServerDetails() { return call<ServiceDetails>(&throwException, 19); }
ServiceDetails AdminServer::getScanServerDetails() { return call<ServiceDetails>(&throwException, 20); }
ServiceDetails AdminServer::getAutomationServerDetails() { return call<ServiceDetails>(&throwException, 21); }
ServiceDetails AdminServer::getVindlerServerDetails() { return call<ServiceDetails>(&throwException, 22); }

QList<ServiceDetails> AdminServer::getIngestServersDetails()
{
    return call<QList<ServiceDetails>>(&throwException, 23);
}

ServiceDetails AdminServer::getZuvMasterServerDetails() { return call<ServiceDetails>(&throwException, 24); }
// The numbers follow no set order of reading and writing: here 25 sets and 26 reads, while for the
// network mode 27 reads and 28 sets. Take each number from the protocol, not from a pattern.
void AdminServer::setZuvEnabled(bool enabled) { call<void>(&throwException, 25, enabled); }
bool AdminServer::getZuvEnabled() { return call<bool>(&throwException, 26); }
QString AdminServer::getNetworkMode() { return call<QString>(&throwException, 27); }
void AdminServer::setNetworkMode(const QString &mode) { call<void>(&throwException, 28, mode); }
QString AdminServer::getServerName(int channel_id) { return call<QString>(&throwException, 29, qint32(channel_id)); }

QList<ServiceDetails> AdminServer::getTulvoIngestServersDetails()
{
    return call<QList<ServiceDetails>>(&throwException, 30);
}

void AdminServer::setAllowRememberMe(bool enabled) { call<void>(&throwException, 31, enabled); }
bool AdminServer::getAllowRememberMe() { return call<bool>(&throwException, 32); }
ServiceDetails AdminServer::getDevicecontrolServerDetails() { return call<ServiceDetails>(&throwException, 33); }

void AdminServer::handleSignalPacket(const QByteArray &payload)
{
    QDataStream in(payload);
    // The number leads the payload and the signal's arguments follow it in the same stream, so it
    // has to be read first.
    qint32 number = -1;
    in >> number;
    // Must come before the switch: when QDataStream runs out of data it sets the integer to 0, not
    // leaving it at -1, and 0 is the ping signal. An empty payload would otherwise be taken for a
    // ping.
    if (signalReadFailed(in, number))
        return;
    switch (number) {
    case 0:
        emit pingClient();
        break;
    case 1: {
        QList<ChannelStatus> status;
        // Listeners are told only if the list could be read, so a damaged packet does not replace
        // the status they already show.
        if (readSignal(in, number, status))
            emit channelStatusChanged(status);
        break;
    }
    case 2:
        emit loggedInUsersChanged();
        break;
    // An unknown number is dropped silently, so a signal this client has no case for does not
    // disturb it.
    default:
        break;
    }
}

} // namespace iadmin
