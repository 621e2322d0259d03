#include "clients/json/kelmjsonclient.h"

#include "services/servicekind.h"
#include "services/servicemonitor.h"
#include "util/httplogmask.h"
#include "util/json.h"
#include "util/jsonclienttimeout.h"
#include "util/settings.h"
#include "util/httpconnectionpool.h"
#include "util/synchttp.h"
#include "util/variantnumber.h"

#include <QCoreApplication>
#include <QDebug>
#include <QReadWriteLock>

#include <limits>

namespace Kelm {

namespace {

const Settings::Key retryConnectKey("client/retry-connect");
// Off by default: Basic credentials are sent over plain HTTP only when a site
// that has no TLS in front of a service turns this on.
const Settings::Key basicOverHttpKey("client/allow-basic-over-http");

constexpr int gatewayPort = 8006;

const QHostAddress &gatewayAddress()
{
    static const QHostAddress address(QHostAddress::LocalHost);
    return address;
}

// The idempotency key of the creation call running on this thread, if any; the
// header hook puts it on the thread's connection before each attempt.
thread_local QString t_idempotencyKey;

QReadWriteLock &originLock()
{
    static QReadWriteLock lock;
    return lock;
}

JSONClient::OriginSource &originSource()
{
    static JSONClient::OriginSource source;
    return source;
}

QString originText()
{
    QReadLocker lock(&originLock());
    return originSource() ? originSource()() : QString();
}

bool isSpecialPath(const QString &path)
{
    static const QStringList paths{ QStringLiteral("/ping"), QStringLiteral("/version"), QStringLiteral("/build"),
                                    QStringLiteral("/help"), QStringLiteral("/echo") };
    return paths.contains(path);
}

QString directPrefix(int kind)
{
    switch (kind) {
    case ServiceKind::Daemon:
    case ServiceKind::Admin:
    case ServiceKind::Metadata:
    case ServiceKind::WatchFolder:
    case ServiceKind::Zeq:
    case ServiceKind::Zuv:
        return QString();
    case ServiceKind::Transcode:
        return QStringLiteral("/ingest");
    case ServiceKind::Storage:
        return QStringLiteral("/v1");
    default:
        break;
    }
    if ((kind >= ServiceKind::Search && kind <= ServiceKind::ProxyWorker) || kind == ServiceKind::Streaming)
        return QLatin1Char('/') + ServiceKind::key(kind);
    qWarning() << "Prefix not available for" << ServiceKind::key(kind);
    return QString();
}

//! The base and the key of a kind behind the gateway; an empty base when it has none.
QPair<QString, QString> gatewayParts(int kind)
{
    switch (kind) {
    case ServiceKind::Zeq:
        return { QStringLiteral("/api/v2"), QStringLiteral("quillmere") };
    case ServiceKind::Storage:
        return { QStringLiteral("/api/v1"), QStringLiteral("storage") };
    case ServiceKind::Daemon:
    case ServiceKind::Admin:
    case ServiceKind::Metadata:
    case ServiceKind::WatchFolder:
        return { QStringLiteral("/api/v2"), ServiceKind::key(kind) };
    default:
        break;
    }
    if ((kind >= ServiceKind::Search && kind <= ServiceKind::TransferWorker)
        || (kind >= ServiceKind::Sync && kind <= ServiceKind::Streaming))
        return { QStringLiteral("/api/v2"), ServiceKind::key(kind) };
    return {};
}

} // namespace

JSONClient::JSONClient(int serviceKind, const Util::Credentials &credentials)
    : Util::JSONClient(credentials), m_serviceKind(serviceKind)
{
    init();
}

JSONClient::JSONClient(int serviceKind, const QHostAddress &address, const Util::Credentials &credentials)
    : Util::JSONClient(address, credentials), m_serviceKind(serviceKind)
{
    init();
}

JSONClient::~JSONClient()
{
    clearLastError();
}

void JSONClient::init()
{
    clearLastError();
    QString name = QCoreApplication::applicationName().toLower();
    name.remove(QStringLiteral("kelm"));
    name.remove(QStringLiteral("server"));
    m_serviceName = name;
    setRetry(Settings::instance()->value(retryConnectKey, true).toBool());
}

void JSONClient::setOriginSource(OriginSource source)
{
    QWriteLocker lock(&originLock());
    originSource() = std::move(source);
}

void JSONClient::setUseGateway(bool useGateway)
{
    QMutexLocker lock(&m_gatewayLock);
    if (useGateway)
        m_allowsDataStream.store(false);
    m_gateway.store(useGateway);
}

void JSONClient::setSite(const QUuid &site)
{
    QMutexLocker lock(&m_gatewayLock);
    m_site = site;
}

bool JSONClient::usesGateway() const
{
    return m_gateway.load();
}

QUuid JSONClient::site() const
{
    QMutexLocker lock(&m_gatewayLock);
    return m_site;
}

bool JSONClient::allowsDataStream() const
{
    return m_allowsDataStream.load();
}

void JSONClient::switchToGateway(const QUuid &site) const
{
    // Several threads may share a client and discover the other site at once: the
    // first one switches, the others find it switched.
    QMutexLocker lock(&m_gatewayLock);
    if (m_gateway.load())
        return;
    qDebug() << "Service is on another site. reconfiguring to use local gateway.";
    m_site = site;
    m_allowsDataStream.store(false);
    m_gateway.store(true);
}

void JSONClient::pointAt(const QHostAddress &address, int port, int scheme)
{
    setAddress(address);
    setPort(port);
    setScheme(scheme);
}

QHostAddress JSONClient::address() const
{
    const QHostAddress explicitAddress = Util::JSONClient::address();
    if (!explicitAddress.isNull())
        return explicitAddress;
    if (m_gateway.load())
        return gatewayAddress();
    ServiceMonitor *monitor = ServiceMonitor::instance();
    const ServiceMonitor::HostRecord record = monitor->provider(m_serviceKind);
    if (record.address.isNull()) {
        qWarning() << "JSONClient: no address for" << ServiceKind::displayName(m_serviceKind);
        if (monitor->monitorKind() == 2)
            qWarning() << "Check that the service is running, registered with Consul, and Consul is available";
        else
            qWarning() << "Check that the service is running and daemon is broadcasting";
    }
    if (!record.clusterId.isNull() && record.clusterId != monitor->cluster().uuid) {
        switchToGateway(record.clusterId);
        return gatewayAddress();
    }
    return record.address;
}

int JSONClient::port() const
{
    const int explicitPort = Util::JSONClient::port();
    if (explicitPort > 0)
        return explicitPort;
    if (m_gateway.load())
        return gatewayPort;
    return ServiceKind::port(m_serviceKind, 1, ServiceKind::RestInterface);
}

QString JSONClient::urlPrefix(const QString &path) const
{
    if (!m_gateway.load()) {
        if (isSpecialPath(path))
            return path;
        return directPrefix(m_serviceKind) + path;
    }
    const QPair<QString, QString> parts = gatewayParts(m_serviceKind);
    if (parts.first.isEmpty()) {
        qWarning() << "Gateway prefix not available for" << ServiceKind::key(m_serviceKind);
        return path;
    }
    const QUuid gatewaySite = site();
    QString prefix = parts.first + QLatin1Char('/');
    if (!gatewaySite.isNull())
        prefix += gatewaySite.toString(QUuid::WithoutBraces) + QLatin1Char('.');
    return prefix + parts.second + path;
}

QString JSONClient::pingPath() const
{
    return QStringLiteral("/ping");
}

QString JSONClient::versionPath() const
{
    return QStringLiteral("/version");
}

void JSONClient::headers(SyncHttp *connection) const
{
    if (!connection)
        return;
    if (!userName().isEmpty())
        connection->setHeader(QStringLiteral("X-Kelm-User"), userName());
    const QString origin = m_sendOrigin ? originText() : QString();
    if (!origin.isEmpty())
        connection->setHeader(QStringLiteral("X-Kelm-Origin"), origin);
    else
        connection->removeHeader(QStringLiteral("X-Kelm-Origin"));
    if (!m_serviceName.isEmpty())
        connection->setHeader(QStringLiteral("X-Kelm-Service"), m_serviceName);
    if (!t_idempotencyKey.isEmpty())
        connection->setHeader(QStringLiteral("Idempotency-Key"), t_idempotencyKey);
    else
        connection->removeHeader(QStringLiteral("Idempotency-Key"));
    if (!connection->usesHttps() && !connection->header(QStringLiteral("Authorization")).isEmpty()
        && !Settings::instance()->value(basicOverHttpKey, false).toBool()) {
        connection->removeHeader(QStringLiteral("Authorization"));
        if (!m_warnedPlainBasic.exchange(true))
            qWarning() << "JSONClient::headers - credentials not sent over plain HTTP to" << connection->host()
                       << "(the setting" << basicOverHttpKey.toString() << "allows it)";
    }
}

JSONClient::IdempotencyKey::IdempotencyKey() : m_previous(t_idempotencyKey)
{
    if (t_idempotencyKey.isEmpty())
        t_idempotencyKey = QUuid::createUuid().toString(QUuid::WithoutBraces);
}

JSONClient::IdempotencyKey::IdempotencyKey(const QString &key) : m_previous(t_idempotencyKey)
{
    if (t_idempotencyKey.isEmpty())
        t_idempotencyKey = key;
}

JSONClient::IdempotencyKey::~IdempotencyKey()
{
    t_idempotencyKey = m_previous;
}

SyncHttp *JSONClient::connectionTo(const QHostAddress &host) const
{
    // The thread's own table: connections live as long as the thread.
    SyncHttp::ConnectionPool pool;
    pool.setUseThreadTables(true);
    const int portNumber = port();
    SyncHttp *connection = SyncHttp::connectionForAddress(pool, host, quint16(qBound(0, portNumber, 65535)), 1,
                                                          userName(), password(), false);
    if (connection) {
        connection->setTimeout(timeout() > 0 ? timeout() * 1000 : 60000);
        headers(connection);
    }
    return connection;
}

bool JSONClient::doCreate(const QString &path, Util::JSONClientLastError &scope, const QByteArray &data,
                          QByteArray &result, const QString &contentType, const QString &accept)
{
    IdempotencyKey key;
    return doPost(path, scope, data, result, contentType, accept, ReplayAlways);
}

int JSONClient::replyId(const QByteArray &reply)
{
    const QVariant value = Util::JSON::toVariant(reply);
    qint64 number = 0;
    if (!Util::variantToInteger(value, number) || number < std::numeric_limits<qint32>::min()
        || number > std::numeric_limits<qint32>::max()) {
        qWarning() << "JSONClient::replyId - the reply is no id:" << HttpLog::body(reply.left(200));
        return -1;
    }
    return int(number);
}

void JSONClient::refuseReply(Util::JSONClientLastError &scope, const QString &text)
{
    qWarning().noquote() << text;
    if (!scope.client())
        return;
    Util::JSONClientErrorState state;
    state.message = text;
    state.details = QCoreApplication::translate("Kelm::JSONClient", "the answer could not be read");
    setLastError(state);
}

QDateTime JSONClient::serverTime(int timeoutSeconds)
{
    Util::JSONClientLastError scope(this);
    QByteArray reply;
    bool ok = false;
    {
        Util::JSONClientTimeout timeout(this, timeoutSeconds);
        ok = doGet(pingPath(), scope, reply);
    }
    if (!ok)
        return QDateTime();
    const QVariantMap map = Util::JSON::toVariant(reply).toMap();
    const auto it = map.constFind(QStringLiteral("server_time"));
    if (it == map.constEnd())
        return QDateTime();
    return QDateTime::fromString(it->toString(), Qt::ISODate);
}

bool JSONClient::isReachable(int timeoutSeconds) const
{
    if (address().isNull())
        return false;
    // The liveness request changes nothing a caller sees but the last error.
    return const_cast<JSONClient *>(this)->serverTime(timeoutSeconds).isValid();
}

Version JSONClient::serverVersion()
{
    Util::JSONClientLastError scope(this);
    QByteArray reply;
    if (!doGet(versionPath(), scope, reply))
        return Version();
    int parts[4] = { 0, 0, 0, -1 };
    const QVariantList list = Util::JSON::toVariant(reply).toList();
    for (int i = 0; i < 4 && i < list.size(); ++i)
        parts[i] = list.at(i).toInt();
    return Version(parts[0], parts[1], parts[2], parts[3]);
}

QVariant JSONClient::getServiceSetting(const QString &section, const QString &key, const QVariant &defaultValue)
{
    Util::JSONClientLastError scope(this);
    const QString group = section.isEmpty() ? QStringLiteral("general") : section;
    QString service;
    switch (m_serviceKind) {
    case ServiceKind::Daemon:
        service = QStringLiteral("/daemon");
        break;
    case ServiceKind::Admin:
        service = QStringLiteral("/admin");
        break;
    case ServiceKind::Metadata:
        service = QStringLiteral("/metadata");
        break;
    case ServiceKind::Ostrel:
        service = QStringLiteral("/qc");
        break;
    default:
        break;
    }
    QByteArray reply;
    if (!doGet(QStringLiteral("%1/settings/%2/%3").arg(service, group, key), scope, reply))
        return defaultValue;
    const QVariant value = Util::JSON::toVariant(reply);
    return value.isNull() ? defaultValue : value;
}

} // namespace Kelm
