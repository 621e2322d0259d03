#include "support/consulstandin.h"

#include <QJsonDocument>
#include <QUrl>
#include <QUrlQuery>

namespace TestSupport {

struct ConsulStandIn::State
{
    struct Key
    {
        QByteArray json;
        QUuid session;
    };

    mutable QMutex mutex;
    QMap<QString, QList<Instance>> catalogue;
    QMap<QString, Key> keys;
    QMap<QUuid, QString> sessions;
    QVariantMap lastSession;
    QByteArray token;
    QList<QPair<QByteArray, int>> failures;
    int firstRequest = 0;
};

namespace {

HttpStandInReply json(const QVariant &value, int status = 200)
{
    return HttpStandInReply{ status, { { "Content-Type", "application/json" } },
                             QJsonDocument::fromVariant(value).toJson(QJsonDocument::Compact), true, false };
}

HttpStandInReply text(const QByteArray &body, int status = 200)
{
    return HttpStandInReply{ status, {}, body, true, false };
}

QString bare(const QUuid &uuid)
{
    return uuid.toString(QUuid::WithoutBraces);
}

QVariantMap instanceJson(const ConsulStandIn::Instance &instance)
{
    QVariantMap service{ { "ID", instance.id },
                         { "Service", instance.service },
                         { "Address", instance.address },
                         { "Meta", instance.meta },
                         { "Tags", QVariantList() } };
    if (instance.port >= 0)
        service.insert("Port", instance.port);
    QVariantList checks;
    for (const ConsulStandIn::Check &check : instance.checks)
        checks << QVariantMap{ { "Node", instance.node },   { "CheckID", check.checkId },
                               { "Name", check.checkId },   { "Status", check.status },
                               { "ServiceID", check.serviceId }, { "ServiceName", instance.service } };
    return QVariantMap{
        { "Node", QVariantMap{ { "Node", instance.node }, { "Address", instance.nodeAddress }, { "Datacenter", "dc1" } } },
        { "Service", service },
        { "Checks", checks },
    };
}

} // namespace

ConsulStandIn::ConsulStandIn() : m_state(std::make_shared<State>()) {}

ConsulStandIn::~ConsulStandIn()
{
    m_http.stop();
}

bool ConsulStandIn::start()
{
    m_http.setHandler([this](const HttpStandInRequest &request) { return handle(request); });
    return m_http.start();
}

quint16 ConsulStandIn::port() const
{
    return m_http.port();
}

HttpStandInReply ConsulStandIn::handle(const HttpStandInRequest &request)
{
    State &s = *m_state;
    QMutexLocker lock(&s.mutex);
    const QUrl url(QString::fromLatin1(request.target));
    const QString path = url.path(QUrl::FullyDecoded);
    const QUrlQuery query(url);
    if (!s.token.isEmpty() && request.header("X-Consul-Token") != s.token)
        return text("ACL not found", 403);
    for (const auto &failure : qAsConst(s.failures)) {
        if (request.target.startsWith(failure.first))
            return text("scripted failure", failure.second);
    }
    if (request.method == "GET" && path == QLatin1String("/v1/catalog/services")) {
        QVariantMap names;
        for (auto it = s.catalogue.cbegin(); it != s.catalogue.cend(); ++it)
            names.insert(it.key(), QVariantList());
        return json(names);
    }
    if (request.method == "GET" && path.startsWith(QLatin1String("/v1/health/service/"))) {
        const QString name = path.mid(int(qstrlen("/v1/health/service/")));
        QVariantList list;
        for (const Instance &instance : s.catalogue.value(name))
            list << instanceJson(instance);
        return json(list);
    }
    if (path.startsWith(QLatin1String("/v1/kv/"))) {
        const QString key = path.mid(int(qstrlen("/v1/kv/")));
        if (request.method == "GET") {
            if (!s.keys.contains(key))
                return text("", 404);
            const State::Key &entry = s.keys[key];
            QVariantMap member{ { "Key", key }, { "Value", QString::fromLatin1(entry.json.toBase64()) } };
            if (!entry.session.isNull())
                member.insert("Session", bare(entry.session));
            return json(QVariantList{ member });
        }
        if (request.method == "PUT" && query.hasQueryItem("acquire")) {
            const QUuid session(query.queryItemValue("acquire"));
            if (!s.sessions.contains(session))
                return text("invalid session", 500);
            State::Key &entry = s.keys[key];
            if (!entry.session.isNull() && entry.session != session)
                return text("false");
            entry.session = session;
            entry.json = request.body;
            return text("true");
        }
    }
    if (request.method == "PUT" && path == QLatin1String("/v1/session/create")) {
        const QVariantMap body = QJsonDocument::fromJson(request.body).toVariant().toMap();
        s.lastSession = body;
        const QUuid id = QUuid::createUuid();
        s.sessions.insert(id, body.value("Name").toString());
        return json(QVariantMap{ { "ID", bare(id) } });
    }
    if (request.method == "PUT" && path.startsWith(QLatin1String("/v1/session/renew/"))) {
        const QUuid id(path.mid(int(qstrlen("/v1/session/renew/"))));
        if (!s.sessions.contains(id))
            return text("Session id not found", 404);
        return json(QVariantList{ QVariantMap{ { "ID", bare(id) }, { "Name", s.sessions.value(id) } } });
    }
    if (request.method == "PUT" && path.startsWith(QLatin1String("/v1/session/destroy/"))) {
        const QUuid id(path.mid(int(qstrlen("/v1/session/destroy/"))));
        s.sessions.remove(id);
        for (State::Key &entry : s.keys) {
            if (entry.session == id)
                entry.session = QUuid();
        }
        return text("true");
    }
    return text("no such path", 404);
}

void ConsulStandIn::addInstance(const QString &catalogueName, const Instance &instance)
{
    QMutexLocker lock(&m_state->mutex);
    m_state->catalogue[catalogueName].append(instance);
}

void ConsulStandIn::addName(const QString &catalogueName)
{
    QMutexLocker lock(&m_state->mutex);
    m_state->catalogue[catalogueName];
}

void ConsulStandIn::clearCatalogue()
{
    QMutexLocker lock(&m_state->mutex);
    m_state->catalogue.clear();
}

void ConsulStandIn::setKey(const QString &key, const QVariant &value, const QUuid &session)
{
    QMutexLocker lock(&m_state->mutex);
    m_state->keys[key] = State::Key{ QJsonDocument::fromVariant(value).toJson(QJsonDocument::Compact), session };
}

void ConsulStandIn::removeKey(const QString &key)
{
    QMutexLocker lock(&m_state->mutex);
    m_state->keys.remove(key);
}

QPair<QUuid, QVariant> ConsulStandIn::key(const QString &key) const
{
    QMutexLocker lock(&m_state->mutex);
    const State::Key entry = m_state->keys.value(key);
    return { entry.session, QJsonDocument::fromJson(entry.json).toVariant() };
}

QUuid ConsulStandIn::createSession(const QString &name)
{
    QMutexLocker lock(&m_state->mutex);
    const QUuid id = QUuid::createUuid();
    m_state->sessions.insert(id, name);
    return id;
}

void ConsulStandIn::expireSession(const QUuid &session)
{
    QMutexLocker lock(&m_state->mutex);
    m_state->sessions.remove(session);
    for (State::Key &entry : m_state->keys) {
        if (entry.session == session)
            entry.session = QUuid();
    }
}

int ConsulStandIn::sessionCount() const
{
    QMutexLocker lock(&m_state->mutex);
    return m_state->sessions.size();
}

QVariantMap ConsulStandIn::lastSessionRequest() const
{
    QMutexLocker lock(&m_state->mutex);
    return m_state->lastSession;
}

void ConsulStandIn::setRequiredToken(const QByteArray &token)
{
    QMutexLocker lock(&m_state->mutex);
    m_state->token = token;
}

void ConsulStandIn::failPath(const QByteArray &prefix, int status)
{
    QMutexLocker lock(&m_state->mutex);
    m_state->failures.append({ prefix, status });
}

void ConsulStandIn::clearFailures()
{
    QMutexLocker lock(&m_state->mutex);
    m_state->failures.clear();
}

QList<HttpStandInRequest> ConsulStandIn::requests() const
{
    int first = 0;
    {
        QMutexLocker lock(&m_state->mutex);
        first = m_state->firstRequest;
    }
    return m_http.requests().mid(first);
}

void ConsulStandIn::clearRequests()
{
    const int count = m_http.requests().size();
    QMutexLocker lock(&m_state->mutex);
    m_state->firstRequest = count;
}

} // namespace TestSupport
