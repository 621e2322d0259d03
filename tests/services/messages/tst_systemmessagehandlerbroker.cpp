// The system-message handler end to end through a real RabbitMQ node: two
// clients talking, pika as a third, messages that wait for a broker, a closed
// broker beside an open one, a broker that blocks publishing, and recovery
// after a node restart.
#include "amqp/qamqpclient.h"
#include "services/messages/amqppublish.h"
#include "services/messages/amqpservicemonitor.h"
#include "services/messages/systemmessagehandler.h"
#include "services/messages/systemmessagehandlerinterface.h"
#include "services/servicekind.h"
#include "services/servicemonitor.h"
#include "support/broadcastsender.h"
#include "support/messagelog.h"
#include "support/rabbitmqnode.h"
#include "support/rabbitmqservices.h"
#include "support/tcpproxy.h"
#include "util/settings.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpServer>
#include <QtTest>

using TestSupport::PythonPeer;
using TestSupport::RabbitMqNode;

namespace {

// Every test here except whyNotSubscribedIsTold uses this one exchange on the shared node. A test
// that needs an exchange of another type has to name its own, because AMQP refuses to declare an
// existing exchange with a different type.
const QString exchangeName = QStringLiteral("kelm_system_messages");

// Records what a handler delivers. Nothing is filtered or merged, so a duplicate or an echo of the
// client's own message shows up as an extra entry.
class Receiver : public SystemMessageHandlerInterface
{
public:
    bool handleMessage(const QString &flags, const QVariant &value) override
    {
        keys.append(flags);
        values.append(value);
        return true;
    }
    using SystemMessageHandlerInterface::handleMessage;

    // Filled in step with values: the entry at index i in both lists belongs to the same message.
    QStringList keys;
    QVariantList values;
};

// A handler of the test exchange on the node, with short intervals.
struct Client
{
    // Registers the receiver before any host is given, so no message can arrive while nobody is
    // listening. A test that wants an unconnected handler simply leaves out connectTo.
    Client()
    {
        handler.setTiming({20, 2000, 100});
        handler.setCredentials(Util::Credentials(RabbitMqNode::user(), RabbitMqNode::password()));
        handler.registerHandler(&receiver);
    }
    void connectTo(const QStringList &hosts) { handler.setProviders(hosts, RabbitMqNode::port()); }

    SystemMessageHandler handler{exchangeName};
    Receiver receiver;
};

// Builds the argument for the publisher script: a JSON list with a single message. The body is
// itself JSON, so it sits in the outer document as an escaped string. The callers pass an origin
// that is not the handler's own, since a handler drops what it recognises as its own echo.
QString pikaMessage(const QString &key, const QString &origin)
{
    const QByteArray body = SystemMessage(key, QVariantMap{{QStringLiteral("id"), 1}}, origin).toJSON();
    const QJsonArray list{QJsonObject{{QStringLiteral("body"), QString::fromUtf8(body)},
                                      {QStringLiteral("content_type"), QStringLiteral("application/json")}}};
    return QString::fromUtf8(QJsonDocument(list).toJson(QJsonDocument::Compact));
}

// Turns the consumer script's output into message keys in order of arrival. Each element adds one
// entry, even if it has no body, so the length of the result equals the number of messages
// received.
QStringList keysOf(const QJsonArray &messages)
{
    QStringList keys;
    for (const QJsonValue &m : messages)
        keys.append(SystemMessage::fromJSON(m.toObject().value(QStringLiteral("body")).toString().toUtf8()).key);
    return keys;
}

} // namespace

class TstSystemMessageHandlerBroker : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void clientsHearEachOtherButNotThemselves();
    void messagesWaitForTheFirstBroker();
    void closedBrokerBlocksNoOtherAndGetsEachMessageOnce();
    void recoversAfterNodeRestart();
    void discoveredBrokerIsUsed();
    void blockingBrokerKeepsMessagesInTheBacklog();
    void whyNotSubscribedIsTold_data();
    void whyNotSubscribedIsTold();
    void refusedDeclarationsAreToldAndRecover();
};

// When a check fails in initTestCase, Qt Test runs none of the test functions, so an unusable node
// is reported once, with the reason in why.
void TstSystemMessageHandlerBroker::initTestCase()
{
    QString why;
    QVERIFY2(RabbitMqNode::load(QStringLiteral(KELM_RABBITMQ_STATE), &why), qPrintable(why));
    TestSupport::trustNodeServices();
}

void TstSystemMessageHandlerBroker::clientsHearEachOtherButNotThemselves()
{
    TestSupport::MessageLog log;
    Client a;
    Client b;
    a.connectTo({RabbitMqNode::host()});
    b.connectTo({RabbitMqNode::host()});
    // Both subscriptions must stand before anything is sent. An exchange stores nothing: a message
    // published before the other client's queue is bound is lost to that client.
    QTRY_VERIFY_WITH_TIMEOUT(a.handler.isSubscribed() && b.handler.isSubscribed(), 10000);

    a.handler.sendMessage(SystemMessage(QStringLiteral("capture:logging:added"),
                                        QVariantMap{{QStringLiteral("capture_id"), 3}}));
    b.handler.post(SystemMessage(QStringLiteral("asset:deleted"), QVariantMap{{QStringLiteral("asset_id"), 9}}));
    // The whole list is compared, not just searched. If b also heard its own asset:deleted first,
    // the list would never equal this one.
    QTRY_COMPARE_WITH_TIMEOUT(b.receiver.keys, QStringList{QStringLiteral("capture:logging:added")}, 10000);
    QTRY_COMPARE_WITH_TIMEOUT(a.receiver.keys, QStringList{QStringLiteral("asset:deleted")}, 10000);
    QCOMPARE(b.receiver.values.at(0).toMap().value(QStringLiteral("capture_id")).toInt(), 3);

    // Another client's program, not ours.
    QVERIFY(RabbitMqNode::python(RabbitMqNode::publisherScript(),
                                 {exchangeName, QString(), pikaMessage(QStringLiteral("template:changed"),
                                                                       QStringLiteral("pika"))}));
    // The origin pika belongs to neither client, so both hear it: one message from the other
    // client plus this one makes two.
    QTRY_COMPARE_WITH_TIMEOUT(a.receiver.keys.size(), 2, 10000);
    QTRY_COMPARE_WITH_TIMEOUT(b.receiver.keys.size(), 2, 10000);
    QCOMPARE(a.receiver.keys.last(), QStringLiteral("template:changed"));
}

void TstSystemMessageHandlerBroker::messagesWaitForTheFirstBroker()
{
    // The consumer has to be ready before the handler gets a host, otherwise the waiting messages
    // could go out before its queue exists.
    PythonPeer peer(RabbitMqNode::consumerScript(), {exchangeName, QStringLiteral("3")});
    QVERIFY(peer.waitForLine("ready"));
    TestSupport::MessageLog log;
    Client c;
    c.handler.post(SystemMessage(QStringLiteral("m1"), 1));
    c.handler.sendMessage(SystemMessage(QStringLiteral("m2"), 2));
    c.handler.post(SystemMessage(QStringLiteral("m3"), 3));
    // A direct call runs the tick at once, without the event loop. The count below therefore shows
    // that three ticks without a broker neither lose nor hand on a message.
    for (int i = 0; i < 3; ++i) // ticks with no broker known
        QMetaObject::invokeMethod(&c.handler, "onTimeout", Qt::DirectConnection);
    QCOMPARE(c.handler.queuedCount(), 3);
    c.connectTo({RabbitMqNode::host()});
    QVERIFY(peer.waitForFinished());
    QStringList keys = keysOf(QJsonDocument::fromJson(peer.output()).array());
    // Sorted because this test asks only that all three arrive, not in which order.
    keys.sort();
    QCOMPARE(keys, (QStringList{QStringLiteral("m1"), QStringLiteral("m2"), QStringLiteral("m3")}));
}

void TstSystemMessageHandlerBroker::closedBrokerBlocksNoOtherAndGetsEachMessageOnce()
{
    // Two broker hosts on the same port: the node on 127.0.0.1, and 127.0.0.2,
    // where nothing listens until a relay to the node opens there.
    PythonPeer peer(RabbitMqNode::consumerScript(), {exchangeName, QStringLiteral("100"), QStringLiteral("3")});
    QVERIFY(peer.waitForLine("ready"));
    TestSupport::MessageLog log;
    Client c;
    c.connectTo({QStringLiteral("127.0.0.1"), QStringLiteral("127.0.0.2")});
    // One open broker is enough to count as subscribed; the closed address does not hold this
    // back.
    QTRY_VERIFY_WITH_TIMEOUT(c.handler.isSubscribed(), 10000);
    for (int i = 0; i < 3; ++i)
        c.handler.post(SystemMessage(QStringLiteral("k%1").arg(i), i));
    // Pending messages are counted per host. The closed address keeps all three while the open one
    // drains to zero, so neither waits for the other.
    QTRY_COMPARE_WITH_TIMEOUT(c.handler.pendingCount(QStringLiteral("127.0.0.2")), 3, 10000);
    QTRY_COMPARE_WITH_TIMEOUT(c.handler.pendingCount(QStringLiteral("127.0.0.1")), 0, 10000);

    TestSupport::TcpProxy second;
    // The relay listens on the node's own port number, because setProviders takes one port for all
    // hosts.
    QVERIFY(second.listen(QHostAddress(QStringLiteral("127.0.0.2")), RabbitMqNode::port(),
                          QHostAddress(RabbitMqNode::host()), RabbitMqNode::port()));
    QTRY_COMPARE_WITH_TIMEOUT(c.handler.pendingCount(QStringLiteral("127.0.0.2")), 0, 20000);
    // Posted with both ways open, while k0 to k2 had to wait for the second. Four keys over two
    // ways make the eight entries compared below.
    c.handler.post(SystemMessage(QStringLiteral("k3"), 3));

    // Each broker got each message once: the node, reached both ways, twice.
    QVERIFY(peer.waitForFinished(60000));
    QStringList keys = keysOf(QJsonDocument::fromJson(peer.output()).array());
    keys.sort();
    QCOMPARE(keys, (QStringList{QStringLiteral("k0"), QStringLiteral("k0"), QStringLiteral("k1"), QStringLiteral("k1"),
                                QStringLiteral("k2"), QStringLiteral("k2"), QStringLiteral("k3"), QStringLiteral("k3")}));
    QCOMPARE(c.receiver.keys.size(), 0); // all of it our own echo
}

void TstSystemMessageHandlerBroker::recoversAfterNodeRestart()
{
    TestSupport::MessageLog log;
    Client c;
    c.connectTo({RabbitMqNode::host()});
    QTRY_VERIFY_WITH_TIMEOUT(c.handler.isSubscribed(), 10000);
    QVERIFY(RabbitMqNode::restart());
    // The loss has to be seen first. Without this wait, the next line could pass on the old
    // subscription before the handler notices the restart.
    QTRY_VERIFY_WITH_TIMEOUT(!c.handler.isSubscribed(), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(c.handler.isSubscribed(), 30000);

    // Receiving and sending are tested apart after the restart: pika's message shows that the
    // handler's queue is bound again, the consumer further down that its publisher works again.
    QVERIFY(RabbitMqNode::python(RabbitMqNode::publisherScript(),
                                 {exchangeName, QString(), pikaMessage(QStringLiteral("after:restart"),
                                                                       QStringLiteral("pika"))}));
    QTRY_COMPARE_WITH_TIMEOUT(c.receiver.keys, QStringList{QStringLiteral("after:restart")}, 10000);

    // Started after pika's message, so its queue never saw that one, and the single message it
    // collects has to be the handler's.
    PythonPeer peer(RabbitMqNode::consumerScript(), {exchangeName, QStringLiteral("1")});
    QVERIFY(peer.waitForLine("ready"));
    c.handler.sendMessage(SystemMessage(QStringLiteral("ours:after:restart"), 1));
    QVERIFY(peer.waitForFinished());
    QCOMPARE(keysOf(QJsonDocument::fromJson(peer.output()).array()), QStringList{QStringLiteral("ours:after:restart")});
}

void TstSystemMessageHandlerBroker::discoveredBrokerIsUsed()
{
    // Discovery over UDP broadcasts on a port of the test's own, with the
    // broker configured by address, as the admin connection does.
    qunsetenv("CONSUL_HTTP_ADDR");
    // The variable and the port are both settled before the monitor is built, so it cannot start
    // out with values from the environment or another port.
    Settings::instance()->setValue(Settings::Key("broadcast-port"), TestSupport::BroadcastSender::freePort(),
                                   Settings::SessionStore);
    TestSupport::MessageLog log;
    ServiceMonitor monitor;
    Client c;
    // Gives the port but no hosts. The address can then only come from the monitor.
    c.handler.setProviders({}, RabbitMqNode::port());
    monitor.setStaticHost(ServiceKind::AMQP, QHostAddress(RabbitMqNode::host()));
    // Declared last, so it is destroyed first, while the monitor and the handler it points to
    // still exist. The static host is already known here, and the next line checks without running
    // the event loop, so the constructor itself must pass existing hosts on.
    AMQPServiceMonitor amqp(&monitor, &c.handler);
    QCOMPARE(c.handler.providers(), QStringList{RabbitMqNode::host()});
    QTRY_VERIFY_WITH_TIMEOUT(c.handler.isSubscribed(), 10000);
    QVERIFY(RabbitMqNode::python(RabbitMqNode::publisherScript(),
                                 {exchangeName, QString(), pikaMessage(QStringLiteral("user:updated:permissions"),
                                                                       QStringLiteral("pika"))}));
    QTRY_COMPARE_WITH_TIMEOUT(c.receiver.keys, QStringList{QStringLiteral("user:updated:permissions")}, 10000);
}

void TstSystemMessageHandlerBroker::blockingBrokerKeepsMessagesInTheBacklog()
{
    // A memory alarm (a high watermark of 0 sets it at once): the node stops
    // reading every connection that publishes until the alarm clears. What is
    // posted meanwhile must wait in the bounded backlog, not in the socket as
    // if sent.
    struct Alarm
    {
        // The alarm affects the whole node, not only this test. A failing QVERIFY returns from the
        // function at once, and the destructor then still lifts the alarm for the tests that
        // follow. In a passing run clear() is called twice, which only sets the same value again.
        Alarm() : set(RabbitMqNode::ctl({QStringLiteral("set_vm_memory_high_watermark"), QStringLiteral("0")})) {}
        ~Alarm() { clear(); }
        bool clear() { return RabbitMqNode::ctl({QStringLiteral("set_vm_memory_high_watermark"), QStringLiteral("0.4")}); }
        bool set;
    };

    // 102 is one small message before the alarm, the 100 big ones that are kept, and one small
    // message after it.
    PythonPeer peer(RabbitMqNode::consumerScript(), {exchangeName, QStringLiteral("102"), QStringLiteral("60")});
    QVERIFY(peer.waitForLine("ready"));
    TestSupport::MessageLog log;
    Client c;
    const QString host = RabbitMqNode::host();
    c.connectTo({host});
    QTRY_VERIFY_WITH_TIMEOUT(c.handler.isSubscribed(), 10000);
    c.handler.post(SystemMessage(QStringLiteral("before:alarm"), 0));
    // Once both counts are zero the first message has left, so the publisher and its connection
    // exist for the lookups below.
    QTRY_VERIFY_WITH_TIMEOUT(c.handler.queuedCount() == 0 && c.handler.pendingCount(host) == 0, 10000);
    auto *publisher = c.handler.findChild<Kelm::AMQP::Publish *>();
    QVERIFY(publisher);
    auto *connection = publisher->findChild<QAmqpClient *>();
    QVERIFY(connection);

    Alarm alarm;
    QVERIFY(alarm.set);
    // 150 payloads of 102400 characters make about 15 MB, and the 100 kept about 10 MB. Small
    // messages could vanish into the socket buffers and look sent although the broker reads
    // nothing.
    const QString payload(100 * 1024, QLatin1Char('p'));
    // The loop never returns to the event loop, so the backlog overflows by 50: big:0 to big:49
    // go, big:50 to big:149 stay.
    for (int i = 0; i < 150; ++i) // the newest 100 are kept
        c.handler.post(SystemMessage(QStringLiteral("big:%1").arg(i), payload));
    QTRY_VERIFY2_WITH_TIMEOUT(c.handler.pendingCount(host) > 0, "every message left the backlog for a blocked broker",
                              20000);
    // The node says so (the client announces that it understands), and the
    // handler reports it.
    QTRY_VERIFY_WITH_TIMEOUT(connection->isBlocked(), 20000);
    QVERIFY(log.contains(QtWarningMsg, QStringLiteral("QAmqpClient: the broker at")));
    QVERIFY(log.contains(QtWarningMsg, QStringLiteral("SystemMessageHandler: broker 127.0.0.1 blocks publishing")));
    QVERIFY(c.handler.pendingCount(host) > 0);
    // The message that crosses the limit may overrun it. Two payloads, 204800 characters, leave
    // room for that, yet stay far below the 10 MB that would pile up if everything were written.
    QVERIFY(connection->bytesToWrite() <= Kelm::AMQP::Publish::maxBytesWaiting + 2 * payload.size());
    // Blocked is not broken: the connection is kept, its waiting bytes with it.
    QVERIFY(!log.contains(QtWarningMsg, QStringLiteral("too many failed attempts")));

    QVERIFY(alarm.clear());
    QTRY_COMPARE_WITH_TIMEOUT(c.handler.pendingCount(host), 0, 60000);
    QTRY_VERIFY_WITH_TIMEOUT(!connection->isBlocked(), 20000);
    // Posted only after the backlog is empty, so it has to be the last message the consumer gets.
    c.handler.post(SystemMessage(QStringLiteral("after:alarm"), 1));
    QVERIFY(peer.waitForFinished(120000));

    // Each kept message arrived once, in order, between the two small ones.
    const QJsonArray received = QJsonDocument::fromJson(peer.output()).array();
    QCOMPARE(received.size(), 102);
    QCOMPARE(keysOf(QJsonArray{received.first()}), QStringList{QStringLiteral("before:alarm")});
    QCOMPARE(keysOf(QJsonArray{received.last()}), QStringList{QStringLiteral("after:alarm")});
    // Indexes 0 and 101 are the small messages. The JSON around a payload makes each big body
    // longer than its 102400 characters, so a truncated one would fail here.
    for (int i = 1; i <= 100; ++i)
        QVERIFY(received.at(i).toObject().value(QStringLiteral("size")).toInt() > payload.size());
}

// The numeric value is part of the exchange name in the test below, so each row works on an
// exchange of its own.
enum class Refusal { Login, Exchange, Unreachable };
Q_DECLARE_METATYPE(Refusal)

void TstSystemMessageHandlerBroker::whyNotSubscribedIsTold_data()
{
    QTest::addColumn<Refusal>("refusal");
    // The text expected from the broker. An empty one marks the row where no broker answers, and
    // the test branches on that.
    QTest::addColumn<QString>("told");
    QTest::newRow("login refused") << Refusal::Login << "ACCESS_REFUSED";
    QTest::newRow("exchange of another type") << Refusal::Exchange << "PRECONDITION_FAILED";
    QTest::newRow("nobody at the port") << Refusal::Unreachable << "";
}

// A broker that is there and closes the subscription says why, in its own
// words less the password; one that cannot be reached says nothing, so that
// the two are told apart.
void TstSystemMessageHandlerBroker::whyNotSubscribedIsTold()
{
    QFETCH(Refusal, refusal);
    QFETCH(QString, told);
    // Created before the handler, so the search for the password at the end covers every message
    // from the first attempt on.
    TestSupport::MessageLog log;
    const QString exchange = QStringLiteral("kelm_refusing_%1").arg(int(refusal));
    const QString wrongPassword = QStringLiteral("not-%1").arg(RabbitMqNode::password());
    if (refusal == Refusal::Exchange) {
        // Declares the exchange as direct beforehand. The handler's own declaration then disagrees
        // on the type, and the broker closes the channel with PRECONDITION_FAILED.
        QVERIFY(RabbitMqNode::python(RabbitMqNode::pikaPrelude() +
                                         QStringLiteral("conn = pika.BlockingConnection(params)\n"
                                                        "conn.channel().exchange_declare(sys.argv[1], 'direct')\n"
                                                        "conn.close()\n"),
                                     {exchange}));
    }
    SystemMessageHandler handler(exchange);
    handler.setTiming({20, 2000, 100});
    handler.setCredentials(Util::Credentials(RabbitMqNode::user(),
                                             refusal == Refusal::Login ? wrongPassword : RabbitMqNode::password()));
    quint16 port = RabbitMqNode::port();
    if (refusal == Refusal::Unreachable) {
        // Listening without a port number lets the system choose a free one. The server is gone at
        // the end of this block, so nobody answers there when the handler tries.
        QTcpServer closed;
        QVERIFY(closed.listen(QHostAddress::LocalHost));
        port = closed.serverPort();
    }
    // Comes last, since the handler has an address to try from here on and needs the credentials
    // by then.
    handler.setProviders({RabbitMqNode::host()}, port);
    if (told.isEmpty()) {
        const QString failed = QStringLiteral("QAmqpClient: connection to %1:%2 failed").arg(RabbitMqNode::host()).arg(port);
        // Waits for proof that an attempt was made and failed. Before that, an empty close text
        // would say nothing.
        QTRY_VERIFY_WITH_TIMEOUT(log.contains(failed), 10000);
        QCOMPARE(handler.brokerCloseText(), QString());
    } else {
        QTRY_VERIFY2_WITH_TIMEOUT(handler.brokerCloseText().contains(told), qPrintable(handler.brokerCloseText()),
                                  10000);
    }
    QVERIFY(!handler.isSubscribed());
    // A refused login never gets as far as a declaration, so only the exchange row counts as the
    // broker refusing.
    QCOMPARE(handler.brokerRefuses(), refusal == Refusal::Exchange);
    QVERIFY2(!handler.brokerCloseText().contains(wrongPassword), qPrintable(handler.brokerCloseText()));
    const QString logged = log.texts().join(QLatin1Char('\n'));
    QVERIFY2(!logged.contains(wrongPassword), qPrintable(logged));
}

// A broker that takes the login and refuses the declarations (a user without
// the right to configure) is told apart from a closed connection, in the same
// words at each attempt, and the subscription comes once the right is given.
void TstSystemMessageHandlerBroker::refusedDeclarationsAreToldAndRecover()
{
    const QString user = QStringLiteral("kelm-refused");
    const QString password = QStringLiteral("refused-password");
    // RabbitMQ takes three patterns, for configure, write and read. Only the first varies here, so
    // a refusal can only come from the right to declare.
    const auto permit = [&](const QString &configure) {
        return RabbitMqNode::ctl({QStringLiteral("set_permissions"), QStringLiteral("-p"), RabbitMqNode::virtualHost(),
                                  user, configure, QStringLiteral(".*"), QStringLiteral(".*")});
    };
    // The result is ignored: this removes a user left by a run that stopped early, and fails when
    // there is none. Without it, add_user would fail on the existing name.
    RabbitMqNode::ctl({QStringLiteral("delete_user"), user});
    QVERIFY(RabbitMqNode::ctl({QStringLiteral("add_user"), user, password}));
    // This pattern matches only the empty name, so nothing can be declared. The entry is still
    // needed, because a user with no permissions on the virtual host could not open a connection
    // to it at all.
    QVERIFY(permit(QStringLiteral("^$")));
    TestSupport::MessageLog log;
    SystemMessageHandler handler(exchangeName);
    handler.setTiming({20, 2000, 100});
    handler.setCredentials(Util::Credentials(user, password));
    handler.setProviders({RabbitMqNode::host()}, RabbitMqNode::port());
    QTRY_VERIFY_WITH_TIMEOUT(handler.brokerRefuses(), 10000);
    const QString told = handler.brokerCloseText();
    QVERIFY2(told.contains(QStringLiteral("ACCESS_REFUSED")), qPrintable(told));
    // Another attempt, with a new queue of the broker's naming, says the same.
    const int refusals = log.warnings().filter(QStringLiteral("ACCESS_REFUSED")).size();
    // Two warnings beyond those counted so far mean that the state checked next comes from later
    // attempts. A close text that named the broker's queue would differ from told.
    QTRY_VERIFY_WITH_TIMEOUT(log.warnings().filter(QStringLiteral("ACCESS_REFUSED")).size() >= refusals + 2, 10000);
    QVERIFY(handler.brokerRefuses());
    QCOMPARE(handler.brokerCloseText(), told);
    // The handler is not touched after this, so the subscription has to come from its own retries.
    QVERIFY(permit(QStringLiteral(".*")));
    QTRY_VERIFY_WITH_TIMEOUT(handler.isSubscribed(), 20000);
    QVERIFY(!handler.brokerRefuses());
    RabbitMqNode::ctl({QStringLiteral("delete_user"), user});
}

QTEST_GUILESS_MAIN(TstSystemMessageHandlerBroker)
#include "tst_systemmessagehandlerbroker.moc"
