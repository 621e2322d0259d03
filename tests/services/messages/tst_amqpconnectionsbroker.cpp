// The publishing and subscribing connections against a real RabbitMQ node:
// what they declare and send, and how they come back after the broker closed
// their connections or restarted its application.
#include "services/messages/amqppublish.h"
#include "services/messages/amqpsubscribe.h"
#include "amqp/qamqpexchange.h"
#include "amqp/qamqpqueue.h"
#include "support/messagelog.h"
#include "support/rabbitmqnode.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QUuid>
#include <QtTest>

#include <functional>

using TestSupport::PythonPeer;
using TestSupport::RabbitMqNode;

namespace {

const QString exchangeName = QStringLiteral("kelm-test-messages");

template<typename T>
void configure(T &connection, int ttl, const QString &exchange = exchangeName)
{
    connection.setHost(RabbitMqNode::host());
    connection.setPort(RabbitMqNode::port());
    connection.setCredentials(RabbitMqNode::user(), RabbitMqNode::password());
    connection.setExchange(exchange);
    connection.setTtl(ttl);
    connection.setReconnectInterval(100);
}

QString publishJson(const QString &body)
{
    return QStringLiteral(R"([{"body":"%1","content_type":"application/json"}])").arg(body);
}

} // namespace

class TstAmqpConnectionsBroker : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void publishCarriesTheTimeToLive();
    void subscribeQueueAndOpenness();
    void recoveryAfterForcedCloseAndAppRestart();
};

void TstAmqpConnectionsBroker::initTestCase()
{
    QString why;
    QVERIFY2(RabbitMqNode::load(QStringLiteral(KELM_RABBITMQ_STATE), &why), qPrintable(why));
}

void TstAmqpConnectionsBroker::publishCarriesTheTimeToLive()
{
    Kelm::AMQP::Publish withTtl;
    configure(withTtl, 60000);
    Kelm::AMQP::Publish withoutTtl;
    configure(withoutTtl, 0);
    QVERIFY(withTtl.init());
    QVERIFY(withoutTtl.init());
    QTRY_VERIFY_WITH_TIMEOUT(withTtl.isOpen() && withoutTtl.isOpen(), 10000);

    PythonPeer peer(RabbitMqNode::consumerScript(), {exchangeName, QStringLiteral("3")});
    QVERIFY(peer.waitForLine("ready"));
    QVERIFY(withTtl.sendMessage(QByteArray(R"({"key":"a"})"), QStringLiteral("application/json")));
    QVERIFY(withoutTtl.sendMessage(QByteArray(R"({"key":"b"})"), QStringLiteral("application/json")));
    QVERIFY(withTtl.sendMessage(QStringLiteral("plain text")));
    QVERIFY(peer.waitForFinished());
    const QJsonArray messages = QJsonDocument::fromJson(peer.output()).array();
    QCOMPARE(messages.size(), 3);
    QHash<QString, QJsonObject> byBody;
    for (const QJsonValue &m : messages)
        byBody.insert(m.toObject().value(QStringLiteral("body")).toString(), m.toObject());
    QCOMPARE(byBody.value(R"({"key":"a"})").value(QStringLiteral("expiration")).toString(), QStringLiteral("60000"));
    QCOMPARE(byBody.value(R"({"key":"a"})").value(QStringLiteral("content_type")).toString(),
             QStringLiteral("application/json"));
    QVERIFY(byBody.value(R"({"key":"b"})").value(QStringLiteral("expiration")).isNull());
    QCOMPARE(byBody.value(QStringLiteral("plain text")).value(QStringLiteral("content_type")).toString(),
             QStringLiteral("text.plain"));
}

void TstAmqpConnectionsBroker::subscribeQueueAndOpenness()
{
    // An exchange nobody has declared yet: the subscriber declares it itself.
    const QString fresh = QStringLiteral("kelm-test-fresh-%1").arg(QUuid::createUuid().toString(QUuid::WithoutBraces));
    Kelm::AMQP::Subscribe sub;
    configure(sub, 60000, fresh);
    QVERIFY(sub.init());
    QVERIFY(!sub.isOpen());
    // Declared, on an open channel of a connected client, but not consuming
    // yet: not open for messaging.
    QList<bool> openWhenDeclared;
    QAmqpQueue *queue = sub.findChild<QAmqpQueue *>();
    QVERIFY(queue);
    connect(queue, &QAmqpQueue::declared, this, [&] { openWhenDeclared.append(sub.isOpen()); });
    QTRY_VERIFY_WITH_TIMEOUT(sub.isOpen(), 10000);
    QCOMPARE(openWhenDeclared, QList<bool>{false});
    QVERIFY(sub.isSocketConnected());
    QVERIFY(!sub.isErrored());

    QByteArray list;
    QVERIFY(RabbitMqNode::ctl({QStringLiteral("list_queues"), QStringLiteral("name"), QStringLiteral("exclusive"),
                               QStringLiteral("arguments")},
                              &list));
    const QByteArray line = list.mid(list.indexOf(queue->name().toUtf8()));
    QVERIFY2(line.left(line.indexOf('\n')).contains("x-message-ttl"), list.constData());
    QVERIFY2(line.left(line.indexOf('\n')).contains("60000"), list.constData());
    QVERIFY2(line.left(line.indexOf('\n')).contains("true"), list.constData());

    QSignalSpy received(&sub, &Kelm::AMQP::Subscribe::messageReceived);
    QVERIFY(RabbitMqNode::python(RabbitMqNode::publisherScript(),
                                 {fresh, QString(), publishJson(QStringLiteral("one"))}));
    QTRY_COMPARE_WITH_TIMEOUT(received.count(), 1, 10000);
    QCOMPARE(received.at(0).at(0).toByteArray(), QByteArray("one"));
}

void TstAmqpConnectionsBroker::recoveryAfterForcedCloseAndAppRestart()
{
    Kelm::AMQP::Subscribe sub;
    configure(sub, 60000);
    Kelm::AMQP::Publish publish;
    configure(publish, 60000);
    QVERIFY(sub.init());
    QVERIFY(publish.init());
    QTRY_VERIFY_WITH_TIMEOUT(sub.isOpen() && publish.isOpen(), 10000);
    QSignalSpy received(&sub, &Kelm::AMQP::Subscribe::messageReceived);
    QSignalSpy consuming(sub.findChild<QAmqpQueue *>(), &QAmqpQueue::consuming);
    QSignalSpy declared(publish.findChild<QAmqpExchange *>(), &QAmqpExchange::declared);
    TestSupport::MessageLog log;

    struct Disturbance
    {
        const char *name;
        std::function<bool()> run;
    };
    const QList<Disturbance> disturbances{
        {"connections closed by the broker", [] { return RabbitMqNode::closeAllConnections(); }},
        {"broker application restarted", [] { return RabbitMqNode::stopApp() && RabbitMqNode::startApp(); }},
    };
    int expected = 0;
    for (const Disturbance &disturbance : disturbances) {
        const int consumed = consuming.count();
        const int declarations = declared.count();
        QVERIFY2(disturbance.run(), disturbance.name);
        // The same objects come back: a new queue, bound and consumed again,
        // and the exchange declared again.
        QTRY_VERIFY2_WITH_TIMEOUT(consuming.count() > consumed && declared.count() > declarations, disturbance.name,
                                  20000);
        QVERIFY(sub.isOpen());
        QVERIFY(publish.isOpen());

        // A message published by another client after recovery arrives.
        ++expected;
        const QString body = QStringLiteral("after %1").arg(expected);
        QVERIFY(RabbitMqNode::python(RabbitMqNode::publisherScript(), {exchangeName, QString(), publishJson(body)}));
        QTRY_COMPARE_WITH_TIMEOUT(received.count(), expected, 10000);
        QCOMPARE(received.last().at(0).toByteArray(), body.toUtf8());

        // And one we publish reaches another client.
        PythonPeer peer(RabbitMqNode::consumerScript(), {exchangeName, QStringLiteral("1")});
        QVERIFY(peer.waitForLine("ready"));
        QVERIFY(publish.sendMessage(QByteArray("ours"), QStringLiteral("application/json")));
        QVERIFY(peer.waitForFinished());
        QVERIFY(peer.output().contains("\"ours\""));
        ++expected; // our own message reaches our subscriber too
        QTRY_COMPARE_WITH_TIMEOUT(received.count(), expected, 10000);
    }
}

QTEST_GUILESS_MAIN(TstAmqpConnectionsBroker)
#include "tst_amqpconnectionsbroker.moc"
