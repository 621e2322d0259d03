// The client against a real RabbitMQ node, with pika as the independent peer:
// both directions of every value kind, frame splitting, tuning, a forced close
// and a broker that falls silent behind a relay.
#include "amqp/qamqpclient.h"
#include "amqp/qamqpclient_p.h"
#include "amqp/qamqpexchange.h"
#include "amqp/qamqpqueue.h"
#include "support/messagelog.h"
#include "support/rabbitmqnode.h"
#include "support/tcpproxy.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QtTest>

using TestSupport::PythonPeer;
using TestSupport::RabbitMqNode;

namespace {

QJsonArray consumed(PythonPeer &peer)
{
    if (!peer.waitForFinished())
        return QJsonArray();
    return QJsonDocument::fromJson(peer.output()).array();
}

} // namespace

class TstAmqpBroker : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void pikaReceivesWhatWePublish();
    void weReceiveWhatPikaPublishes();
    void tuneWithTheBroker();
    void forcedCloseReconnectsAndReopens();
    void silentBrokerIsLeft();
};

void TstAmqpBroker::initTestCase()
{
    QString why;
    QVERIFY2(RabbitMqNode::load(QStringLiteral(KELM_RABBITMQ_STATE), &why), qPrintable(why));
}

void TstAmqpBroker::pikaReceivesWhatWePublish()
{
    const QString exchangeName = QStringLiteral("kelm-test-out");
    QAmqpClient client;
    client.connectToHost(RabbitMqNode::url());
    QAmqpExchange *exchange = client.createExchange(exchangeName);
    exchange->declare(QAmqpExchange::FanOut, QAmqpExchange::Durable);
    QTRY_VERIFY_WITH_TIMEOUT(exchange->isDeclared(), 10000);

    PythonPeer peer(RabbitMqNode::consumerScript(), {exchangeName, QStringLiteral("3")});
    QVERIFY(peer.waitForLine("ready"));

    QAmqpTable headers;
    headers.insert(QStringLiteral("text"), QStringLiteral("Grüße 日本"));
    headers.insert(QStringLiteral("double"), 12.75);
    headers.insert(QStringLiteral("unsigned"), 3000000000u);
    headers.insert(QStringLiteral("small"), 5);
    headers.insert(QStringLiteral("nested"), QVariantHash{{QStringLiteral("ok"), true}});
    headers.insert(QStringLiteral("list"), QVariantList{1, QStringLiteral("ä")});
    QAmqpMessage::PropertyHash properties;
    properties.insert(QAmqpMessage::Expiration, 60000u);
    exchange->publish(QStringLiteral("héllo wörld"), QString());
    exchange->publish(QByteArray("{\"a\":1}"), QString(), QStringLiteral("application/json"), headers, properties);
    QByteArray big(300000, 'b');
    big[131064] = 'X';
    exchange->publish(big, QString(), QStringLiteral("application/octet-stream"));

    const QJsonArray messages = consumed(peer);
    QCOMPARE(messages.size(), 3);
    const QJsonObject text = messages.at(0).toObject();
    QCOMPARE(text.value(QStringLiteral("body")).toString(), QStringLiteral("héllo wörld"));
    QCOMPARE(text.value(QStringLiteral("content_type")).toString(), QStringLiteral("text.plain"));
    QCOMPARE(text.value(QStringLiteral("content_encoding")).toString(), QStringLiteral("utf-8"));

    const QJsonObject json = messages.at(1).toObject();
    QCOMPARE(json.value(QStringLiteral("expiration")).toString(), QStringLiteral("60000"));
    const QJsonObject h = json.value(QStringLiteral("headers")).toObject();
    QCOMPARE(h.value(QStringLiteral("text")).toString(), QStringLiteral("Grüße 日本"));
    // pika reads a double header as an integer, so only the tag's effect is
    // seen here; the double's bytes are checked against Python's struct in
    // the codec test.
    QCOMPARE(h.value(QStringLiteral("double")).toInt(), 12);
    QCOMPARE(h.value(QStringLiteral("unsigned")).toDouble(), 3000000000.0);
    QCOMPARE(h.value(QStringLiteral("small")).toInt(), 5);
    QCOMPARE(h.value(QStringLiteral("nested")).toObject().value(QStringLiteral("ok")).toBool(), true);
    QCOMPARE(h.value(QStringLiteral("list")).toArray().at(1).toString(), QStringLiteral("ä"));

    const QJsonObject large = messages.at(2).toObject();
    QCOMPARE(large.value(QStringLiteral("size")).toInt(), 300000);
}

void TstAmqpBroker::weReceiveWhatPikaPublishes()
{
    // An exchange whose name needs UTF-8 in a short string, both ways.
    const QString exchangeName = QStringLiteral("kelm-test-in-äö");
    QAmqpClient client;
    client.connectToHost(RabbitMqNode::url());
    QAmqpExchange *exchange = client.createExchange(exchangeName);
    exchange->declare(QAmqpExchange::Direct);
    QAmqpQueue *queue = client.createQueue();
    queue->declare(QAmqpQueue::Exclusive);
    QSignalSpy consuming(queue, &QAmqpQueue::consuming);
    connect(queue, &QAmqpQueue::declared, this, [queue, exchangeName] {
        queue->bind(exchangeName, QStringLiteral("schlüssel"));
        queue->consume(QAmqpQueue::coNoAck);
    });
    QTRY_COMPARE_WITH_TIMEOUT(consuming.count(), 1, 10000);
    QVERIFY(queue->name().startsWith(QLatin1String("amq.gen-")));

    QSignalSpy received(queue, &QAmqpQueue::messageReceived);
    const QString messages = QStringLiteral(
        R"([{"body":"Grüße aus pika","content_type":"text/plain","headers":{"who":"pika ✓","n":-7,"big":1099511627776}},)"
        R"({"size":200000}])");
    QVERIFY(RabbitMqNode::python(RabbitMqNode::publisherScript(),
                                 {exchangeName, QStringLiteral("schlüssel"), messages}));
    QTRY_COMPARE_WITH_TIMEOUT(queue->size(), 2, 10000);
    const QAmqpMessage first = queue->dequeue();
    QCOMPARE(QString::fromUtf8(first.payload()), QStringLiteral("Grüße aus pika"));
    QCOMPARE(first.exchangeName(), exchangeName);
    QCOMPARE(first.routingKey(), QStringLiteral("schlüssel"));
    QCOMPARE(first.property(QAmqpMessage::ContentType).toString(), QStringLiteral("text/plain"));
    QCOMPARE(first.header(QStringLiteral("who")).toString(), QStringLiteral("pika ✓"));
    QCOMPARE(first.header(QStringLiteral("n")).toInt(), -7);
    QCOMPARE(first.header(QStringLiteral("big")).toLongLong(), qlonglong(1099511627776));
    QCOMPARE(queue->dequeue().payload(), QByteArray(200000, 'x'));
}

void TstAmqpBroker::tuneWithTheBroker()
{
    QAmqpClient client;
    client.setChannelMax(3);
    client.setFrameMax(8192);
    client.connectToHost(RabbitMqNode::url());
    QTRY_VERIFY_WITH_TIMEOUT(client.isConnected(), 10000);
    QCOMPARE(client.frameMax(), 8192);
    QAmqpClientPrivate *d = QAmqpClientPrivate::get(&client);
    QCOMPARE(d->negotiatedChannelMax, quint16(3));

    const QString exchangeName = QStringLiteral("kelm-test-tune");
    QAmqpExchange *exchange = client.createExchange(exchangeName);
    exchange->declare(QAmqpExchange::FanOut, QAmqpExchange::Durable);
    TestSupport::MessageLog log;
    QList<QAmqpQueue *> queues;
    for (int i = 0; i < 3; ++i)
        queues.append(client.createQueue());
    QCOMPARE(queues.at(0)->channelNumber(), 2);
    QCOMPARE(queues.at(1)->channelNumber(), 3);
    QCOMPARE(queues.at(2)->channelNumber(), 0); // none left within the maximum
    QTRY_VERIFY_WITH_TIMEOUT(exchange->isDeclared() && queues.at(1)->isOpen(), 10000);
    QVERIFY(client.isConnected()); // the broker never saw a channel above its limit

    PythonPeer peer(RabbitMqNode::consumerScript(), {exchangeName, QStringLiteral("1")});
    QVERIFY(peer.waitForLine("ready"));
    QByteArray message(20000, 'f');
    message[8184] = 'Y'; // first byte of the second body frame
    exchange->publish(message, QString(), QStringLiteral("application/octet-stream"));
    const QJsonArray messages = consumed(peer);
    QCOMPARE(messages.size(), 1);
    QCOMPARE(messages.at(0).toObject().value(QStringLiteral("size")).toInt(), 20000);
}

void TstAmqpBroker::forcedCloseReconnectsAndReopens()
{
    QAmqpClient client;
    client.setAutoReconnect(true, 100);
    client.connectToHost(RabbitMqNode::url());
    QAmqpExchange *exchange = client.createExchange(QStringLiteral("kelm-test-forced"));
    exchange->declare(QAmqpExchange::FanOut, QAmqpExchange::Durable);
    QTRY_VERIFY_WITH_TIMEOUT(exchange->isDeclared(), 10000);
    QSignalSpy errors(&client, qOverload<QAMQP::Error>(&QAmqpClient::error));
    QSignalSpy connected(&client, &QAmqpClient::connected);
    TestSupport::MessageLog log;
    QVERIFY(RabbitMqNode::closeAllConnections());
    QTRY_COMPARE_WITH_TIMEOUT(errors.count(), 1, 10000);
    QCOMPARE(errors.at(0).at(0).value<QAMQP::Error>(), QAMQP::ConnectionForcedError);
    QTRY_COMPARE_WITH_TIMEOUT(connected.count(), 1, 10000);
    QTRY_VERIFY_WITH_TIMEOUT(exchange->isOpen(), 10000);
}

void TstAmqpBroker::silentBrokerIsLeft()
{
    TestSupport::TcpProxy proxy;
    QVERIFY(proxy.listen(QHostAddress::LocalHost, 0, QHostAddress(RabbitMqNode::host()), RabbitMqNode::port()));
    QAmqpClient client;
    client.setHeartbeatDelay(1);
    client.setAutoReconnect(true, 100);
    client.connectToHost(QStringLiteral("amqp://%1:%2@127.0.0.1:%3/")
                             .arg(RabbitMqNode::user(), RabbitMqNode::password())
                             .arg(proxy.port()));
    QTRY_VERIFY_WITH_TIMEOUT(client.isConnected(), 10000);
    QCOMPARE(client.heartbeatDelay(), qint16(1));

    // The route goes dead without the socket closing.
    TestSupport::MessageLog log;
    QSignalSpy disconnected(&client, &QAmqpClient::disconnected);
    QElapsedTimer clock;
    clock.start();
    proxy.setForwarding(false);
    QTRY_COMPARE_WITH_TIMEOUT(disconnected.count(), 1, 6000);
    QVERIFY2(clock.elapsed() < 3500, qPrintable(QString::number(clock.elapsed())));
    QVERIFY(log.contains(QtWarningMsg, QStringLiteral("taken as dead")));

    // Once the route works again, the client is back on a new connection.
    proxy.dropConnections();
    proxy.setForwarding(true);
    QTRY_VERIFY_WITH_TIMEOUT(client.isConnected(), 10000);
}

QTEST_GUILESS_MAIN(TstAmqpBroker)
#include "tst_amqpbroker.moc"
