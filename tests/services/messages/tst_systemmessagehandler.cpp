// The system-message handler without a broker: receivers, echo, decoding,
// broker settings, and the waiting of messages while no broker takes them.
#include "services/messages/systemmessagehandler.h"
#include "services/messages/systemmessagehandlerinterface.h"
#include "support/messagelog.h"
#include "util/settings.h"

#include <QSignalSpy>
#include <QTcpServer>
#include <QtTest>

#include <functional>

namespace {

// A receiver that records what it is given. Entry i of keys belongs to entry i of values, since
// both grow together in handleMessage(). The hook runs after the recording, so it may change the
// handler's registrations while a message is still being handed round.
class Receiver : public SystemMessageHandlerInterface
{
public:
    bool handleMessage(const QString &flags, const QVariant &value) override
    {
        keys.append(flags);
        values.append(value);
        // Calling an empty std::function throws, and most receivers here set no hook.
        if (onMessage)
            onMessage();
        return acts;
    }
    using SystemMessageHandlerInterface::handleMessage;

    QStringList keys;
    QVariantList values;
    // The answer given to the handler. A receiver that answers false does not keep the message
    // from the next one, as receiversInOrderOncePerMessage() checks.
    bool acts = true;
    std::function<void()> onMessage;
};

// As the subscription hands a message over, published by the services' default account.
void deliver(SystemMessageHandler &handler, const QByteArray &json, const QString &sender = QStringLiteral("kelm"))
{
    // The slot is called by name, and the direct connection runs it before this returns, so a
    // small message can be checked on the next line. Name and argument types are matched at run
    // time: after a rename this still compiles, but nothing is delivered.
    QMetaObject::invokeMethod(&handler, "onNewAMQPMessage", Qt::DirectConnection, Q_ARG(QByteArray, json),
                              Q_ARG(QString, sender));
}

// A port on which nothing listens.
quint16 closedPort()
{
    // The system picks a free port for listen(). The server's destructor closes it on return,
    // after the number has been read, so a connection to it is refused.
    QTcpServer server;
    server.listen(QHostAddress::LocalHost);
    return server.serverPort();
}

} // namespace

// Tests of the handler's two directions: messages coming in through deliver(), and messages going
// out through post() and the onTimeout() tick. Ticks are called by name, so no test has to wait
// for a timer. Most slots build their own handler, while the settings are shared by the process
// and must be put back by the slots that change them.
class TstSystemMessageHandler : public QObject
{
    Q_OBJECT

private slots:
    void instancePerExchange();
    void receiversInOrderOncePerMessage();
    void receiverMayUnregisterOthers();
    void ownEchoIsDropped();
    void largeMessagesAreReadAsideInOrder();
    void oversizedMessageIsDropped();
    void badMessagesReachNobody_data();
    void badMessagesReachNobody();
    void postIgnoresInvalidMessages();
    void messagesWaitUntilABrokerIsKnown();
    void waitingIsBounded();
    void closedBrokerKeepsItsMessages();
    void providers();
    void brokerPortOfTheSite_data();
    void brokerPortOfTheSite();
    void credentials();
    void timeToLiveSetting_data();
    void timeToLiveSetting();
};

void TstSystemMessageHandler::instancePerExchange()
{
    SystemMessageHandler *a = SystemMessageHandler::instance(QStringLiteral("one"));
    QCOMPARE(SystemMessageHandler::instance(QStringLiteral("one")), a);
    QVERIFY(SystemMessageHandler::instance(QStringLiteral("two")) != a);
    QCOMPARE(SystemMessageHandler::systemMessages(), SystemMessageHandler::instance(QStringLiteral("kelm_system_messages")));
    QCOMPARE(a->origin().size(), 36);
    // A handler drops messages that carry its own origin, so handlers sharing one would take each
    // other's messages for echoes.
    QVERIFY(a->origin() != SystemMessageHandler::instance(QStringLiteral("two"))->origin());
}

void TstSystemMessageHandler::receiversInOrderOncePerMessage()
{
    SystemMessageHandler handler(QStringLiteral("x"));
    QStringList order;
    Receiver first;
    Receiver second;
    // The first receiver declines, yet the second must still be called.
    first.acts = false;
    first.onMessage = [&] { order.append(QStringLiteral("first")); };
    second.onMessage = [&] { order.append(QStringLiteral("second")); };
    handler.registerHandler(&first);
    handler.registerHandler(&second);
    // Registering again adds no second entry and does not move the first one: the order stays
    // first, second.
    handler.registerHandler(&first);
    deliver(handler, R"({"key":"asset:deleted","value":{"asset_id":4},"origin":"someone"})");
    QCOMPARE(order, (QStringList{QStringLiteral("first"), QStringLiteral("second")}));
    QCOMPARE(second.values.at(0).toMap().value(QStringLiteral("asset_id")).toInt(), 4);
    // One call removes the receiver although it was registered twice. It therefore keeps its
    // single key, while the second receiver reaches two.
    handler.unregisterHandler(&first);
    deliver(handler, R"({"key":"k"})");
    QCOMPARE(first.keys.size(), 1);
    QCOMPARE(second.keys.size(), 2);
}

void TstSystemMessageHandler::receiverMayUnregisterOthers()
{
    SystemMessageHandler handler(QStringLiteral("x"));
    Receiver first;
    Receiver second;
    Receiver third;
    // Changes the registrations in the middle of a round. The hook runs again for the second
    // message, where removing an absent receiver and adding a present one must both do no harm.
    first.onMessage = [&] {
        handler.unregisterHandler(&second);
        handler.registerHandler(&third);
    };
    handler.registerHandler(&first);
    handler.registerHandler(&second);
    deliver(handler, R"({"key":"k"})");
    // Removal takes effect at once, even for a receiver whose turn in this round was still to
    // come. It might be destroyed right after unregistering, so it must not be called any more.
    QCOMPARE(second.keys.size(), 0);
    QCOMPARE(third.keys.size(), 0); // not in the snapshot of this message
    deliver(handler, R"({"key":"k"})");
    QCOMPARE(third.keys.size(), 1);
}

void TstSystemMessageHandler::ownEchoIsDropped()
{
    SystemMessageHandler handler(QStringLiteral("x"));
    Receiver receiver;
    handler.registerHandler(&receiver);
    // The message has no origin of its own, so the argument of toJSON() decides what is written.
    // The three deliveries differ in that alone: the handler's own origin is dropped, while a
    // foreign one and a missing one both pass.
    const SystemMessage mine(QStringLiteral("template:changed"), 1);
    deliver(handler, mine.toJSON(handler.origin()));
    QCOMPARE(receiver.keys.size(), 0);
    deliver(handler, mine.toJSON(QStringLiteral("another client")));
    deliver(handler, mine.toJSON());
    QCOMPARE(receiver.keys, (QStringList{QStringLiteral("template:changed"), QStringLiteral("template:changed")}));
}

// A large message is read on another thread; the receivers still get every
// message in the order it came, the large one's own echo dropped as well.
void TstSystemMessageHandler::largeMessagesAreReadAsideInOrder()
{
    SystemMessageHandler handler(QStringLiteral("x"));
    Receiver receiver;
    QList<Qt::HANDLE> threads;
    receiver.onMessage = [&] { threads.append(QThread::currentThreadId()); };
    handler.registerHandler(&receiver);
    // Builds a message sure to exceed the inline limit. Each number has seven digits, and the loop
    // ends once the digits alone pass the limit; commas and brackets only add to that. With a
    // limit of 70, ten numbers give 70 and the loop goes on, eleven give 77 and it stops.
    const auto large = [](const QString &key, const QString &origin) {
        QVariantList ids;
        for (int i = 0; ids.size() * 7 <= SystemMessageHandler::inlineReadBytes; ++i)
            ids.append(1000000 + i);
        return SystemMessage(key, ids, origin).toJSON();
    };
    deliver(handler, R"({"key":"first"})");
    deliver(handler, large(QStringLiteral("large"), QStringLiteral("another client")));
    deliver(handler, R"({"key":"after"})");
    deliver(handler, large(QStringLiteral("echo"), handler.origin()));
    deliver(handler, R"({"key":"last"})");
    // No event loop has run yet, so the large message is still outstanding. The small "after" must
    // wait behind it, or it would overtake.
    QCOMPARE(receiver.keys, QStringList{QStringLiteral("first")});
    // The waiting macro runs the event loop, which lets the rest arrive. As "last" was sent after
    // "echo", its arrival shows that the echo was dropped and is not just late.
    QTRY_COMPARE(receiver.keys, (QStringList{"first", "large", "after", "last"}));
    QVERIFY(receiver.values.at(1).toList().size() > SystemMessageHandler::inlineReadBytes / 7);
    QCOMPARE(threads.size(), 4);
    // Only the reading happens on another thread. Receivers are called on the test's own thread
    // for all four messages, so they need no locking.
    QCOMPARE(threads.count(QThread::currentThreadId()), 4);
    // Once none is read aside, a small one is handed on at once again.
    deliver(handler, R"({"key":"again"})");
    QCOMPARE(receiver.keys.last(), QStringLiteral("again"));
}

void TstSystemMessageHandler::oversizedMessageIsDropped()
{
    TestSupport::MessageLog log;
    SystemMessageHandler handler(QStringLiteral("x"));
    Receiver receiver;
    handler.registerHandler(&receiver);
    // The text alone is as long as the limit, and the JSON around it adds 23 bytes before and 2
    // after, so the message is 25 bytes too long.
    QByteArray json = R"({"key":"huge","value":")";
    json += QByteArray(SystemMessageHandler::maxReceivedBytes, 'x');
    json += R"("})";
    deliver(handler, json);
    deliver(handler, R"({"key":"after"})");
    // The dropped message must not hold up the one behind it.
    QTRY_COMPARE(receiver.keys, QStringList{QStringLiteral("after")});
    QCOMPARE(log.warnings().size(), 1);
    QVERIFY(log.contains(QtWarningMsg, {QStringLiteral("SystemMessageHandler::onNewAMQPMessage"),
                                        QString::number(json.size()), QStringLiteral("dropped")}));
}

void TstSystemMessageHandler::badMessagesReachNobody_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::newRow("no key") << QByteArray(R"({"value":1})");
    QTest::newRow("empty key") << QByteArray(R"({"key":""})");
    QTest::newRow("not an object") << QByteArray(R"("k")");
    // The bytes ff and fe never occur in UTF-8, so this fails as text even before it fails as
    // JSON.
    QTest::newRow("not json") << QByteArray("\xff\xfe garbage");
}

void TstSystemMessageHandler::badMessagesReachNobody()
{
    QFETCH(QByteArray, json);
    SystemMessageHandler handler(QStringLiteral("x"));
    Receiver receiver;
    handler.registerHandler(&receiver);
    TestSupport::MessageLog log;
    deliver(handler, json);
    // Small messages are read before deliver() returns, so an empty list means refused and not
    // merely late.
    QCOMPARE(receiver.keys.size(), 0);
}

void TstSystemMessageHandler::postIgnoresInvalidMessages()
{
    SystemMessageHandler handler(QStringLiteral("x"));
    handler.post(SystemMessage());
    handler.postMessage(QString(), QStringLiteral("v"));
    QCOMPARE(handler.queuedCount(), 0);
    handler.postMessage(QStringLiteral("k"), QStringLiteral("v"));
    // A valid message does raise the count, which shows that the 0 above comes from refusal.
    QCOMPARE(handler.queuedCount(), 1);
}

void TstSystemMessageHandler::messagesWaitUntilABrokerIsKnown()
{
    SystemMessageHandler handler(QStringLiteral("x"));
    handler.setTiming({100000, 100000, 0});
    handler.post(SystemMessage(QStringLiteral("a"), 1));
    // sendMessage() puts its message in the same queue as post(), hence the count of 2 below.
    handler.sendMessage(SystemMessage(QStringLiteral("b"), 2));
    // Ticks pass: without a broker nothing is dropped.
    for (int i = 0; i < 3; ++i)
        QMetaObject::invokeMethod(&handler, "onTimeout", Qt::DirectConnection);
    QCOMPARE(handler.queuedCount(), 2);
}

void TstSystemMessageHandler::waitingIsBounded()
{
    SystemMessageHandler handler(QStringLiteral("x"));
    handler.setTiming({100000, 100000, 0});
    TestSupport::MessageLog log;
    // The 130 must stay above maxQueued, or nothing is discarded and the warning checked below
    // never comes.
    for (int i = 0; i < 130; ++i)
        handler.post(SystemMessage(QStringLiteral("m%1").arg(i), i));
    QMetaObject::invokeMethod(&handler, "onTimeout", Qt::DirectConnection);
    QCOMPARE(handler.queuedCount(), SystemMessageHandler::maxQueued);
    QVERIFY(log.contains(QtWarningMsg, QStringLiteral("discarding older messages")));
}

void TstSystemMessageHandler::closedBrokerKeepsItsMessages()
{
    SystemMessageHandler handler(QStringLiteral("x"));
    handler.setTiming({100000, 100000, 0});
    TestSupport::MessageLog log;
    // Here a broker is known but refuses connections, unlike in the two tests before.
    handler.setProviders({QStringLiteral("127.0.0.1")}, closedPort());
    for (int i = 0; i < 130; ++i)
        handler.post(SystemMessage(QStringLiteral("m%1").arg(i), i));
    QMetaObject::invokeMethod(&handler, "onTimeout", Qt::DirectConnection);
    QCOMPARE(handler.queuedCount(), 0);
    // The tick moves the messages from the common queue to the list of this broker, which has the
    // same bound. A failed send leaves them there.
    QCOMPARE(handler.pendingCount(QStringLiteral("127.0.0.1")), SystemMessageHandler::maxQueued);
    QVERIFY(log.contains(QtWarningMsg, QStringLiteral("failed to send")));
    // Later failed attempts add no warning of their own until the publishing
    // connections are made anew.
    log.clear();
    for (int i = 0; i < SystemMessageHandler::maxFailedAttempts; ++i)
        QMetaObject::invokeMethod(&handler, "onTimeout", Qt::DirectConnection);
    QVERIFY(!log.contains(QtWarningMsg, QStringLiteral("failed to send")));
    QVERIFY(log.contains(QtWarningMsg, QStringLiteral("too many failed attempts")));
    // Making the connections anew must not lose what is still unsent.
    QCOMPARE(handler.pendingCount(QStringLiteral("127.0.0.1")), SystemMessageHandler::maxQueued);

    // The broker goes away: what it never got waits for the next one.
    handler.setProviders({}, 0);
    QCOMPARE(handler.queuedCount(), SystemMessageHandler::maxQueued);
}

void TstSystemMessageHandler::providers()
{
    SystemMessageHandler handler(QStringLiteral("x"));
    handler.setTiming({100000, 100000, 0});
    QSignalSpy changed(&handler, &SystemMessageHandler::providerChanged);
    TestSupport::MessageLog log;
    // One port is kept for the whole test, so a call counts as a change only through the argument
    // that was varied.
    const quint16 port = closedPort();
    handler.setProviders({QStringLiteral("127.0.0.1"), QStringLiteral("127.0.0.2")}, port);
    QCOMPARE(changed.count(), 1);
    handler.setProviders({QStringLiteral("127.0.0.1"), QStringLiteral("127.0.0.2")}, port);
    QCOMPARE(changed.count(), 1);
    handler.setProviders({QStringLiteral("127.0.0.1"), QStringLiteral("127.0.0.2")}, quint16(port + 1));
    QCOMPARE(changed.count(), 2);
    handler.setProviders({}, 0);
    QCOMPARE(changed.count(), 3);
    QVERIFY(log.contains(QtWarningMsg, QStringLiteral("no provider of AMQP service")));
    // The list is already empty, so this repeats the present state and gives no signal.
    handler.setProviders({}, 0);
    QCOMPARE(changed.count(), 3);
    // Port 0 means the standard one.
    handler.setProvider(QStringLiteral("127.0.0.1"));
    QCOMPARE(changed.count(), 4);
    // Naming 5672 outright describes the state already in force, so the count stays at 4. This
    // relies on service-ports/amqp being unset.
    handler.setProviders({QStringLiteral("127.0.0.1")}, 5672);
    QCOMPARE(changed.count(), 4);
}

void TstSystemMessageHandler::brokerPortOfTheSite_data()
{
    QTest::addColumn<QVariant>("setting");
    QTest::addColumn<int>("port");
    QTest::newRow("unset") << QVariant() << 5672;
    QTest::newRow("moved") << QVariant(5999) << 5999;
    QTest::newRow("as text") << QVariant(QStringLiteral("6001")) << 6001;
    QTest::newRow("not a port") << QVariant(QStringLiteral("amqp")) << 5672;
    // Ports end at 65535. Simply cast to quint16, 70000 would become 4464, a valid but wrong port,
    // so the range must be checked before the conversion.
    QTest::newRow("out of range") << QVariant(70000) << 5672;
}

void TstSystemMessageHandler::brokerPortOfTheSite()
{
    // A site moved off the usual ports names its broker's port like the others';
    // a bad value keeps the usual one, with a warning.
    QFETCH(QVariant, setting);
    QFETCH(int, port);
    TestSupport::MessageLog log;
    const Settings::Key key("service-ports/amqp");
    Settings::instance()->setValue(key, setting, Settings::LocalStore);
    // A failing QCOMPARE returns from the slot at once. The guard still clears the setting then,
    // so that it cannot leak into later rows or tests.
    const auto restore = qScopeGuard([&key] { Settings::instance()->setValue(key, QVariant(), Settings::LocalStore); });
    SystemMessageHandler handler(QStringLiteral("x"));
    QCOMPARE(handler.port(), quint16(port));
    handler.setProviders({}, 7000);
    // Port 0 goes back to the site's port, not to a fixed 5672: in the "moved" row 7000 gives way
    // to 5999 again.
    handler.setProviders({}, 0);
    QCOMPARE(handler.port(), quint16(port));
}

void TstSystemMessageHandler::credentials()
{
    SystemMessageHandler handler(QStringLiteral("x"));
    handler.setTiming({100000, 100000, 0});
    QSignalSpy changed(&handler, &SystemMessageHandler::providerChanged);
    TestSupport::MessageLog log;
    // The built-in login is a setting's default.
    handler.setCredentials(Util::Credentials(QStringLiteral("kelm"), QStringLiteral("tarnpelico")));
    QCOMPARE(changed.count(), 0);
    // The same user with another password counts as a change. With no host set, the handler warns
    // instead of connecting.
    handler.setCredentials(Util::Credentials(QStringLiteral("kelm"), QStringLiteral("other")));
    QCOMPARE(changed.count(), 1);
    QVERIFY(log.contains(QtWarningMsg, QStringLiteral("host not set")));
    // The password must not appear in any logged line.
    for (const QString &line : log.texts())
        QVERIFY2(!line.contains(QLatin1String("other")), qPrintable(line));
}

void TstSystemMessageHandler::timeToLiveSetting_data()
{
    QTest::addColumn<QVariant>("setting");
    QTest::addColumn<int>("ttl");
    QTest::addColumn<bool>("warned");
    QTest::newRow("absent") << QVariant() << 60000 << false;
    // Zero is a valid setting of its own and must not be taken for a missing one.
    QTest::newRow("none") << QVariant(0) << 0 << false;
    QTest::newRow("one second") << QVariant(QStringLiteral("1000")) << 1000 << false;
    QTest::newRow("negative") << QVariant(-5) << 60000 << true;
    QTest::newRow("not a number") << QVariant(QStringLiteral("a minute")) << 60000 << true;
    // The number does not fit in 32 bits; cut to them it would become 705032704 and pass
    // unnoticed.
    QTest::newRow("past the broker's range") << QVariant(QStringLiteral("5000000000")) << 60000 << true;
}

void TstSystemMessageHandler::timeToLiveSetting()
{
    QFETCH(QVariant, setting);
    QFETCH(int, ttl);
    QFETCH(bool, warned);
    const Settings::Key key("amqp-ttl");
    // The absent row removes the key, so that no value left over from elsewhere hides the default.
    if (setting.isValid())
        Settings::instance()->setValue(key, setting, Settings::SessionStore);
    else
        Settings::instance()->remove(key);
    TestSupport::MessageLog log;
    SystemMessageHandler handler(QStringLiteral("ttl_exchange"));
    // The constructor has read the setting by now, so it can go before the comparisons, which may
    // leave the slot early. The handler must keep the value it read.
    Settings::instance()->remove(key);
    QCOMPARE(handler.timeToLive(), ttl);
    // Checked both ways: a bad setting is named in a warning, and a good or absent one gives none.
    QCOMPARE(log.warningText().contains(QLatin1String("amqp-ttl")), warned);
}

QTEST_GUILESS_MAIN(TstSystemMessageHandler)
#include "tst_systemmessagehandler.moc"
