#include "ingeststandin.h"

#include <QDataStream>
#include <QMutexLocker>

namespace TestSupport {

namespace {

template<typename T>
QByteArray body(const T &value)
{
    return IngestStandIn::streamed(value);
}

} // namespace

IngestStandIn::IngestStandIn(const QHostAddress &address, quint16 port)
    : m_rpc(address, port), m_id(QUuid::createUuid())
{
    // The server's objects (IngestServer, CaptureJob, ...) share the one port.
    m_rpc.setConcurrent(true);
    m_rpc.setHandler([this](const QrpcStandIn::Request &request) { return answer(request); });
    m_rpc.setClosedHandler([this](quint64 connection) {
        QMutexLocker lock(&m_mutex);
        m_signedIn.remove(connection);
        m_linked.remove(connection);
    });
}

void IngestStandIn::setLoginRequired(bool required)
{
    QMutexLocker lock(&m_mutex);
    m_loginRequired = required;
}

bool IngestStandIn::signedInFrom(const QHostAddress &peer, const QString &user) const
{
    for (const SignedIn &session : m_signedIn) {
        if (session.peer == peer && (user.isEmpty() || session.user == user))
            return true;
    }
    return false;
}

QByteArray IngestStandIn::refusal(const QrpcStandIn::Request &request, QDataStream &in)
{
    const qint32 op = request.operation();
    const auto refuse = [&](const QString &why) {
        return QrpcStandIn::exceptionReply(request.id, QStringLiteral("LoginException"), why);
    };
    if (request.interfaceName == QLatin1String("CaptureJob")
        || request.interfaceName == QLatin1String("IngestControl")) {
        // These connections carry no login of their own: a link stands for a
        // user signed in beside it (anyone may follow a capture, as logging
        // does), and what changes a job for the job's own user.
        const bool job = request.interfaceName == QLatin1String("CaptureJob");
        const auto linked = m_linked.constFind(request.connection);
        if (op == 0)
            return QByteArray();
        if (linked != m_linked.constEnd()) {
            const bool changes = job && (op == 3 || op == 4 || op == 7);
            if (!changes)
                return QByteArray();
            for (const Ingest::JobDescription &running : qAsConst(m_jobs)) {
                if (running.id == *linked && signedInFrom(request.peer, running.user))
                    return QByteArray();
            }
            return refuse(QStringLiteral("not_allowed##Only the job's own user starts or stops it"));
        }
        if (op != 1)
            return refuse(QStringLiteral("not_logged_in##Link to a module first"));
        QUuid id;
        in >> id;
        bool known = false;
        if (job) {
            for (const Ingest::JobDescription &running : qAsConst(m_jobs))
                known = known || running.id == id;
        } else {
            for (const Ingest::Source &source : qAsConst(m_sources))
                known = known || source.id() == id;
        }
        if (!known || !signedInFrom(request.peer, QString()))
            return refuse(QStringLiteral("not_logged_in##No such module for a user signed in from this host"));
        m_linked.insert(request.connection, id);
        return QByteArray();
    }
    // "IngestServer": its versions, ids and login are answered to anyone.
    if (op <= 5 || op == 8)
        return QByteArray();
    const auto session = m_signedIn.constFind(request.connection);
    if (session == m_signedIn.constEnd())
        return refuse(QStringLiteral("not_logged_in##Sign in first"));
    if (op == 24) {
        QString name;
        in >> name;
        if (!name.startsWith(session->user + QLatin1Char('@')))
            return refuse(QStringLiteral("not_allowed##%1 may not unmount %2").arg(session->user, name));
    }
    return QByteArray();
}

QList<qint32> IngestStandIn::controlCalls() const
{
    QMutexLocker lock(&m_mutex);
    return m_controlCalls;
}

void IngestStandIn::setSpeed(double speed)
{
    QMutexLocker lock(&m_mutex);
    m_speed = speed;
}

void IngestStandIn::holdControl(bool held)
{
    QByteArray kept;
    {
        QMutexLocker lock(&m_mutex);
        m_controlHeld = held;
        if (!held)
            kept.swap(m_heldControlAnswers);
    }
    // Outside the lock: the server's thread takes it to answer what comes next.
    if (!kept.isEmpty())
        m_rpc.sendTo(QStringLiteral("IngestControl"), kept);
}

QUuid IngestStandIn::id() const
{
    QMutexLocker lock(&m_mutex);
    return m_id;
}

void IngestStandIn::setOutputFormats(const QList<Ingest::OutputFormat> &formats)
{
    QMutexLocker lock(&m_mutex);
    m_formats = formats;
}

void IngestStandIn::setRouterId(const QUuid &id)
{
    QMutexLocker lock(&m_mutex);
    m_routerId = id;
}

QrpcStandIn::Answer IngestStandIn::answer(const QrpcStandIn::Request &request)
{
    QMutexLocker lock(&m_mutex);
    const qint32 op = request.operation();
    if (m_loginRequired && !m_silent) {
        QDataStream arguments(request.payload);
        qint32 number = 0;
        arguments >> number;
        const QByteArray refused = refusal(request, arguments);
        if (!refused.isEmpty())
            return { refused, 0, false };
    }
    if (request.interfaceName == QLatin1String("CaptureJob")) {
        m_jobCalls.append(op);
        return {QrpcStandIn::reply(request.id, op == 5 ? body(qint32(m_captureId)) : QByteArray()), m_jobDelay, false};
    }
    if (request.interfaceName == QLatin1String("IngestControl")) {
        m_controlCalls.append(op);
        const QByteArray reply = QrpcStandIn::reply(request.id, op == 20 ? body(m_speed) : QByteArray());
        if (m_controlHeld) {
            m_heldControlAnswers.append(reply);
            return {};
        }
        return {reply, 0, false};
    }
    ++m_calls[op];
    if (op >= 16 && op <= 19)
        m_moduleCalls.append(op);
    if (m_silent)
        return {};
    const int delay = m_delays.value(op);
    const auto ok = [&](const QByteArray &bytes = QByteArray()) {
        return QrpcStandIn::Answer{QrpcStandIn::reply(request.id, bytes), delay, false};
    };
    const auto fail = [&](const char *type, const QString &message) {
        return QrpcStandIn::Answer{QrpcStandIn::exceptionReply(request.id, QLatin1String(type), message), delay,
                                   false};
    };
    if (m_failing.contains(op))
        return fail("SourceException", QStringLiteral("refused by script"));
    QDataStream in(request.payload);
    qint32 number = 0;
    in >> number;
    switch (op) {
    case 1:
        return ok(body(m_version));
    case 2:
        return ok(body(QStringLiteral("3.3.3-standin")));
    case 3:
        return ok(body(m_release));
    case 4:
        return ok(body(m_id));
    case 5:
        return ok(body(m_routerId));
    case 11:
        return ok(body(m_formats));
    case 8: {
        QString user, password;
        in >> user >> password;
        m_logins.append({user, password});
        const bool known = (user == m_user && password == m_password)
                           || (m_otherAccounts.contains(user) && m_otherAccounts.value(user) == password);
        // A login, refused or not, replaces the connection's earlier one.
        m_signedIn.remove(request.connection);
        if (!known)
            return fail("LoginException", QStringLiteral("unknown user or wrong password"));
        m_signedIn.insert(request.connection, SignedIn{ user, request.peer });
        return ok();
    }
    case 10:
        return ok(body(m_sources));
    case 16: {
        QString type, auth;
        QVariant parameters;
        in >> type >> auth >> parameters;
        const QUuid module = QUuid::createUuid();
        m_modules.append({module, parameters.toMap().value(QStringLiteral("connection-id")).toString()});
        return ok(body(module));
    }
    case 17: {
        QUuid module;
        in >> module;
        m_destroyed.append(module);
        return ok();
    }
    case 18: {
        QUuid input, output;
        in >> input >> output;
        m_links.append({input, output});
        return ok();
    }
    case 24: {
        QString name;
        in >> name;
        m_unmounted.append(name);
        return ok();
    }
    case 26:
        return ok(body(m_mounted));
    case 27: {
        QString name;
        in >> name;
        if (!m_disk.contains(name))
            return fail("MountException", QStringLiteral("not mounted"));
        return ok(m_disk.value(name));
    }
    case 28:
        return ok(body(m_acquire));
    case 30:
        return ok(body(m_use));
    case 31: {
        QString user;
        qint32 channel = -1, types = 0, states = 0;
        in >> user >> channel >> types >> states;
        Ingest::JobDescriptionList jobs;
        for (const Ingest::JobDescription &job : qAsConst(m_jobs)) {
            if ((!user.isEmpty() && job.user != user) || (channel != -1 && job.channel != channel)
                || !(types & job.type) || !(states & job.state))
                continue;
            jobs.append(job);
        }
        return ok(body(jobs));
    }
    case 33:
        return ok(body(m_streamingPort));
    default:
        return ok();
    }
}

void IngestStandIn::setDelay(qint32 operation, int ms)
{
    QMutexLocker lock(&m_mutex);
    m_delays.insert(operation, ms);
}

void IngestStandIn::setJobDelay(int ms)
{
    QMutexLocker lock(&m_mutex);
    m_jobDelay = ms;
}

void IngestStandIn::setVersion(const Version &version)
{
    QMutexLocker lock(&m_mutex);
    m_version = version;
}

void IngestStandIn::setId(const QUuid &id)
{
    QMutexLocker lock(&m_mutex);
    m_id = id;
}

void IngestStandIn::setAccount(const QString &user, const QString &password)
{
    QMutexLocker lock(&m_mutex);
    m_user = user;
    m_password = password;
}

void IngestStandIn::addAccount(const QString &user, const QString &password)
{
    QMutexLocker lock(&m_mutex);
    m_otherAccounts.insert(user, password);
}

void IngestStandIn::setSilent(bool silent)
{
    QMutexLocker lock(&m_mutex);
    m_silent = silent;
}

void IngestStandIn::setSources(const QList<Ingest::Source> &sources)
{
    QMutexLocker lock(&m_mutex);
    m_sources = sources;
}

void IngestStandIn::setSourceUse(const Ingest::AcquiredSourceList &use)
{
    QMutexLocker lock(&m_mutex);
    m_use = use;
}

void IngestStandIn::setJobs(const Ingest::JobDescriptionList &jobs)
{
    QMutexLocker lock(&m_mutex);
    m_jobs = jobs;
}

void IngestStandIn::setMounted(const QStringList &names)
{
    QMutexLocker lock(&m_mutex);
    m_mounted = names;
}

void IngestStandIn::setDiskInfo(const QString &mount, const DiskInfo &info)
{
    QMutexLocker lock(&m_mutex);
    m_disk.insert(mount, body(info));
}

void IngestStandIn::setDiskFigures(const QString &mount, qint64 total, qint64 used, qint64 free, qint32 percent)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out << total << used << free << percent;
    QMutexLocker lock(&m_mutex);
    m_disk.insert(mount, bytes);
}

void IngestStandIn::setStreamingPort(qint32 port)
{
    QMutexLocker lock(&m_mutex);
    m_streamingPort = port;
}

void IngestStandIn::setAcquireAnswer(bool answer)
{
    QMutexLocker lock(&m_mutex);
    m_acquire = answer;
}

void IngestStandIn::setFailing(qint32 operation, bool failing)
{
    QMutexLocker lock(&m_mutex);
    if (failing)
        m_failing.insert(operation);
    else
        m_failing.remove(operation);
}

QList<QPair<QString, QString>> IngestStandIn::logins() const
{
    QMutexLocker lock(&m_mutex);
    return m_logins;
}

QList<QPair<QUuid, QString>> IngestStandIn::modules() const
{
    QMutexLocker lock(&m_mutex);
    return m_modules;
}

QList<QUuid> IngestStandIn::destroyedModules() const
{
    QMutexLocker lock(&m_mutex);
    return m_destroyed;
}

QList<qint32> IngestStandIn::moduleCalls() const
{
    QMutexLocker lock(&m_mutex);
    return m_moduleCalls;
}

QList<QPair<QUuid, QUuid>> IngestStandIn::links() const
{
    QMutexLocker lock(&m_mutex);
    return m_links;
}

QStringList IngestStandIn::unmounted() const
{
    QMutexLocker lock(&m_mutex);
    return m_unmounted;
}

int IngestStandIn::calls(qint32 operation) const
{
    QMutexLocker lock(&m_mutex);
    return m_calls.value(operation);
}

void IngestStandIn::push(Signal signal, const QByteArray &arguments)
{
    QByteArray payload;
    {
        QDataStream out(&payload, QIODevice::WriteOnly);
        out << qint32(signal);
    }
    m_rpc.sendTo(QStringLiteral("IngestServer"), QrpcStandIn::signal(payload + arguments));
}

void IngestStandIn::ping()
{
    QByteArray payload;
    {
        QDataStream out(&payload, QIODevice::WriteOnly);
        out << qint32(0);
    }
    m_rpc.sendToAll(QStringLiteral("IngestServer"), QrpcStandIn::signal(payload));
}

QList<qint32> IngestStandIn::jobCalls() const
{
    QMutexLocker lock(&m_mutex);
    return m_jobCalls;
}

} // namespace TestSupport
