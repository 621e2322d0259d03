/*
 * Builds the request paths and bodies for the agent and turns its JSON replies into records. Each
 * operation opens a last-error scope, sends through doGet() or doPut() of the base and parses the
 * reply only when that succeeded. The catalogue, health and key reads pass their path through
 * withConsistency(); the PUT requests do not. The consistency setting is read once, in the
 * constructor, so a later change of it reaches new clients only.
 */
#include "services/consuljsonclient.h"

#include "util/json.h"
#include "util/settings.h"
#include "util/utilities.h"

#include <QDebug>
#include <mutex>
#include <QUrl>

namespace Consul {

namespace {

const QString &contentType()
{
    static const QString type = QStringLiteral("application/json");
    return type;
}

// Names and keys come from the agent and the callers: each stays one piece of the
// path, whatever it holds ("/" separates the levels of a key).
QString pathPart(const QString &text, const QByteArray &keep = QByteArray())
{
    // A service "a/b" becomes "a%2Fb", one level, while a key passed with "/" in keep stays "a/b".
    // The encoded text is plain ASCII, so Latin-1 loses nothing.
    return QString::fromLatin1(QUrl::toPercentEncoding(text, keep));
}

} // namespace

JSONClient::JSONClient(const QHostAddress &address, int port) : Util::JSONClient(address, Util::Credentials())
{
    setScheme(0);
    setPort(port);
    loadConsistencyMode();
}

JSONClient::~JSONClient() = default;

QString JSONClient::token()
{
    static std::mutex mutex;
    static QString kept;
    // The lock covers both the test and the fill, since clients on several threads share the one
    // text. An empty result is not final: the next call looks at the environment again.
    std::lock_guard<std::mutex> lock(mutex);
    if (kept.isEmpty())
        kept = qEnvironmentVariable("CONSUL_HTTP_TOKEN");
    return kept;
}

void JSONClient::headers(SyncHttp *connection) const
{
    const QString accessToken = token();
    if (!accessToken.isEmpty())
        connection->setHeader(QStringLiteral("X-Consul-Token"), accessToken);
}

void JSONClient::loadConsistencyMode()
{
    const QString text = Settings::instance()
                             ->value(Settings::Key("consul/consistency-mode"), QString())
                             .toString()
                             .toLower();
    // Leaving before the flag is set keeps the mode of setConsistencyMode() in force.
    if (text.isEmpty())
        return;
    if (text == QLatin1String("consistent")) {
        m_overrideMode = Consistent;
    } else if (text == QLatin1String("stale")) {
        m_overrideMode = Stale;
    } else if (text == QLatin1String("default")) {
        m_overrideMode = Default;
    } else {
        qWarning() << "unknown consistency mode string:" << text;
        // An unknown text still counts as an override: with "fast" in the setting, reads use
        // Default even after setConsistencyMode(Stale).
        m_overrideMode = Default;
    }
    m_modeOverridden = true;
}

ConsistencyMode JSONClient::consistencyMode() const
{
    return m_modeOverridden ? m_overrideMode : m_defaultMode;
}

QString JSONClient::withConsistency(const QString &path) const
{
    // The mode becomes the whole query, "/v1/kv/a" giving "/v1/kv/a?stale", so the path passed in
    // must not have a query yet.
    switch (consistencyMode()) {
    case Consistent:
        return path + QStringLiteral("?consistent");
    case Stale:
        return path + QStringLiteral("?stale");
    case Default:
        break;
    }
    return path;
}

QStringList JSONClient::catalogServices()
{
    Util::JSONClientLastError scope(this);
    QByteArray reply;
    if (!doGet(withConsistency(QStringLiteral("/v1/catalog/services")), scope, reply))
        return {};
    // The reply is an object with the service names as its member names; the map's keys come out
    // sorted.
    return Util::JSON::toVariant(reply).toMap().keys();
}

QList<ServiceHealthData> JSONClient::healthService(const QString &serviceName)
{
    Util::JSONClientLastError scope(this);
    QByteArray reply;
    if (!doGet(withConsistency(QStringLiteral("/v1/health/service/") + pathPart(serviceName)), scope, reply))
        return {};
    return ServiceHealthData::listFromVariant(Util::JSON::toVariant(reply));
}

KeyData JSONClient::getKey(const QString &key)
{
    Util::JSONClientLastError scope(this);
    QByteArray reply;
    KeyData data;
    if (!doGet(withConsistency(QStringLiteral("/v1/kv/") + pathPart(key, "/")), scope, reply))
        return data;
    // The agent wraps even a single key's entry in a list, so the first element is the record.
    const QVariantList entries = Util::JSON::toVariant(reply).toList();
    if (!entries.isEmpty())
        data.fromVariant(entries.first());
    return data;
}

bool JSONClient::acquireKey(const QUuid &session, const QString &key, const QVariant &value)
{
    Util::JSONClientLastError scope(this);
    QByteArray reply;
    const QString path =
        QStringLiteral("/v1/kv/") + pathPart(key, "/") + QStringLiteral("?acquire=") + Util::uuidString(session);
    if (!doPut(path, scope, Util::JSON::toJson(value), reply, contentType()))
        return false;
    // A request that went through is not yet a lock: the agent answers "false" in the body when
    // another session holds the key.
    return reply == "true";
}

QUuid JSONClient::createSession(const QString &name, int ttlSeconds, int lockDelaySeconds)
{
    // This returns before the scope is opened, so a refused call records no outcome of its own.
    if (name.isEmpty() || ttlSeconds < 1)
        return QUuid();
    Util::JSONClientLastError scope(this);
    // The agent takes durations as text with a unit: a ttlSeconds of 15 is sent as "15s".
    const QVariantMap body{
        { QStringLiteral("Name"), name },
        { QStringLiteral("TTL"), QString::number(ttlSeconds) + QLatin1Char('s') },
        { QStringLiteral("LockDelay"), QString::number(lockDelaySeconds) + QLatin1Char('s') },
    };
    QByteArray reply;
    if (!doPut(QStringLiteral("/v1/session/create"), scope, Util::JSON::toJson(body), reply, contentType()))
        return QUuid();
    // A reply without "ID" gives an empty text here, and so a null uuid.
    return QUuid(Util::JSON::toVariant(reply).toMap().value(QStringLiteral("ID")).toString());
}

bool JSONClient::destroySession(const QUuid &session)
{
    Util::JSONClientLastError scope(this);
    QByteArray reply;
    if (!doPut(QStringLiteral("/v1/session/destroy/") + Util::uuidString(session), scope, QByteArray(), reply,
               contentType()))
        return false;
    qDebug() << "output" << reply;
    return reply == "true";
}

bool JSONClient::renewSession(const QUuid &session)
{
    Util::JSONClientLastError scope(this);
    QByteArray reply;
    // Only the success of the request counts here; the reply's body is not looked at.
    return doPut(QStringLiteral("/v1/session/renew/") + Util::uuidString(session), scope, QByteArray(), reply,
                 contentType());
}

} // namespace Consul
