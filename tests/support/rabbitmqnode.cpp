/*
 * Gives tests access to a RabbitMQ node that is already running: its address and accounts, control
 * commands, and Python scripts that talk to it. load() must succeed first, since it fills the one
 * state that the other functions read; until then its strings are empty and the port is 0. Control
 * commands go through the fixture script named in that state, while the Python side gets host,
 * port and login through environment variables. RabbitMqNode::python() runs a script to its end,
 * and PythonPeer keeps one running beside the test.
 */
#include "rabbitmqnode.h"

#include "testsupport.h"

#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTextStream>
#include <QtTest>

namespace TestSupport {

namespace {

// What load() read from the fixture's env file, plus the directory it lies in, which the fixture
// script takes as its second argument.
struct NodeState
{
    QString stateDir;
    QString script;
    QString host;
    quint16 port = 0;
    QString user;
    QString password;
    QString vhost;
    QString clientUser;
    QString clientPassword;
};

// One state for the whole process, made on first use. It has no lock, so load() must not run while
// another thread reads it.
NodeState &node()
{
    static NodeState state;
    return state;
}

// Runs the fixture script and reports success only for exit code 0. Any other code is logged with
// the arguments and the script's error output, so callers need not log it again.
bool fixture(const QStringList &arguments, QByteArray *out, int timeoutMs)
{
    QByteArray err;
    QByteArray localOut;
    const int code = runProgram(node().script, arguments, out ? out : &localOut, &err, timeoutMs);
    if (code != 0)
        qWarning().noquote() << "rabbitmq-fixture" << arguments.join(QLatin1Char(' ')) << "failed:" << code
                             << QString::fromLocal8Bit(err);
    return code == 0;
}

// Starts from the test's own environment, so that the interpreter still finds its paths and
// modules, and adds the node's values. Only the main account is passed on, not the client one.
QProcessEnvironment pythonEnvironment()
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("KELM_AMQP_HOST"), node().host);
    env.insert(QStringLiteral("KELM_AMQP_PORT"), QString::number(node().port));
    env.insert(QStringLiteral("KELM_AMQP_USER"), node().user);
    env.insert(QStringLiteral("KELM_AMQP_PASSWORD"), node().password);
    env.insert(QStringLiteral("KELM_AMQP_VHOST"), node().vhost);
    // Without this Python holds back output written to a pipe, and a test waiting for a line could
    // wait until the script ends.
    env.insert(QStringLiteral("PYTHONUNBUFFERED"), QStringLiteral("1"));
    return env;
}

} // namespace

// Reads the file into a local state and takes it over only when it is complete, so a failed load
// leaves an earlier one in force. The reason for a failure goes to why, which may be null.
bool RabbitMqNode::load(const QString &stateDir, QString *why)
{
    QFile file(stateDir + QStringLiteral("/env"));
    if (!file.open(QIODevice::ReadOnly)) {
        if (why)
            *why = QStringLiteral("no RabbitMQ node: %1 is missing (the rabbitmq_start test starts it)")
                       .arg(file.fileName());
        return false;
    }
    NodeState state;
    state.stateDir = stateDir;
    QTextStream in(&file);
    while (!in.atEnd()) {
        const QString line = in.readLine();
        // Only the first equals sign divides: KELM_AMQP_PASSWORD=a=b gives the value a=b. Lines
        // without one are skipped, as are unknown keys further down, and values are not trimmed.
        const int eq = line.indexOf(QLatin1Char('='));
        if (eq < 0)
            continue;
        const QString key = line.left(eq);
        const QString value = line.mid(eq + 1);
        if (key == QLatin1String("KELM_AMQP_HOST"))
            state.host = value;
        else if (key == QLatin1String("KELM_AMQP_PORT"))
            state.port = quint16(value.toUInt());
        else if (key == QLatin1String("KELM_AMQP_USER"))
            state.user = value;
        else if (key == QLatin1String("KELM_AMQP_PASSWORD"))
            state.password = value;
        else if (key == QLatin1String("KELM_AMQP_VHOST"))
            state.vhost = value;
        else if (key == QLatin1String("KELM_AMQP_CLIENT_USER"))
            state.clientUser = value;
        else if (key == QLatin1String("KELM_AMQP_CLIENT_PASSWORD"))
            state.clientPassword = value;
        else if (key == QLatin1String("KELM_AMQP_SCRIPT"))
            state.script = value;
    }
    // A port that is not a number has become 0 and is caught here. Missing accounts or a missing
    // virtual host are not reported.
    if (state.host.isEmpty() || !state.port || state.script.isEmpty()) {
        if (why)
            *why = QStringLiteral("incomplete RabbitMQ fixture state in %1").arg(file.fileName());
        return false;
    }
    node() = state;
    return true;
}

QString RabbitMqNode::host()
{
    return node().host;
}

quint16 RabbitMqNode::port()
{
    return node().port;
}

QString RabbitMqNode::user()
{
    return node().user;
}

QString RabbitMqNode::password()
{
    return node().password;
}

QString RabbitMqNode::clientUser()
{
    return node().clientUser;
}

QString RabbitMqNode::clientPassword()
{
    return node().clientPassword;
}

QString RabbitMqNode::fixtureScript()
{
    return node().script;
}

QString RabbitMqNode::virtualHost()
{
    return node().vhost;
}

// The virtual host is not part of the address; a caller that needs it takes it from virtualHost().
QString RabbitMqNode::url()
{
    return QStringLiteral("amqp://%1:%2@%3:%4/").arg(node().user, node().password, node().host).arg(node().port);
}

// Allows two minutes for a command; out may be null when the output is of no interest.
bool RabbitMqNode::ctl(const QStringList &arguments, QByteArray *out)
{
    return fixture(QStringList{QStringLiteral("ctl"), node().stateDir} + arguments, out, 120000);
}

bool RabbitMqNode::closeAllConnections()
{
    return ctl({QStringLiteral("close_all_connections"), QStringLiteral("test")});
}

bool RabbitMqNode::stopApp()
{
    return ctl({QStringLiteral("stop_app")});
}

bool RabbitMqNode::startApp()
{
    return ctl({QStringLiteral("start_app")});
}

bool RabbitMqNode::restart()
{
    // Allows three minutes, one more than ctl(), for the whole restart.
    return fixture({QStringLiteral("restart"), node().stateDir}, nullptr, 180000);
}

// The opening of a script, not a whole one: it imports what the scripts below use and leaves the
// connection settings in params. It needs the variables set by pythonEnvironment() and stops with
// a KeyError without them.
QString RabbitMqNode::pikaPrelude()
{
    return QStringLiteral(
        "import os, sys, json, pika\n"
        "params = pika.ConnectionParameters(host=os.environ['KELM_AMQP_HOST'],\n"
        "    port=int(os.environ['KELM_AMQP_PORT']), virtual_host=os.environ['KELM_AMQP_VHOST'],\n"
        "    credentials=pika.PlainCredentials(os.environ['KELM_AMQP_USER'], os.environ['KELM_AMQP_PASSWORD']))\n");
}

// Blocks without running the test's event loop. A script that needs the test to react while it
// runs belongs in a PythonPeer.
bool RabbitMqNode::python(const QString &script, const QStringList &arguments, QByteArray *out, int timeoutMs)
{
    QProcess process;
    process.setProcessEnvironment(pythonEnvironment());
    process.start(TestSupport::python(), QStringList{QStringLiteral("-c"), script} + arguments);
    // Also false when the interpreter could not be started, not only when the time ran out.
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished();
        qWarning().noquote() << "python did not finish:" << QString::fromLocal8Bit(process.readAllStandardError());
        return false;
    }
    const QByteArray err = process.readAllStandardError();
    // Handed over before the exit code is checked, so the caller has the output of a failed script
    // too.
    if (out)
        *out = process.readAllStandardOutput();
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        qWarning().noquote() << "python failed:" << process.exitCode() << QString::fromLocal8Bit(err);
        return false;
    }
    return true;
}

// Arguments: the exchange, the number of messages and, optionally, the idle seconds (30 if left
// out). It prints "ready" only once its queue is bound, because a fanout exchange discards what
// arrives with no queue bound: wait for that line before publishing. It then prints one JSON
// array, shorter than asked for if no message came during the idle time. A body of 4096 bytes or
// more, or one that is not UTF-8, is given as null; its size and first 64 bytes in hex are there
// in any case.
QString RabbitMqNode::consumerScript()
{
    return pikaPrelude() + QStringLiteral(
        "exchange, count = sys.argv[1], int(sys.argv[2])\n"
        "idle = float(sys.argv[3]) if len(sys.argv) > 3 else 30\n"
        "conn = pika.BlockingConnection(params)\n"
        "ch = conn.channel()\n"
        "ch.exchange_declare(exchange, 'fanout', durable=True)\n"
        "q = ch.queue_declare('', exclusive=True).method.queue\n"
        "ch.queue_bind(q, exchange)\n"
        "print('ready', flush=True)\n"
        "def plain(v):\n"
        "    if isinstance(v, bytes): return 'hex:' + v.hex()\n"
        "    if isinstance(v, dict): return {k: plain(x) for k, x in v.items()}\n"
        "    if isinstance(v, list): return [plain(x) for x in v]\n"
        "    if isinstance(v, (int, float, str, bool)) or v is None: return v\n"
        "    return str(v)\n"
        "out = []\n"
        "for method, props, body in ch.consume(q, auto_ack=True, inactivity_timeout=idle):\n"
        "    if method is None: break\n"
        "    try: text = body.decode('utf-8')\n"
        "    except UnicodeDecodeError: text = None\n"
        "    out.append({'body': text if len(body) < 4096 else None, 'size': len(body),\n"
        "        'body_hex': body[:64].hex(), 'content_type': props.content_type,\n"
        "        'content_encoding': props.content_encoding, 'expiration': props.expiration,\n"
        "        'headers': plain(props.headers)})\n"
        "    if len(out) == count: break\n"
        "print(json.dumps(out), flush=True)\n"
        "conn.close()\n");
}

// Arguments: the exchange, the routing key and a JSON array of messages. A message has either a
// body or a size: {"size": 5} sends "xxxxx". The exchange is not declared here, so it must exist.
// The user id defaults to the login, since RabbitMQ refuses a message whose user id is not that of
// its connection.
QString RabbitMqNode::publisherScript()
{
    return pikaPrelude() + QStringLiteral(
        "exchange, key, messages = sys.argv[1], sys.argv[2], json.loads(sys.argv[3])\n"
        "conn = pika.BlockingConnection(params)\n"
        "ch = conn.channel()\n"
        "for m in messages:\n"
        "    body = m['body'].encode('utf-8') if 'body' in m else b'x' * m['size']\n"
        "    props = pika.BasicProperties(content_type=m.get('content_type'), headers=m.get('headers'),\n"
        "        user_id=m.get('user_id', os.environ['KELM_AMQP_USER']))\n"
        "    ch.basic_publish(exchange, key, body, props)\n"
        "conn.close()\n");
}

PythonPeer::PythonPeer(const QString &script, const QStringList &arguments) : m_process(new QProcess)
{
    m_process->setProcessEnvironment(pythonEnvironment());
    // Connected before the start so that no output is missed. The output is collected only while
    // the test's event loop runs, as it does inside the two wait methods.
    QObject::connect(m_process, &QProcess::readyReadStandardOutput,
                     [this] { m_output += m_process->readAllStandardOutput(); });
    QObject::connect(m_process, &QProcess::readyReadStandardError,
                     [this] { m_errors += m_process->readAllStandardError(); });
    m_process->start(TestSupport::python(), QStringList{QStringLiteral("-c"), script} + arguments);
}

PythonPeer::~PythonPeer()
{
    // A script still running is killed and waited for, since a QProcess must not be destroyed
    // before its process has ended.
    if (m_process->state() != QProcess::NotRunning) {
        m_process->kill();
        m_process->waitForFinished();
    }
    delete m_process;
}

// Keeps the event loop running until the line has come, newline included.
bool PythonPeer::waitForLine(const QByteArray &line, int timeoutMs)
{
    const bool seen = QTest::qWaitFor(
        [&] {
            const int at = m_output.indexOf(line + '\n');
            if (at < 0)
                return false;
            // Drops the line and all before it, so the next wait looks only at what follows: after
            // a wait for "ready", the output "x\nready\n[1]" is cut by 2 + 5 + 1 = 8 characters to
            // "[1]".
            m_output.remove(0, at + line.size() + 1);
            return true;
        },
        timeoutMs);
    if (!seen)
        qWarning().noquote() << "python peer did not print" << line << ":" << QString::fromLocal8Bit(m_errors);
    return seen;
}

bool PythonPeer::waitForFinished(int timeoutMs)
{
    // The result is not needed, because the process state is checked again below.
    static_cast<void>(QTest::qWaitFor([&] { return m_process->state() == QProcess::NotRunning; }, timeoutMs));
    // Picks up what is left in the pipes, so that the output is complete and the warning shows all
    // errors.
    m_output += m_process->readAllStandardOutput();
    m_errors += m_process->readAllStandardError();
    const bool ok = m_process->state() == QProcess::NotRunning && m_process->exitStatus() == QProcess::NormalExit &&
                    m_process->exitCode() == 0;
    if (!ok)
        qWarning().noquote() << "python peer failed:" << QString::fromLocal8Bit(m_errors);
    return ok;
}

} // namespace TestSupport
