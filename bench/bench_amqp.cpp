// System messages per second through a real RabbitMQ node: our handler
// publishing and another handler receiving, beside pika publishing and
// consuming the same messages on the same node in the same run.
//
//   bench_amqp [COUNT]
//
// Uses the node of $KELM_AMQP_STATE when set (a rabbitmq-fixture.sh state
// folder); otherwise starts a private node with that script and stops it.
#include "services/messages/systemmessagehandler.h"
#include "services/messages/systemmessagehandlerinterface.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>

#include <cstdio>

namespace {

// Measures the message rate of two clients on one RabbitMQ node and prints their ratio. main takes
// the node's state folder from the environment or has the fixture script start a node, and
// readNode turns that folder's env file into the address and login that both measurements share.
// pika runs first, as a Python child process that prints its own rate; ours then runs inside this
// process, where Counter ends the event loop once the expected number of messages has arrived.
// Both report a rate in messages per second, or -1 for failure, and main turns a rate that is not
// positive into exit status 1.
struct Node
{
    QString host;
    quint16 port = 0;
    QString user;
    QString password;
};

// Reads KEY=value lines and ignores keys it does not know. The port doubles as the sign of
// success: a missing or non-numeric port leaves 0 and gives false, while the host, user and
// password are not checked.
bool readNode(const QString &stateDir, Node *node)
{
    QFile file(stateDir + QStringLiteral("/env"));
    if (!file.open(QIODevice::ReadOnly))
        return false;
    QTextStream in(&file);
    while (!in.atEnd()) {
        const QString line = in.readLine();
        // Takes everything after the first '=', so a value may contain that character itself:
        // "KELM_AMQP_USER=a=b" gives "a=b".
        const QString value = line.section(QLatin1Char('='), 1);
        if (line.startsWith(QLatin1String("KELM_AMQP_HOST=")))
            node->host = value;
        else if (line.startsWith(QLatin1String("KELM_AMQP_PORT=")))
            node->port = quint16(value.toUInt());
        else if (line.startsWith(QLatin1String("KELM_AMQP_USER=")))
            node->user = value;
        else if (line.startsWith(QLatin1String("KELM_AMQP_PASSWORD=")))
            node->password = value;
    }
    return node->port != 0;
}

class Counter : public SystemMessageHandlerInterface
{
public:
    bool handleMessage(const QString &, const QVariant &) override
    {
        // The equality holds once per count-up, so exit() is not called again for later messages.
        // The counter must go back to 0 before a measured round, or the warm-up message would
        // count towards the target.
        if (++count == target)
            QCoreApplication::exit(0);
        return true;
    }
    using SystemMessageHandlerInterface::handleMessage;
    int count = 0;
    int target = 0;
};

// Keeps the event loop turning while it polls, because the handlers' state changes arrive as
// events of this thread. The condition is tested before the clock, so one that already holds
// succeeds whatever the timeout.
bool wait(const std::function<bool()> &done, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }
    return true;
}

double ours(const Node &node, int count)
{
    SystemMessageHandler sender(QStringLiteral("kelm_bench_messages"));
    SystemMessageHandler receiver(QStringLiteral("kelm_bench_messages"));
    Counter counter;
    counter.target = count;
    receiver.registerHandler(&counter);
    for (SystemMessageHandler *handler : {&sender, &receiver}) {
        handler->setCredentials(Util::Credentials(node.user, node.password));
        handler->setProviders({node.host}, node.port);
    }
    // Both handlers must be subscribed before anything is sent: a message published earlier could
    // miss the receiver, and the count would then stay short of its target.
    if (!wait([&] { return sender.isSubscribed() && receiver.isSubscribed(); }, 30000))
        return -1;
    // The publishing connection is made by the first message.
    sender.sendMessage(SystemMessage(QStringLiteral("bench:warmup"), 0));
    if (!wait([&] { return counter.count == 1; }, 30000))
        return -1;
    // Takes the warm-up message out of the count, so that the loop ends after exactly the timed
    // messages.
    counter.count = 0;

    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < count; ++i) {
        sender.sendMessage(SystemMessage(QStringLiteral("capture:logging:added"),
                                         QVariantMap{{QStringLiteral("capture_id"), 17},
                                                     {QStringLiteral("log_entry_id"), i}}));
    }
    // Bounds the wait for lost messages: exit code 1 makes exec() return non-zero and the result
    // -1. The two minutes begin after the last send.
    QTimer::singleShot(120000, [] { QCoreApplication::exit(1); });
    if (QCoreApplication::exec() != 0)
        return -1;
    // 20000 messages in 2500 ms give 8000 msg/s. The lower bound of 1 ms avoids a division by
    // zero.
    return count * 1000.0 / qMax<qint64>(clock.elapsed(), 1);
}

double pika(const Node &node, int count)
{
    // The queue is declared and bound before the clock starts, because a fanout exchange drops
    // what it receives while no queue is bound. The script publishes the whole count before it
    // consumes, and messages expire after 60 s, so a slow run can come up short and print -1.
    const QString script = QStringLiteral(
        "import sys, json, time, pika\n"
        "host, port, user, password, count = sys.argv[1], int(sys.argv[2]), sys.argv[3], sys.argv[4], int(sys.argv[5])\n"
        "params = pika.ConnectionParameters(host=host, port=port, credentials=pika.PlainCredentials(user, password))\n"
        "pub = pika.BlockingConnection(params).channel()\n"
        "sub_conn = pika.BlockingConnection(params)\n"
        "sub = sub_conn.channel()\n"
        "sub.exchange_declare('kelm_bench_pika', 'fanout', durable=True)\n"
        "q = sub.queue_declare('', exclusive=True, arguments={'x-message-ttl': 60000}).method.queue\n"
        "sub.queue_bind(q, 'kelm_bench_pika')\n"
        "props = pika.BasicProperties(content_type='application/json', expiration='60000')\n"
        "start = time.monotonic()\n"
        "for i in range(count):\n"
        "    body = json.dumps({'key': 'capture:logging:added', 'origin': 'pika',\n"
        "        'value': {'capture_id': 17, 'log_entry_id': i}}, separators=(',', ':'), sort_keys=True)\n"
        "    pub.basic_publish('kelm_bench_pika', '', body.encode(), props)\n"
        "got = 0\n"
        "for method, p, body in sub.consume(q, auto_ack=True, inactivity_timeout=60):\n"
        "    if method is None: break\n"
        "    json.loads(body)\n"
        "    got += 1\n"
        "    if got == count: break\n"
        "elapsed = time.monotonic() - start\n"
        "print(count / elapsed if got == count else -1)\n");
    QProcess process;
    process.start(QStringLiteral("/usr/bin/python3"),
                  {QStringLiteral("-c"), script, node.host, QString::number(node.port), node.user, node.password,
                   QString::number(count)});
    // A script that received too few messages still exits with 0; its printed -1 then becomes the
    // return value below.
    if (!process.waitForFinished(300000) || process.exitCode() != 0) {
        std::fprintf(stderr, "pika failed: %s\n", process.readAllStandardError().constData());
        return -1;
    }
    return process.readAllStandardOutput().trimmed().toDouble();
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // An argument that is not a number converts to 0 and is raised to 1.
    const int count = argc > 1 ? qMax(1, QString::fromLocal8Bit(argv[1]).toInt()) : 20000;
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &, const QString &text) {
        if (type >= QtWarningMsg)
            std::fprintf(stderr, "%s\n", qPrintable(text));
    });

    const QString script = QStringLiteral(KELM_SOURCE_DIR "/tests/support/rabbitmq-fixture.sh");
    QString state = qEnvironmentVariable("KELM_AMQP_STATE");
    QTemporaryDir own;
    const bool startOwn = state.isEmpty();
    if (startOwn) {
        state = own.path();
        std::printf("starting a private RabbitMQ node...\n");
        // Without the flush the line could sit in the buffer of a piped stdout while the node
        // starts.
        std::fflush(stdout);
        if (QProcess::execute(script, {QStringLiteral("start"), state}) != 0)
            return 1;
    }
    Node node;
    int status = 0;
    if (!readNode(state, &node)) {
        std::fprintf(stderr, "no node state in %s\n", qPrintable(state));
        status = 1;
    } else {
        const double pikaRate = pika(node, count);
        const double ourRate = ours(node, count);
        std::printf("system messages: %d, published and received through RabbitMQ\n", count);
        std::printf("  our client (SystemMessageHandler): %10.0f msg/s\n", ourRate);
        std::printf("  pika (BlockingConnection):         %10.0f msg/s\n", pikaRate);
        // Failures are -1, so the ratio is formed just from two real rates.
        if (ourRate > 0 && pikaRate > 0)
            std::printf("  ratio ours / pika:                 %10.2f\n", ourRate / pikaRate);
        else
            status = 1;
    }
    // Reached whether or not the node's state could be read, so a node started above is stopped in
    // both cases; one given through the environment is left running.
    if (startOwn)
        QProcess::execute(script, {QStringLiteral("stop"), state});
    return status;
}
