#include "services/serviceleaderimpl.h"

#include "services/consuljsonclient.h"
#include "util/json.h"
#include "util/settings.h"
#include "util/utilities.h"

#include <QtConcurrent>

namespace {

const Settings::Key consulGroup("consul");
// The keys of the election; only "leader-session" is read and written here.
const Settings::Key hostKey(consulGroup, Settings::Key("host"));
const Settings::Key portKey(consulGroup, Settings::Key("port"));
const Settings::Key debugKey(consulGroup, Settings::Key("debug"));
const Settings::Key pollIntervalKey(consulGroup, Settings::Key("leader-poll-interval"));
const Settings::Key sessionKey(consulGroup, Settings::Key("leader-session"));
const Settings::Key sessionTimeoutKey(consulGroup, Settings::Key("leader-session-timeout"));

QString leaderText(const QVariant &value)
{
    return QStringLiteral("leader's value: ") + Util::JSON::toJsonString(value);
}

} // namespace

ServiceLeaderImpl::ServiceLeaderImpl(ServiceLeader *owner, const ServiceLeader::Configuration &configuration)
    : m_owner(owner),
      m_sessionName(configuration.sessionName),
      m_leaderKey(configuration.leaderKey),
      m_leaderValue(configuration.leaderValue),
      m_consulAddress(configuration.consulAddress),
      m_consulPort(configuration.consulPort),
      m_pollInterval(qBound(1, configuration.pollInterval, 86400)),
      m_minimumTtl(qBound(0, configuration.minimumTtl, 86400)),
      m_timer(this)
{
    m_restoreSession = QUuid(Settings::instance()->value(sessionKey, QString()).toString());
    connect(&m_timer, &QTimer::timeout, this, &ServiceLeaderImpl::onPollTimeout);
}

ServiceLeaderImpl::~ServiceLeaderImpl()
{
    stop();
}

const QLoggingCategory &ServiceLeaderImpl::logCategory()
{
    static const QLoggingCategory category("service.leader", QtInfoMsg);
    return category;
}

int ServiceLeaderImpl::sessionTtl() const
{
    return qMax(m_minimumTtl, qMin(2 * m_pollInterval, 86400));
}

void ServiceLeaderImpl::setEnabled(bool enabled)
{
    m_enabled = enabled;
    onEnabledChanged();
}

void ServiceLeaderImpl::stop()
{
    m_enabled = false;
    if (QThread::currentThread() == thread())
        m_timer.stop();
    m_pass.waitForFinished();
    std::lock_guard<std::mutex> wait(m_mutex);
}

void ServiceLeaderImpl::onEnabledChanged()
{
    if (m_enabled) {
        m_timer.setInterval(m_pollInterval * 1000);
        m_timer.start();
        startPass();
    } else {
        m_timer.stop();
    }
}

void ServiceLeaderImpl::onPollTimeout()
{
    if (m_enabled)
        startPass();
}

void ServiceLeaderImpl::startPass()
{
    if (m_pass.isRunning())
        return;
    m_pass = QtConcurrent::run(QThreadPool::globalInstance(), [this] { poll(); });
}

void ServiceLeaderImpl::poll_concurrentHook()
{
    poll();
}

void ServiceLeaderImpl::setSession(const QUuid &session)
{
    m_session = session;
    Settings::instance()->setValue(sessionKey, session.isNull() ? QString() : Util::uuidString(session));
}

QUuid ServiceLeaderImpl::session() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_session;
}

QUuid ServiceLeaderImpl::restoreSession() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_restoreSession;
}

void ServiceLeaderImpl::poll()
{
    if (!m_busy.testAndSetAcquire(0, 1))
        return;
    bool changed = false;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        Consul::JSONClient client(m_consulAddress, m_consulPort);
        if (!m_restoreSession.isNull())
            changed = restoring(client);
        else if (!m_session.isNull())
            changed = leading(client);
        else
            changed = following(client);
    }
    m_busy.storeRelease(0);
    if (changed)
        emit m_owner->leaderChanged();
}

bool ServiceLeaderImpl::readKey(Consul::JSONClient &client, Consul::KeyData &key)
{
    key = client.getKey(m_leaderKey);
    const int status = Util::JSONClient::lastStatusCode();
    return status == 200 || status == 404;
}

bool ServiceLeaderImpl::following(Consul::JSONClient &client)
{
    Consul::KeyData key;
    if (!readKey(client, key))
        return false;
    if (key.session().isNull()) {
        qCDebug(logCategory()) << "no current session";
        const QUuid created = client.createSession(m_sessionName, sessionTtl(), 1);
        if (created.isNull())
            return false;
        qCDebug(logCategory()) << "created session:" << Util::uuidString(created);
        if (client.acquireKey(created, m_leaderKey, m_leaderValue)) {
            qCDebug(logCategory()) << "we're the leader now";
            setSession(created);
            m_restoreSession = QUuid();
            m_lastLeaderValue = QVariant();
            return true;
        }
        qCDebug(logCategory()) << "couldn't acquire. clean up the session";
        client.destroySession(created);
        return false;
    }
    if (key.value() == m_lastLeaderValue) {
        qCDebug(logCategory()) << "someone else is the leader" << leaderText(key.value());
        return false;
    }
    qCDebug(logCategory()) << "someone new is the leader" << leaderText(key.value());
    m_lastLeaderValue = key.value();
    return true;
}

bool ServiceLeaderImpl::leading(Consul::JSONClient &client)
{
    qCDebug(logCategory()) << "we are the leader. renewing";
    Consul::KeyData key;
    if (!readKey(client, key))
        return false;
    if (key.session() != m_session) {
        qCDebug(logCategory()) << "someone else has become the leader!" << leaderText(key.value());
        m_restoreSession = QUuid();
        setSession(QUuid());
        m_lastLeaderValue = key.value();
        return true;
    }
    if (client.renewSession(m_session))
        qCDebug(logCategory()) << "renewed. we're still the leader";
    else
        qCDebug(logCategory()) << "failed to renew. we might not be the leader any more";
    return false;
}

bool ServiceLeaderImpl::restoring(Consul::JSONClient &client)
{
    qCDebug(logCategory()) << "we were the leader. attempting to restore the last session";
    Consul::KeyData key;
    if (!readKey(client, key))
        return false;
    if (key.session() != m_restoreSession) {
        qCDebug(logCategory()) << "someone else has become the leader while we were stopped."
                               << leaderText(key.value());
        m_restoreSession = QUuid();
        setSession(QUuid());
        m_lastLeaderValue = key.value();
        return true;
    }
    if (client.renewSession(m_restoreSession)) {
        qCDebug(logCategory()) << "reacquired. we're still the leader";
        setSession(m_restoreSession);
        m_restoreSession = QUuid();
        return true;
    }
    qCDebug(logCategory()) << "failed to reacquire";
    m_restoreSession = QUuid();
    setSession(QUuid());
    return false;
}
