// The client, its channels, exchanges and queues against a scripted broker on
// a local socket: the exact frames sent, and the answers to frames a real
// broker does not send (broken framing, odd tunes, foreign deliveries).
#include "amqp/qamqpclient.h"
#include "amqp/qamqpclient_p.h"
#include "amqp/qamqpexchange.h"
#include "amqp/qamqpframe.h"
#include "amqp/qamqpqueue.h"
#include "amqp/qamqptable.h"
#include "support/messagelog.h"

#include <QPointer>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtEndian>
#include <QtTest>

namespace {

struct Frame
{
    quint8 type = 0;
    quint16 channel = 0;
    QByteArray payload;

    quint16 methodClass() const { return qFromBigEndian<quint16>(payload.constData()); }
    quint16 methodId() const { return qFromBigEndian<quint16>(payload.constData() + 2); }
    QByteArray arguments() const { return payload.mid(4); }
    bool is(quint16 cls, quint16 id) const { return type == 1 && methodClass() == cls && methodId() == id; }
};

QByteArray frame(quint8 type, quint16 channel, const QByteArray &payload, quint8 end = 0xCE)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out << type << channel << quint32(payload.size());
    out.writeRawData(payload.constData(), payload.size());
    out << end;
    return bytes;
}

QByteArray method(quint16 channel, quint16 cls, quint16 id, const QByteArray &arguments = QByteArray())
{
    QByteArray payload;
    QDataStream out(&payload, QIODevice::WriteOnly);
    out << cls << id;
    return frame(1, channel, payload + arguments);
}

QByteArray shortString(const QByteArray &text)
{
    return QByteArray(1, char(text.size())) + text;
}

QByteArray longString(const QByteArray &text)
{
    QByteArray bytes(4, '\0');
    qToBigEndian<quint32>(quint32(text.size()), bytes.data());
    return bytes + text;
}

template<typename T>
QByteArray be(T value)
{
    QByteArray bytes(sizeof(T), '\0');
    qToBigEndian<T>(value, bytes.data());
    return bytes;
}

// A broker that answers only what a test tells it to, and records every frame
// the client sends.
class FakeBroker : public QObject
{
public:
    FakeBroker()
    {
        QVERIFY(m_server.listen(QHostAddress::LocalHost));
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = m_server.nextPendingConnection()) {
                ++connections;
                m_socket = socket;
                header.clear();
                m_buffer.clear();
                frames.clear();
                connect(socket, &QTcpSocket::readyRead, this, [this, socket] {
                    if (socket == m_socket)
                        read();
                });
            }
        });
    }

    quint16 port() const { return m_server.serverPort(); }
    QString url(const QString &path = QStringLiteral("/")) const
    {
        return QStringLiteral("amqp://user:secret@127.0.0.1:%1%2").arg(port()).arg(path);
    }
    QTcpSocket *socket() const { return m_socket; }
    void send(const QByteArray &bytes)
    {
        m_socket->write(bytes);
        m_socket->flush();
    }
    void closeSocket() { m_socket->disconnectFromHost(); }

    //! Index of the first recorded frame that is the method, or -1.
    int find(quint16 cls, quint16 id, int from = 0) const
    {
        for (int i = from; i < frames.size(); ++i) {
            if (frames.at(i).is(cls, id))
                return i;
        }
        return -1;
    }
    bool waitFor(quint16 cls, quint16 id)
    {
        return QTest::qWaitFor([&] { return find(cls, id) >= 0; }, 5000);
    }

    void sendStart(const QByteArray &mechanisms = "PLAIN AMQPLAIN")
    {
        send(method(0, 10, 10, QByteArray("\x00\x09", 2) + be<quint32>(0) + longString(mechanisms) + longString("en_US")));
    }
    void sendTune(quint16 channelMax, quint32 frameMax, quint16 heartbeat)
    {
        send(method(0, 10, 30, be(channelMax) + be(frameMax) + be(heartbeat)));
    }
    //! The handshake up to connection.open-ok.
    bool handshake(quint16 channelMax = 2047, quint32 frameMax = 131072, quint16 heartbeat = 0)
    {
        if (!QTest::qWaitFor([&] { return header.size() == 8; }, 5000))
            return false;
        sendStart();
        if (!waitFor(10, 11))
            return false;
        sendTune(channelMax, frameMax, heartbeat);
        if (!waitFor(10, 40))
            return false;
        send(method(0, 10, 41, shortString("")));
        return true;
    }

    QByteArray header;
    QList<Frame> frames;
    int connections = 0;

private:
    void read()
    {
        m_buffer += m_socket->readAll();
        if (header.size() < 8) {
            const int take = qMin(8 - header.size(), m_buffer.size());
            header += m_buffer.left(take);
            m_buffer.remove(0, take);
        }
        while (m_buffer.size() >= 8) {
            const quint32 size = qFromBigEndian<quint32>(m_buffer.constData() + 3);
            if (quint32(m_buffer.size()) < size + 8)
                break;
            Frame f;
            f.type = quint8(m_buffer.at(0));
            f.channel = qFromBigEndian<quint16>(m_buffer.constData() + 1);
            f.payload = m_buffer.mid(7, int(size));
            frames.append(f);
            m_buffer.remove(0, int(size) + 8);
        }
    }

    QTcpServer m_server;
    QPointer<QTcpSocket> m_socket;
    QByteArray m_buffer;
};

// A connected client over a fake broker.
struct Session
{
    FakeBroker broker;
    QAmqpClient client;

    bool open(quint16 channelMax = 2047, quint32 frameMax = 131072, quint16 heartbeat = 0)
    {
        QSignalSpy connected(&client, &QAmqpClient::connected);
        client.connectToHost(broker.url());
        if (!broker.handshake(channelMax, frameMax, heartbeat))
            return false;
        return QTest::qWaitFor([&] { return client.isConnected(); }, 5000) && connected.count() == 1;
    }
    //! Confirms channel.open of the channel.
    bool openChannel(int channel)
    {
        if (!broker.waitFor(20, 10))
            return false;
        broker.send(method(quint16(channel), 20, 11, longString("")));
        return true;
    }
};

quint16 u16(const QByteArray &bytes, int at)
{
    return qFromBigEndian<quint16>(bytes.constData() + at);
}

} // namespace

class TstQAmqpClient : public QObject
{
    Q_OBJECT

private slots:
    void urls_data();
    void urls();
    void handshakeFrames();
    void tuneTakesTheSmallerLimits_data();
    void tuneTakesTheSmallerLimits();
    void limitsAreFixedWhileConnected();
    void missingMechanismEndsTheConnection();
    void framingErrors_data();
    void framingErrors();
    void framesAcrossReads();
    void forcedCloseReconnects();
    void otherCloseDoesNotReconnect();
    void brokerCloseIsToldUntilTheNextAttempt();
    void backOffSchedule();
    void brokerDownIsWarnedOnce();
    void silentBrokerIsDetected();
    void channelNumbersPerConnection();
    void channelNumbersStayWithinTheMaximum();
    void channelCloseByBroker();
    void exchangeDeclareAndPublish();
    void publishSplitsBodies();
    void queueDeclareBindConsume();
    void queueAssemblesMessages();
    void channelsAreFoundByName();
    void queueIgnoresStrayContent();
    void confirms();
    void destroyingWhileConnected();
    void blockedUntilUnblockedOrReconnected();
};

void TstQAmqpClient::urls_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("host");
    QTest::addColumn<int>("port");
    QTest::addColumn<QString>("vhost");
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");

    QTest::newRow("root vhost") << "amqp://ann:pw@127.0.0.1:5672/" << "127.0.0.1" << 5672 << "/" << "ann" << "pw";
    QTest::newRow("named vhost") << "amqp://ann:pw@127.0.0.1:5672/vh" << "127.0.0.1" << 5672 << "vh" << "ann" << "pw";
    QTest::newRow("encoded login") << "amqp://a%40b:p%3Aw%2F@127.0.0.1:1/" << "127.0.0.1" << 1 << "/" << "a@b"
                                   << "p:w/";
    QTest::newRow("tls, host only") << "amqps://127.0.0.1" << "127.0.0.1" << 5671 << "" << "" << "";
    QTest::newRow("other scheme keeps the settings") << "http://10.0.0.1:80/x" << "localhost" << 5672 << "/"
                                                     << "pilko" << "pilko";
}

void TstQAmqpClient::urls()
{
    QFETCH(QString, url);
    QAmqpClient client;
    // Nobody listens on these ports: the attempt fails at once and is not retried.
    TestSupport::MessageLog log;
    client.connectToHost(url);
    QTEST(client.host(), "host");
    QTEST(int(client.port()), "port");
    QTEST(client.virtualHost(), "vhost");
    QTEST(client.username(), "user");
    QTEST(client.password(), "password");
    client.disconnectFromHost();
}

void TstQAmqpClient::handshakeFrames()
{
    FakeBroker broker;
    QAmqpClient client;
    client.connectToHost(broker.url(QStringLiteral("/vh")));
    QVERIFY(broker.handshake(2047, 131072, 60));
    QCOMPARE(broker.header.toHex(), QByteArray("414d515000000901"));

    const QByteArray startOk = broker.frames.at(broker.find(10, 11)).arguments();
    QDataStream in(startOk);
    QAmqpTable properties;
    in >> properties;
    QCOMPARE(properties.size(), 4);
    // Announced, so that a broker under a resource alarm says it blocks
    // publishing, and one that refuses the login says why.
    const QVariantHash capabilities = properties.value(QStringLiteral("capabilities")).toHash();
    QCOMPARE(capabilities.size(), 2);
    QCOMPARE(capabilities.value(QStringLiteral("connection.blocked")), QVariant(true));
    QCOMPARE(capabilities.value(QStringLiteral("authentication_failure_close")), QVariant(true));
    QCOMPARE(properties.value(QStringLiteral("product")).toString(), QStringLiteral("QAMQP"));
    QCOMPARE(properties.value(QStringLiteral("version")).toString(), QStringLiteral("0.5.0"));
    QCOMPARE(properties.value(QStringLiteral("platform")).toString(),
             QStringLiteral("Qt %1").arg(QLatin1String(qVersion())));
    QCOMPARE(QAmqpFrame::readAmqpField(in, QAmqpMetaType::ShortString).toString(), QStringLiteral("AMQPLAIN"));
    QAmqpTable login;
    in >> login;
    QCOMPARE(login.value(QStringLiteral("LOGIN")).toString(), QStringLiteral("user"));
    QCOMPARE(login.value(QStringLiteral("PASSWORD")).toString(), QStringLiteral("secret"));
    QCOMPARE(QAmqpFrame::readAmqpField(in, QAmqpMetaType::ShortString).toString(), QStringLiteral("en_US"));
    QVERIFY(in.atEnd());

    const QByteArray tuneOk = broker.frames.at(broker.find(10, 31)).arguments();
    QCOMPARE(tuneOk.toHex(), QByteArray("07ff00020000003c"));
    QCOMPARE(broker.frames.at(broker.find(10, 40)).arguments().toHex(), QByteArray("0276680000"));
    QSignalSpy connected(&client, &QAmqpClient::connected);
    QTRY_COMPARE(connected.count(), 1);
    QVERIFY(client.isConnected());
    QCOMPARE(QAmqpClientPrivate::get(&client)->heartbeatTimer->interval(), 60000);
}

void TstQAmqpClient::tuneTakesTheSmallerLimits_data()
{
    QTest::addColumn<int>("ourChannelMax");
    QTest::addColumn<int>("ourFrameMax");
    QTest::addColumn<int>("ourHeartbeat");
    QTest::addColumn<int>("brokerChannelMax");
    QTest::addColumn<int>("brokerFrameMax");
    QTest::addColumn<int>("brokerHeartbeat");
    QTest::addColumn<QByteArray>("tuneOk");
    QTest::addColumn<int>("frameMax");

    QTest::newRow("defaults") << 0 << 131072 << 0 << 2047 << 131072 << 60 << QByteArray("07ff00020000003c") << 131072;
    QTest::newRow("our channel max is smaller") << 10 << 131072 << 0 << 2047 << 131072 << 60
                                                << QByteArray("000a00020000003c") << 131072;
    QTest::newRow("broker channel max is smaller") << 3000 << 131072 << 0 << 2047 << 131072 << 0
                                                   << QByteArray("07ff000200000000") << 131072;
    QTest::newRow("broker sets no channel limit") << 10 << 131072 << 0 << 0 << 131072 << 0
                                                  << QByteArray("000a000200000000") << 131072;
    QTest::newRow("broker frame max is smaller") << 0 << 131072 << 0 << 2047 << 4096 << 60
                                                 << QByteArray("07ff00001000003c") << 4096;
    QTest::newRow("broker sets no frame limit") << 0 << 8192 << 0 << 2047 << 0 << 60
                                                << QByteArray("07ff00002000003c") << 8192;
    QTest::newRow("our heartbeat wins") << 0 << 131072 << 10 << 2047 << 131072 << 60
                                        << QByteArray("07ff00020000000a") << 131072;
}

void TstQAmqpClient::tuneTakesTheSmallerLimits()
{
    QFETCH(int, ourChannelMax);
    QFETCH(int, ourFrameMax);
    QFETCH(int, ourHeartbeat);
    QFETCH(int, brokerChannelMax);
    QFETCH(int, brokerFrameMax);
    QFETCH(int, brokerHeartbeat);
    QFETCH(QByteArray, tuneOk);
    QFETCH(int, frameMax);

    Session s;
    s.client.setChannelMax(qint16(ourChannelMax));
    s.client.setFrameMax(ourFrameMax);
    s.client.setHeartbeatDelay(qint16(ourHeartbeat));
    QVERIFY(s.open(quint16(brokerChannelMax), quint32(brokerFrameMax), quint16(brokerHeartbeat)));
    QCOMPARE(s.broker.frames.at(s.broker.find(10, 31)).arguments().toHex(), tuneOk);
    QCOMPARE(s.client.frameMax(), frameMax);
    QAmqpClientPrivate *d = QAmqpClientPrivate::get(&s.client);
    QCOMPARE(d->heartbeatTimer->isActive(), s.client.heartbeatDelay() > 0);
    if (s.client.heartbeatDelay() > 0)
        QCOMPARE(d->heartbeatTimer->interval(), s.client.heartbeatDelay() * 1000);
}

void TstQAmqpClient::limitsAreFixedWhileConnected()
{
    QAmqpClient client;
    client.setFrameMax(1000);
    QCOMPARE(client.frameMax(), 4096);
    Session s;
    QVERIFY(s.open());
    s.client.setChannelMax(5);
    s.client.setFrameMax(8192);
    s.client.setHeartbeatDelay(5);
    QCOMPARE(s.client.channelMax(), qint16(0));
    QCOMPARE(s.client.frameMax(), 131072);
    QCOMPARE(s.client.heartbeatDelay(), qint16(0));
}

void TstQAmqpClient::missingMechanismEndsTheConnection()
{
    FakeBroker broker;
    QAmqpClient client;
    TestSupport::MessageLog log;
    client.connectToHost(broker.url());
    QTRY_COMPARE(broker.header.size(), 8);
    broker.sendStart("PLAIN EXTERNAL");
    QTRY_COMPARE(client.socketState(), QAbstractSocket::UnconnectedState);
    QCOMPARE(broker.find(10, 11), -1);
    QVERIFY(log.contains(QtWarningMsg, QStringLiteral("login mechanism")));
}

void TstQAmqpClient::framingErrors_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("code");
    QTest::addColumn<QByteArray>("text");

    QTest::newRow("wrong end of frame") << frame(8, 0, QByteArray(), 0xCD) << 505 << QByteArray("wrong end of frame");
    QTest::newRow("content header on channel 0")
        << frame(2, 0, QByteArray::fromHex("003C00000000000000000000")) << 504
        << QByteArray("channel number must be greater than zero");
    QTest::newRow("heartbeat on channel 3") << frame(8, 3, QByteArray()) << 501
                                            << QByteArray("heartbeat must have channel id zero");
    QTest::newRow("unknown frame type") << frame(4, 0, QByteArray()) << 501 << QByteArray("invalid frame type");
    // Only the header of a frame announced larger than the frame maximum:
    // the client must not wait and buffer for it.
    QTest::newRow("announced size above frame max") << QByteArray::fromHex("0300017FFFFFFF") << 501
                                                    << QByteArray("frame size too large");
}

void TstQAmqpClient::framingErrors()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, code);
    QFETCH(QByteArray, text);
    Session s;
    QVERIFY(s.open());
    TestSupport::MessageLog log;
    s.broker.send(bytes);
    QVERIFY(s.broker.waitFor(10, 50));
    const QByteArray close = s.broker.frames.at(s.broker.find(10, 50)).arguments();
    QCOMPARE(int(u16(close, 0)), code);
    QCOMPARE(close.mid(3, close.at(2)), text);
    QTRY_COMPARE(s.client.socketState(), QAbstractSocket::UnconnectedState);
    QVERIFY(log.contains(QtWarningMsg, QStringLiteral("broken frame")));
}

void TstQAmqpClient::framesAcrossReads()
{
    Session s;
    QVERIFY(s.open());
    QAmqpQueue *a = s.client.createQueue(QStringLiteral("a"));
    QAmqpQueue *b = s.client.createQueue(QStringLiteral("b"));
    QSignalSpy openedA(a, &QAmqpChannel::opened);
    QSignalSpy openedB(b, &QAmqpChannel::opened);
    // Two complete frames in one write: both dispatched.
    s.broker.send(method(quint16(a->channelNumber()), 20, 11, longString("")) +
                  method(quint16(b->channelNumber()), 20, 11, longString("")));
    QTRY_COMPARE(openedA.count(), 1);
    QTRY_COMPARE(openedB.count(), 1);

    // One frame in two writes: dispatched once, after the second.
    QSignalSpy declared(a, &QAmqpQueue::declared);
    const QByteArray declareOk = method(quint16(a->channelNumber()), 50, 11, shortString("a") + be<quint32>(0) + be<quint32>(0));
    s.broker.send(declareOk.left(5));
    QTRY_VERIFY(s.broker.socket()->bytesToWrite() == 0);
    QCoreApplication::processEvents();
    QCOMPARE(declared.count(), 0);
    s.broker.send(declareOk.mid(5));
    QTRY_COMPARE(declared.count(), 1);
}

void TstQAmqpClient::forcedCloseReconnects()
{
    Session s;
    s.client.setAutoReconnect(true, 10);
    QVERIFY(s.open());
    QSignalSpy errors(&s.client, qOverload<QAMQP::Error>(&QAmqpClient::error));
    QSignalSpy disconnected(&s.client, &QAmqpClient::disconnected);
    TestSupport::MessageLog log;
    s.broker.send(method(0, 10, 50, be<quint16>(320) + shortString("CONNECTION_FORCED - test") + be<quint16>(0) +
                                        be<quint16>(0)));
    QTRY_COMPARE(errors.count(), 1);
    QCOMPARE(errors.at(0).at(0).value<QAMQP::Error>(), QAMQP::ConnectionForcedError);
    QCOMPARE(s.client.errorString(), QStringLiteral("CONNECTION_FORCED - test"));
    // No close-ok: a forced close is acted on as if it were one.
    QCOMPARE(s.broker.find(10, 51), -1);
    QTRY_COMPARE(disconnected.count(), 1);
    QTRY_COMPARE(s.broker.connections, 2);
    QVERIFY(s.broker.handshake());
    QTRY_VERIFY(s.client.isConnected());
}

void TstQAmqpClient::otherCloseDoesNotReconnect()
{
    Session s;
    s.client.setAutoReconnect(true, 10);
    QVERIFY(s.open());
    QSignalSpy errors(&s.client, qOverload<QAMQP::Error>(&QAmqpClient::error));
    QSignalSpy disconnected(&s.client, &QAmqpClient::disconnected);
    TestSupport::MessageLog log;
    s.broker.send(method(0, 10, 50, be<quint16>(406) + shortString("PRECONDITION_FAILED") + be<quint16>(50) +
                                        be<quint16>(10)));
    QTRY_COMPARE(errors.count(), 1);
    QCOMPARE(errors.at(0).at(0).value<QAMQP::Error>(), QAMQP::PreconditionFailedError);
    QTRY_COMPARE(disconnected.count(), 1);
    QVERIFY(s.broker.waitFor(10, 51));
    s.broker.closeSocket();
    QTRY_COMPARE(disconnected.count(), 2);
    QAmqpClientPrivate *d = QAmqpClientPrivate::get(&s.client);
    QVERIFY(!d->reconnectPending);
    QVERIFY(!d->reconnectTimer->isActive());
}

// A broker that closes the connection with an error says why (a refused login
// is closed so before the tuning); its words stay told while the connection is
// down, and go with the next attempt, whether it opens or cannot reach the
// broker. The password the broker echoes stays out of the log.
void TstQAmqpClient::brokerCloseIsToldUntilTheNextAttempt()
{
    const QByteArray refusal = "ACCESS_REFUSED - Login was refused for user 'user' with password 'secret'";
    TestSupport::MessageLog log;
    for (const bool opens : {true, false}) {
        FakeBroker broker;
        QAmqpClient client;
        client.connectToHost(broker.url());
        QVERIFY(QTest::qWaitFor([&] { return broker.header.size() == 8; }, 5000));
        broker.sendStart();
        QVERIFY(broker.waitFor(10, 11));
        broker.send(method(0, 10, 50, be<quint16>(403) + shortString(refusal) + be<quint16>(0) + be<quint16>(0)));
        QTRY_COMPARE(client.brokerCloseText(), QString::fromLatin1(refusal));
        QVERIFY(broker.waitFor(10, 51));
        broker.closeSocket();
        QTRY_COMPARE(client.socketState(), QAbstractSocket::UnconnectedState);
        QCOMPARE(client.brokerCloseText(), QString::fromLatin1(refusal));
        QVERIFY(log.contains(QtWarningMsg, QStringLiteral("closed the connection: 403 ACCESS_REFUSED")));
        const QString logged = log.texts().join(QLatin1Char('\n'));
        QVERIFY2(!logged.contains(QStringLiteral("secret")), qPrintable(logged));
        if (opens) {
            client.connectToHost(broker.url());
            QTRY_COMPARE(broker.connections, 2);
            QVERIFY(broker.handshake());
            QTRY_VERIFY(client.isConnected());
        } else {
            QTcpServer closed;
            QVERIFY(closed.listen(QHostAddress::LocalHost));
            const quint16 port = closed.serverPort();
            closed.close();
            QSignalSpy failed(&client, &QAmqpClient::socketError);
            client.connectToHost(QStringLiteral("amqp://user:secret@127.0.0.1:%1/").arg(port));
            QTRY_VERIFY(!failed.isEmpty());
        }
        QCOMPARE(client.brokerCloseText(), QString());
    }
}

void TstQAmqpClient::backOffSchedule()
{
    // A port that refuses: every attempt fails, and the interval grows.
    QTcpServer closed;
    QVERIFY(closed.listen(QHostAddress::LocalHost));
    const quint16 port = closed.serverPort();
    closed.close();

    QAmqpClient client;
    client.setAutoReconnect(true, 0);
    QAmqpClientPrivate *d = QAmqpClientPrivate::get(&client);
    TestSupport::MessageLog log;
    QSignalSpy errors(&client, &QAmqpClient::socketError);
    client.connectToHost(QStringLiteral("amqp://u:p@127.0.0.1:%1/").arg(port));
    const QList<int> expected{1000, 5000, 25000, 125000, 125000};
    for (int i = 0; i < expected.size(); ++i) {
        QTRY_COMPARE(errors.count(), i + 1);
        QVERIFY(d->reconnectTimer->isActive());
        QCOMPARE(d->reconnectTimer->interval(), expected.at(i));
        // The test does not wait the interval out: it fires the attempt.
        d->reconnectTimer->stop();
        QMetaObject::invokeMethod(&client, "_q_reconnectTimeout");
    }

    // After a connection succeeds, the next failure waits 1000 ms again.
    FakeBroker broker;
    client.disconnectFromHost();
    client.connectToHost(broker.url());
    QVERIFY(broker.handshake());
    QTRY_VERIFY(client.isConnected());
    broker.socket()->abort();
    QTRY_VERIFY(d->reconnectTimer->isActive());
    QCOMPARE(d->reconnectTimer->interval(), 1000);
}

void TstQAmqpClient::brokerDownIsWarnedOnce()
{
    // Connections made one after another to a broker that drops them: the
    // first failure is a warning, the repeats are not, until one gets through.
    FakeBroker broker;
    const QString failure = QStringLiteral("connection to 127.0.0.1:%1 failed").arg(broker.port());
    TestSupport::MessageLog log;
    QAmqpClient first;
    first.connectToHost(broker.url());
    QVERIFY(broker.handshake());
    QTRY_VERIFY(first.isConnected());
    QSignalSpy firstErrors(&first, &QAmqpClient::socketError);
    broker.socket()->abort();
    QTRY_COMPARE(firstErrors.count(), 1);

    QAmqpClient second;
    QSignalSpy secondErrors(&second, &QAmqpClient::socketError);
    second.connectToHost(broker.url());
    QTRY_COMPARE(broker.connections, 2);
    broker.socket()->abort();
    QTRY_COMPARE(secondErrors.count(), 1);
    QCOMPARE(log.warnings().filter(failure).size(), 1);
    QCOMPARE(log.debugs().filter(failure).size(), 1);

    QAmqpClient third;
    third.connectToHost(broker.url());
    QTRY_COMPARE(broker.connections, 3);
    QVERIFY(broker.handshake());
    QTRY_VERIFY(third.isConnected());
    QVERIFY(log.contains(QtInfoMsg, QStringLiteral("connected to 127.0.0.1:%1 again").arg(broker.port())));
    QSignalSpy thirdErrors(&third, &QAmqpClient::socketError);
    broker.socket()->abort();
    QTRY_COMPARE(thirdErrors.count(), 1);
    QCOMPARE(log.warnings().filter(failure).size(), 2);
}

void TstQAmqpClient::silentBrokerIsDetected()
{
    Session s;
    s.client.setAutoReconnect(true, 10);
    TestSupport::MessageLog log;
    QVERIFY(s.open(2047, 131072, 1));
    QCOMPARE(QAmqpClientPrivate::get(&s.client)->heartbeatWatch->interval(), 2000);
    // The broker says nothing more; within two heartbeat intervals the client
    // gives the connection up and makes a new one.
    QSignalSpy disconnected(&s.client, &QAmqpClient::disconnected);
    QElapsedTimer clock;
    clock.start();
    QTRY_COMPARE_WITH_TIMEOUT(disconnected.count(), 1, 5000);
    QVERIFY2(clock.elapsed() <= 3000, qPrintable(QString::number(clock.elapsed())));
    QVERIFY(log.contains(QtWarningMsg, QStringLiteral("taken as dead")));
    QTRY_COMPARE(s.broker.connections, 2);
}

void TstQAmqpClient::channelNumbersPerConnection()
{
    QAmqpClient first;
    QAmqpClient second;
    QCOMPARE(first.createExchange(QStringLiteral("x"))->channelNumber(), 1);
    QCOMPARE(second.createQueue()->channelNumber(), 1);
    QCOMPARE(first.createQueue()->channelNumber(), 2);
    QCOMPARE(first.createQueue(5)->channelNumber(), 5);
    QCOMPARE(first.createQueue()->channelNumber(), 6);
    // A number another object of the connection holds is shared; it is not opened twice.
    QAmqpQueue *shared = first.createQueue(QStringLiteral("shared"), 2);
    QCOMPARE(shared->channelNumber(), 2);
    // The same name gives the same object, whatever number is asked for.
    QCOMPARE(first.createExchange(QStringLiteral("x"), 9)->channelNumber(), 1);

    // Numbers held by live objects are not handed out again after a disconnect.
    TestSupport::MessageLog log;
    Session s;
    QAmqpQueue *a = s.client.createQueue();
    QVERIFY(s.open());
    s.broker.socket()->abort();
    QTRY_VERIFY(!s.client.isConnected());
    QAmqpQueue *b = s.client.createQueue();
    QVERIFY(b->channelNumber() != a->channelNumber());
    // A deleted object gives its number back.
    const int freed = a->channelNumber();
    delete a;
    QAmqpQueue *c = s.client.createQueue(freed);
    QCOMPARE(c->channelNumber(), freed);
}

void TstQAmqpClient::channelNumbersStayWithinTheMaximum()
{
    Session s;
    QVERIFY(s.open(2, 131072, 0));
    TestSupport::MessageLog log;
    QCOMPARE(s.client.createQueue()->channelNumber(), 1);
    QCOMPARE(s.client.createQueue()->channelNumber(), 2);
    QAmqpQueue *third = s.client.createQueue();
    QCOMPARE(third->channelNumber(), 0);
    QVERIFY(log.contains(QtWarningMsg, QStringLiteral("no free channel number")));
    // One asked for by number above the maximum is never opened.
    QAmqpQueue *above = s.client.createQueue(7);
    QCOMPARE(above->channelNumber(), 7);
    QVERIFY(log.contains(QtWarningMsg, QStringLiteral("outside this connection's range")));
    QTRY_COMPARE(s.broker.frames.size(), 5); // start-ok, tune-ok, open, channel.open x2
    for (const Frame &f : qAsConst(s.broker.frames)) {
        if (f.is(20, 10))
            QVERIFY(f.channel >= 1 && f.channel <= 2);
    }
}

void TstQAmqpClient::channelCloseByBroker()
{
    Session s;
    QVERIFY(s.open());
    QAmqpExchange *exchange = s.client.createExchange(QStringLiteral("x"));
    QVERIFY(s.openChannel(exchange->channelNumber()));
    QTRY_VERIFY(exchange->isOpen());
    QSignalSpy errors(exchange, qOverload<QAMQP::Error>(&QAmqpChannel::error));
    QSignalSpy closed(exchange, &QAmqpChannel::closed);
    TestSupport::MessageLog log;
    s.broker.send(method(quint16(exchange->channelNumber()), 20, 40,
                         be<quint16>(406) + shortString("PRECONDITION_FAILED") + be<quint16>(40) + be<quint16>(10)));
    QTRY_COMPARE(closed.count(), 1);
    QCOMPARE(errors.count(), 1);
    QCOMPARE(errors.at(0).at(0).value<QAMQP::Error>(), QAMQP::PreconditionFailedError);
    QCOMPARE(exchange->error(), QAMQP::PreconditionFailedError);
    QVERIFY(!exchange->isOpen());
    QVERIFY(s.broker.waitFor(20, 41));

    // close() on a closed channel sends nothing; on an open one 200 "OK".
    const int before = s.broker.frames.size();
    exchange->close();
    QCoreApplication::processEvents();
    QCOMPARE(s.broker.frames.size(), before);
}

void TstQAmqpClient::exchangeDeclareAndPublish()
{
    Session s;
    QAmqpExchange *exchange = s.client.createExchange(QStringLiteral("events"));
    exchange->declare(QStringLiteral("fanout"), QAmqpExchange::Durable);
    QAmqpExchange *unnamed = s.client.createExchange();
    QVERIFY(s.open());
    QVERIFY(s.openChannel(exchange->channelNumber()));
    QVERIFY(s.broker.waitFor(40, 10));
    const QByteArray declare = s.broker.frames.at(s.broker.find(40, 10)).arguments();
    QCOMPARE(declare, QByteArray("\x00\x00\x06" "events\x06" "fanout\x02\x00\x00\x00\x00", 21));
    QSignalSpy declared(exchange, &QAmqpExchange::declared);
    s.broker.send(method(quint16(exchange->channelNumber()), 40, 11));
    QTRY_COMPARE(declared.count(), 1);

    // An exchange without a name is never declared.
    TestSupport::MessageLog log;
    s.broker.send(method(quint16(unnamed->channelNumber()), 20, 11, longString("")));
    QTRY_VERIFY(unnamed->isOpen());
    unnamed->declare(QAmqpExchange::Topic);
    QCOMPARE(s.broker.find(40, 10, s.broker.find(40, 10) + 1), -1);

    QAmqpMessage::PropertyHash properties;
    properties.insert(QAmqpMessage::Expiration, 60000u);
    exchange->publish(QStringLiteral("hello"), QStringLiteral("key"), properties);
    QTRY_VERIFY(s.broker.frames.size() >= 2 && s.broker.frames.last().type == 3);
    const int publish = s.broker.find(60, 40);
    QVERIFY(publish >= 0);
    QCOMPARE(s.broker.frames.at(publish).arguments(), QByteArray("\x00\x00\x06" "events\x03" "key\x00", 14));
    const QByteArray header = s.broker.frames.at(publish + 1).payload;
    QCOMPARE(u16(header, 0), quint16(60));
    QCOMPARE(header.mid(4, 8).toHex(), QByteArray("0000000000000005"));
    QCOMPARE(u16(header, 12), quint16(0xE100));
    QCOMPARE(header.mid(14), QByteArray("\x0Atext.plain\x05utf-8\x00\x00\x00\x00\x05" "60000", 27));
    QCOMPARE(s.broker.frames.at(publish + 2).payload, QByteArray("hello"));

    // A content type among the properties replaces the MIME type argument.
    properties.insert(QAmqpMessage::ContentType, QStringLiteral("application/json"));
    exchange->publish(QByteArray("{}"), QString(), QStringLiteral("text/plain"), properties);
    QTRY_VERIFY(s.broker.find(60, 40, publish + 1) > publish);
    const QByteArray second = s.broker.frames.at(s.broker.find(60, 40, publish + 1) + 1).payload;
    QVERIFY(second.contains("\x10" "application/json"));
    QVERIFY(!second.contains("text/plain"));
}

void TstQAmqpClient::publishSplitsBodies()
{
    Session s;
    QVERIFY(s.open());
    QAmqpExchange *exchange = s.client.createExchange(QStringLiteral("big"));
    QVERIFY(s.openChannel(exchange->channelNumber()));
    QTRY_VERIFY(exchange->isOpen());
    QByteArray message(300000, 'm');
    message[131064] = 'X';
    exchange->publish(message, QString(), QStringLiteral("application/octet-stream"));
    exchange->publish(QByteArray(), QString(), QStringLiteral("application/octet-stream"));
    // start-ok, tune-ok, open, channel.open; publish, header, 3 bodies; publish, header
    QTRY_COMPARE(s.broker.frames.size(), 11);
    const int publish = s.broker.find(60, 40);
    QCOMPARE(s.broker.frames.at(publish + 1).type, quint8(2));
    QCOMPARE(s.broker.frames.at(publish + 1).payload.mid(4, 8).toHex(), QByteArray("00000000000493e0"));
    QList<int> sizes;
    for (int i = publish + 2; i < s.broker.frames.size() && s.broker.frames.at(i).type == 3; ++i)
        sizes.append(s.broker.frames.at(i).payload.size());
    QCOMPARE(sizes, (QList<int>{131064, 131064, 37872}));
    QCOMPARE(s.broker.frames.at(publish + 3).payload.at(0), 'X');
    // An empty message has a header and no body.
    const int empty = s.broker.find(60, 40, publish + 1);
    QCOMPARE(s.broker.frames.at(empty + 1).type, quint8(2));
    QCOMPARE(empty + 2, 11);
}

void TstQAmqpClient::queueDeclareBindConsume()
{
    Session s;
    QAmqpQueue *queue = s.client.createQueue();
    QAmqpTable arguments;
    arguments.insert(QStringLiteral("x-message-ttl"), 60000u);
    queue->declare(QAmqpQueue::Exclusive, arguments);
    queue->bind(QStringLiteral("events"), QString());
    QVERIFY(s.open());
    QVERIFY(s.openChannel(queue->channelNumber()));
    QVERIFY(s.broker.waitFor(50, 20));
    const int declareAt = s.broker.find(50, 10);
    QCOMPARE(s.broker.find(50, 20), declareAt + 1); // the binding right after, before declare-ok
    QCOMPARE(s.broker.frames.at(declareAt).arguments().toHex(),
             QByteArray("0000" "00" "04" "00000013" "0d782d6d6573736167652d74746c" "49" "0000ea60"));

    QSignalSpy declared(queue, &QAmqpQueue::declared);
    s.broker.send(method(quint16(queue->channelNumber()), 50, 11,
                         shortString("amq.gen-1") + be<quint32>(0) + be<quint32>(0)));
    QTRY_COMPARE(declared.count(), 1);
    QCOMPARE(queue->name(), QStringLiteral("amq.gen-1"));
    QVERIFY(queue->isDeclared());
    QVERIFY(queue->consume());
    QVERIFY(!queue->consume()); // requested, not yet confirmed
    s.broker.send(method(quint16(queue->channelNumber()), 60, 21, shortString("tag-1")));
    QSignalSpy consuming(queue, &QAmqpQueue::consuming);
    QTRY_COMPARE(consuming.count(), 1);
    QCOMPARE(queue->consumerTag(), QStringLiteral("tag-1"));
    QVERIFY(!queue->consume());
    QVERIFY(queue->isConsuming());

    queue->get();
    QVERIFY(s.broker.waitFor(60, 70));
    QCOMPARE(s.broker.frames.at(s.broker.find(60, 70)).arguments(), QByteArray("\x00\x00\x09" "amq.gen-1\x01", 13));

    QVERIFY(queue->cancel());
    QVERIFY(s.broker.waitFor(60, 30));
    QSignalSpy cancelled(queue, &QAmqpQueue::cancelled);
    s.broker.send(method(quint16(queue->channelNumber()), 60, 31, shortString("other")));
    s.broker.send(method(quint16(queue->channelNumber()), 60, 31, shortString("tag-1")));
    QTRY_COMPARE(cancelled.count(), 1);
    QVERIFY(!queue->isConsuming());

    // A queue that was never declared is not removed.
    QAmqpQueue *fresh = s.client.createQueue(QStringLiteral("fresh"));
    QTRY_VERIFY(s.broker.frames.last().is(20, 10) && s.broker.frames.last().channel == fresh->channelNumber());
    const int frames = s.broker.frames.size();
    fresh->remove();
    QCoreApplication::processEvents();
    QCOMPARE(s.broker.frames.size(), frames);
}

void TstQAmqpClient::channelsAreFoundByName()
{
    Session s;
    QVERIFY(s.open());
    QAmqpExchange *exchange = s.client.createExchange(QStringLiteral("x"));
    QCOMPARE(s.client.createExchange(QStringLiteral("x")), exchange);
    QAmqpExchange *unnamed = s.client.createExchange();
    QCOMPARE(s.client.createExchange(), unnamed);
    QVERIFY(unnamed != exchange);

    // A queue that the broker names is found under that name once declared.
    QAmqpQueue *queue = s.client.createQueue();
    QVERIFY(s.openChannel(queue->channelNumber()));
    queue->declare(QAmqpQueue::Exclusive);
    QVERIFY(s.broker.waitFor(50, 10));
    QSignalSpy declared(queue, &QAmqpQueue::declared);
    s.broker.send(method(quint16(queue->channelNumber()), 50, 11,
                         shortString("amq.gen-7") + be<quint32>(0) + be<quint32>(0)));
    QTRY_COMPARE(declared.count(), 1);
    QCOMPARE(s.client.createQueue(QStringLiteral("amq.gen-7")), queue);

    // A deleted channel is forgotten: asking again makes a new, working object.
    delete queue;
    QAmqpQueue *again = s.client.createQueue(QStringLiteral("amq.gen-7"));
    QVERIFY(again);
    QCOMPARE(again->name(), QStringLiteral("amq.gen-7"));
    QVERIFY(s.openChannel(again->channelNumber()));
    QTRY_VERIFY(again->isOpen());
    delete exchange;
    QAmqpExchange *renewed = s.client.createExchange(QStringLiteral("x"));
    QVERIFY(renewed);
    QCOMPARE(renewed->name(), QStringLiteral("x"));
}

void TstQAmqpClient::queueAssemblesMessages()
{
    Session s;
    QAmqpQueue *queue = s.client.createQueue(QStringLiteral("q"));
    QVERIFY(s.open());
    QVERIFY(s.openChannel(queue->channelNumber()));
    QTRY_VERIFY(queue->isOpen());
    queue->consume(QAmqpQueue::coNoAck);
    QVERIFY(s.broker.waitFor(60, 20));
    QCOMPARE(s.broker.frames.at(s.broker.find(60, 20)).arguments().toHex(), QByteArray("00000171000200000000"));
    const quint16 ch = quint16(queue->channelNumber());
    s.broker.send(method(ch, 60, 21, shortString("t")));
    QTRY_VERIFY(queue->isConsuming());

    QSignalSpy received(queue, &QAmqpQueue::messageReceived);
    const QByteArray deliver = method(ch, 60, 60, shortString("t") + be<qint64>(7) + QByteArray(1, '\0') +
                                                      shortString("ex") + shortString("rk"));
    QAmqpTable headers;
    headers.insert(QStringLiteral("h"), QStringLiteral("Grüße"));
    QByteArray headerPayload = be<quint16>(60) + be<quint16>(0) + be<qint64>(10) + be<quint16>(0x2000);
    {
        QDataStream out(&headerPayload, QIODevice::WriteOnly | QIODevice::Append);
        out << headers;
    }
    s.broker.send(deliver + frame(2, ch, headerPayload) + frame(3, ch, "0123"));
    QTRY_VERIFY(s.broker.socket()->bytesToWrite() == 0);
    QCoreApplication::processEvents();
    QCOMPARE(received.count(), 0);
    s.broker.send(frame(3, ch, "456789"));
    QTRY_COMPARE(received.count(), 1);
    QCOMPARE(queue->size(), 1);
    const QAmqpMessage message = queue->dequeue();
    QVERIFY(message.isValid());
    QCOMPARE(message.payload(), QByteArray("0123456789"));
    QCOMPARE(message.deliveryTag(), qlonglong(7));
    QCOMPARE(message.exchangeName(), QStringLiteral("ex"));
    QCOMPARE(message.routingKey(), QStringLiteral("rk"));
    QCOMPARE(message.header(QStringLiteral("h")).toString(), QStringLiteral("Grüße"));

    // A header with body size 0 finishes the message at once.
    s.broker.send(deliver + frame(2, ch, be<quint16>(60) + be<quint16>(0) + be<qint64>(0) + be<quint16>(0)));
    QTRY_COMPARE(received.count(), 2);
    QCOMPARE(queue->dequeue().payload(), QByteArray());

    queue->reject(message, true);
    QVERIFY(s.broker.waitFor(60, 90));
    QCOMPARE(s.broker.frames.at(s.broker.find(60, 90)).arguments().toHex(), QByteArray("000000000000000701"));
}

void TstQAmqpClient::queueIgnoresStrayContent()
{
    Session s;
    QAmqpQueue *queue = s.client.createQueue(QStringLiteral("q"));
    QVERIFY(s.open());
    QVERIFY(s.openChannel(queue->channelNumber()));
    QTRY_VERIFY(queue->isOpen());
    queue->consume();
    const quint16 ch = quint16(queue->channelNumber());
    s.broker.send(method(ch, 60, 21, shortString("mine")));
    QTRY_VERIFY(queue->isConsuming());
    QSignalSpy received(queue, &QAmqpQueue::messageReceived);
    TestSupport::MessageLog log;
    auto deliver = [ch](const QByteArray &tag) {
        return method(ch, 60, 60, shortString(tag) + be<qint64>(1) + QByteArray(1, '\0') + shortString("ex") +
                                      shortString(""));
    };
    auto header = [ch](qint64 size) { return frame(2, ch, be<quint16>(60) + be<quint16>(0) + be<qint64>(size) + be<quint16>(0)); };

    // A body before any delivery; then a foreign delivery whose content must
    // not join the next message; then more bytes than announced; then a good one.
    s.broker.send(frame(3, ch, "stray"));
    s.broker.send(deliver("theirs") + header(3) + frame(3, ch, "bad"));
    s.broker.send(deliver("mine") + header(2) + frame(3, ch, "toolong"));
    s.broker.send(deliver("mine") + header(-1));
    s.broker.send(deliver("mine") + header(2) + frame(3, ch, "ok"));
    QTRY_COMPARE(received.count(), 1);
    QCOMPARE(queue->dequeue().payload(), QByteArray("ok"));
    QVERIFY(log.contains(QtWarningMsg, QStringLiteral("more body bytes")));
    QVERIFY(log.contains(QtWarningMsg, QStringLiteral("body size out of range")));
}

void TstQAmqpClient::confirms()
{
    Session s;
    QVERIFY(s.open());
    QAmqpExchange *exchange = s.client.createExchange(QStringLiteral("x"));
    QVERIFY(s.openChannel(exchange->channelNumber()));
    QTRY_VERIFY(exchange->isOpen());
    const quint16 ch = quint16(exchange->channelNumber());
    QSignalSpy enabled(exchange, &QAmqpExchange::confirmsEnabled);
    QSignalSpy delivered(exchange, &QAmqpExchange::allMessagesDelivered);
    QSignalSpy errors(exchange, qOverload<QAMQP::Error>(&QAmqpChannel::error));
    s.broker.send(method(ch, 85, 11));
    QTRY_COMPARE(enabled.count(), 1);
    // Nothing here selects confirm mode, so no tag is outstanding: an ack of 0
    // clears the (empty) list at once.
    s.broker.send(method(ch, 60, 80, be<qint64>(0) + QByteArray(1, '\0')));
    QTRY_COMPARE(delivered.count(), 1);
    s.broker.send(method(ch, 60, 50, be<quint16>(312) + shortString("NO_ROUTE") + shortString("x") + shortString("k")));
    QTRY_COMPARE(errors.count(), 1);
    QCOMPARE(errors.at(0).at(0).value<QAMQP::Error>(), QAMQP::NoRouteError);
}

void TstQAmqpClient::destroyingWhileConnected()
{
    FakeBroker broker;
    auto *client = new QAmqpClient;
    QSignalSpy connected(client, &QAmqpClient::connected);
    client->connectToHost(broker.url());
    QVERIFY(broker.handshake());
    QTRY_COMPARE(connected.count(), 1);
    QAmqpQueue *queue = client->createQueue(QStringLiteral("q"));
    QAmqpExchange *exchange = client->createExchange(QStringLiteral("x"));
    // A receiver that deletes the client from inside a dispatched frame.
    connect(queue, &QAmqpChannel::opened, client, [client] { client->deleteLater(); });
    QPointer<QAmqpClient> guard(client);
    broker.send(method(quint16(queue->channelNumber()), 20, 11, longString("")) +
                method(quint16(exchange->channelNumber()), 20, 11, longString("")));
    QTRY_VERIFY(guard.isNull());
    QVERIFY(broker.waitFor(10, 50)); // the close went out before the socket did

    // A queue deleted under a live client no longer gets its channel's frames.
    Session s;
    QVERIFY(s.open());
    QAmqpQueue *gone = s.client.createQueue(QStringLiteral("gone"));
    const quint16 ch = quint16(gone->channelNumber());
    delete gone;
    s.broker.send(method(ch, 20, 11, longString("")) + frame(3, ch, "x"));
    QTRY_VERIFY(s.broker.socket()->bytesToWrite() == 0);
    QCoreApplication::processEvents();
    QVERIFY(s.client.isConnected());
}

void TstQAmqpClient::blockedUntilUnblockedOrReconnected()
{
    Session s;
    s.client.setAutoReconnect(true, 1);
    QVERIFY(s.open());
    QVERIFY(!s.client.isBlocked());
    QSignalSpy blocked(&s.client, &QAmqpClient::blocked);
    QSignalSpy unblocked(&s.client, &QAmqpClient::unblocked);
    TestSupport::MessageLog log;

    s.broker.send(method(0, 10, 60, shortString("low on memory")));
    QTRY_COMPARE(blocked.count(), 1);
    QVERIFY(s.client.isBlocked());
    QCOMPARE(s.client.blockedReason(), QStringLiteral("low on memory"));
    QCOMPARE(blocked.first().first().toString(), QStringLiteral("low on memory"));
    QVERIFY(log.contains(QtWarningMsg, QStringLiteral("blocks publishing: low on memory")));

    s.broker.send(method(0, 10, 61));
    QTRY_COMPARE(unblocked.count(), 1);
    QVERIFY(!s.client.isBlocked());
    QVERIFY(s.client.blockedReason().isEmpty());

    // A connection that ends while blocked starts the next one unblocked.
    s.broker.send(method(0, 10, 60, shortString("low on disk")));
    QTRY_VERIFY(s.client.isBlocked());
    QSignalSpy connected(&s.client, &QAmqpClient::connected);
    s.broker.closeSocket();
    QTRY_VERIFY(!s.client.isBlocked());
    QTRY_COMPARE(s.broker.connections, 2);
    QVERIFY(s.broker.handshake());
    QTRY_COMPARE(connected.count(), 1);
    QVERIFY(!s.client.isBlocked());
}

QTEST_GUILESS_MAIN(TstQAmqpClient)
#include "tst_qamqpclient.moc"
