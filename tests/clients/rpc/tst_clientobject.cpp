// The QRPC transport against the stand-in server over real sockets: the
// handshake and its failures, requests and replies split, coalesced, late,
// missing and malformed, lost connections and reconnects, server signals, the
// heartbeat, and the settings behind them.

#include "../../support/data_streamoracle.h"
#include "../../support/messagelog.h"
#include "../../support/qrpcstandin.h"

#include "clients/rpc/clientobject.h"
#include "clients/rpc/clientobject_p.h"
#include "clients/rpc/rpcsettings.h"
#include "util/settings.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTest>

#include <memory>

using TestSupport::QrpcStandIn;

namespace {

//! The smallest interface: signal 0 is the server's ping, every other signal
//! payload is handed out as it is.
class TestInterface : public QRPC::ClientObject
{
    Q_OBJECT

public:
    using ClientObject::ClientObject;
    // The last letter takes two bytes in UTF-8, so 12 characters travel as 13 bytes and a length
    // counted in characters would show.
    QString interfaceName() const override { return QStringLiteral("TestServer Ä"); }
    //! Operation 1: returns the qint32 of the reply.
    qint32 number() { return call<qint32>(&throwAny, 1); }
    // The answer comes through done or failed, from the event loop; once context is destroyed
    // neither is called.
    void numberLater(QObject *context, std::function<void(const qint32 &)> done, QRPC::FailureCallback failed)
    {
        callLater<qint32>(&throwAny, 1, context, std::move(done), std::move(failed));
    }

signals:
    // Emitted for signal number 0; the keep-alive tests rely on it to restart the watch.
    void pingClient();
    void rawSignal(const QByteArray &payload);

protected:
    // Splits pings from the rest. Payloads that are too short for a number are also handed out, so
    // tests can count them.
    void handleSignalPacket(const QByteArray &payload) override
    {
        QDataStream in(payload);
        qint32 number = -1;
        in >> number;
        // QDataStream sets the number to 0 when a read fails, whatever it held before. Without the
        // status check an empty payload would pass for a ping.
        if (number == 0 && in.status() == QDataStream::Ok)
            emit pingClient();
        else
            emit rawSignal(payload);
    }

private:
    [[noreturn]] static void throwAny(const QString &name, const QString &message)
    {
        // No table of exceptions is given, so a name such as "Refused" ends as
        // QRPC::UnknownExceptionException.
        QRPC::throwMapped(name, message, nullptr, 0);
    }
};

// Four bytes, most significant first, as QDataStream writes by default: 5 becomes 00000005.
QByteArray int32(qint32 value)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out << value;
    return bytes;
}

// The eight bytes before each payload: the packet's id, then the payload's length. Id 0 marks a
// server signal. Length is free to disagree with what follows, which the tests for broken packets
// use.
QByteArray header(qint32 id, qint32 length)
{
    return int32(id) + int32(length);
}

//! Answers operation 1 with its request id as the number.
QrpcStandIn::Answer echoId(const QrpcStandIn::Request &request)
{
    // Sending the id back as the result lets a test prove that a call got its own reply and not
    // that of another.
    return {QrpcStandIn::reply(request.id, int32(request.id)), 0, false};
}

} // namespace

// Each test gets a new server and client, not yet connected, so that it can first set the
// handshake answer, time-out, payload cap or keep-alive.
class TestClientObject : public QObject
{
    Q_OBJECT

    QScopedPointer<QrpcStandIn> m_server;
    QScopedPointer<TestInterface> m_client;

    void connectClient()
    {
        m_client->connectToServer(m_server->host(), m_server->port());
        QVERIFY(m_client->isConnected());
    }
    // Reaches the client's private part, for checking what cannot be seen from outside: the
    // socket, the buffered bytes, and the replies, abandoned ids and ping still held.
    QRPC::ClientObjectPrivate *d() { return QRPC::ClientObjectPrivate::get(m_client.data()); }

private slots:
    void init()
    {
        m_server.reset(new QrpcStandIn);
        // The default answer; tests that need another replace the handler, even between two calls.
        m_server->setHandler(&echoId);
        m_client.reset(new TestInterface);
        m_client->setTimeout(10000);
    }
    void cleanup()
    {
        m_client.reset();
        m_server.reset();
        // An invalid QVariant clears the value that oversizedPacketDisconnects() may have set. It
        // is done here because cleanup() also runs after a test that failed half-way.
        Settings::instance()->setValue(Settings::Key("qrpc-max-payload"), QVariant(), Settings::SessionStore);
    }

    // An answer taken when it comes: never inside the call, in the order sent,
    // the failure said as the thrown call would, nothing once the caller is gone.
    void callLaterTakesTheAnswerWhenItComes_data()
    {
        QTest::addColumn<QString>("server");
        // Empty means that neither callback may run.
        QTest::addColumn<QString>("outcome");
        QTest::newRow("answers") << "answers" << "result";
        QTest::newRow("reports an exception") << "exception" << "QRPC::UnknownExceptionException";
        QTest::newRow("drops the connection") << "drops" << "QRPC::LostConnectionException";
        QTest::newRow("caller gone") << "answers" << "";
    }
    void callLaterTakesTheAnswerWhenItComes()
    {
        QFETCH(QString, server);
        QFETCH(QString, outcome);
        // The three fields of an Answer are the bytes to send, the delay in milliseconds and
        // whether the connection is dropped.
        m_server->setHandler([server](const QrpcStandIn::Request &request) {
            if (server == QLatin1String("exception"))
                return QrpcStandIn::Answer{QrpcStandIn::exceptionReply(request.id, "Refused", "no"), 0, false};
            if (server == QLatin1String("drops"))
                return QrpcStandIn::Answer{QByteArray(), 0, true};
            return echoId(request);
        });
        connectClient();
        // Held by pointer so that the "caller gone" row can destroy it while the calls are still
        // open.
        auto caller = std::make_unique<QObject>();
        QStringList seen;
        for (int i = 0; i < 2; ++i) {
            // Two calls are sent before either is answered, and the index in each text shows the
            // order of the answers. Ids are positive, so an echoed result reads as "0 result true"
            // and "1 result true".
            m_client->numberLater(
                caller.get(), [&seen, i](const qint32 &n) { seen << QStringLiteral("%1 result %2").arg(i).arg(n > 0 ? "true" : "false"); },
                [&seen, i](const QRPC::CallFailure &failure) { seen << QStringLiteral("%1 %2").arg(i).arg(failure.typeName); });
        }
        QVERIFY(seen.isEmpty());
        // Nothing has been handed out yet, so destroying the context now must silence both
        // callbacks.
        if (outcome.isEmpty())
            caller.reset();
        // Reaches 0 for a caller that is gone too: its calls are settled all the same, only not
        // told.
        QTRY_COMPARE(m_client->callsAwaitingReply(), 0);
        // The answers are posted by then: one turn of the loop hands them out.
        QCoreApplication::processEvents();
        if (outcome.isEmpty()) {
            QVERIFY(seen.isEmpty());
            return;
        }
        const QString shown = outcome == QLatin1String("result") ? QStringLiteral("result true") : outcome;
        QCOMPARE(seen.size(), 2);
        QCOMPARE(seen.at(0), QStringLiteral("0 ") + shown);
        // A call sent as the connection goes may fail already at its write.
        if (server == QLatin1String("drops"))
            QVERIFY2(seen.at(1).startsWith(QStringLiteral("1 QRPC::")) && !seen.at(1).contains("result"), qPrintable(seen.at(1)));
        else
            QCOMPARE(seen.at(1), QStringLiteral("1 ") + shown);
    }

    void handshakeSendsTheNameAndReadsTheAnswer_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<QString>("failure");
        QTest::newRow("accepted") << 0 << QString();
        QTest::newRow("no object") << 1 << "Failed to instantiate server object";
        QTest::newRow("no name") << 2 << "Failed to get server object name";
        QTest::newRow("other") << 3 << "Unknown handshake error";
        // This byte would be -1 if read as signed; it must end as an unknown answer like 3 does.
        QTest::newRow("high byte") << 0xff << "Unknown handshake error";
    }
    void handshakeSendsTheNameAndReadsTheAnswer()
    {
        QFETCH(int, answer);
        QFETCH(QString, failure);
        m_server->setHandshakeAnswer(answer);
        // Stays empty when nothing is thrown, so that one comparison serves both the accepted and
        // the refused rows.
        QString thrown;
        try {
            m_client->connectToServer(m_server->host(), m_server->port());
        } catch (const QRPC::ConnectFailedException &e) {
            thrown = e.message();
        }
        QCOMPARE(thrown, failure);
        // The name must have arrived whatever the answer was.
        QCOMPARE(m_server->interfaceNames(), QStringList{QStringLiteral("TestServer Ä")});
        if (failure.isEmpty()) {
            // The result is stored first, because the order in which a macro's arguments are
            // evaluated is not fixed and the last request must be read after the call.
            const qint32 n = m_client->number();
            QCOMPARE(n, m_server->requests().last().id);
        }
    }

    // The same handshake, waited for by the event loop: the call returns at
    // once and the result comes later, a silent server's after the time-out.
    void connectLaterNeverWaits_data()
    {
        // Values from 0 up are sent as the handshake byte and -1 keeps the server silent. The
        // server never sees -2: it makes the test pick a port nobody listens on.
        QTest::addColumn<int>("answer");
        QTest::addColumn<QString>("failure");
        QTest::newRow("accepted") << 0 << QString();
        QTest::newRow("no object") << 1 << "Failed to instantiate server object";
        QTest::newRow("silent") << -1 << "Handshake timed out";
        QTest::newRow("closed port") << -2 << "Connection refused";
    }
    void connectLaterNeverWaits()
    {
        QFETCH(int, answer);
        QFETCH(QString, failure);
        // The configured time-out, so that the silent row can compare the elapsed time with the
        // same value at the end.
        m_client->setTimeout(QRPC::timeout());
        quint16 port = m_server->port();
        if (answer == -2) {
            // The system picks a free port; the probe closes at the end of this block and leaves
            // the number of a closed port.
            QTcpServer probe;
            QVERIFY(probe.listen(QHostAddress::LocalHost));
            port = probe.serverPort();
        } else {
            m_server->setHandshakeAnswer(answer);
        }
        QObject context;
        bool done = false;
        QString said;
        QElapsedTimer clock;
        clock.start();
        // The callback gets a null pointer on success, and otherwise a failure to read the message
        // from.
        m_client->connectLater(m_server->host(), port, &context, [&](const QRPC::CallFailure *f) {
            done = true;
            said = f ? f->message : QString();
        });
        // Far less than the time-out, so a call that waited for the silent server would be caught.
        QVERIFY2(clock.elapsed() < 1000, QByteArray::number(clock.elapsed()).constData());
        // The result may not be handed out inside the call, even when the attempt fails quickly.
        QVERIFY(!done);
        QVERIFY(!m_client->isConnected());
        QVERIFY(m_client->isConnecting());
        // A second attempt is refused while the first is under way, and the first must still
        // finish normally below.
        QVERIFY_EXCEPTION_THROWN(m_client->connectLater(m_server->host(), port, &context, {}),
                                 QRPC::AlreadyConnectedException);
        // Leaves room for the silent row, which takes the full time-out before it reports.
        QTRY_VERIFY_WITH_TIMEOUT(done, 30000);
        // An empty text is contained in any other, so for the accepted row it is the checks below
        // that decide.
        QVERIFY2(said.contains(failure), qPrintable(said));
        QVERIFY(!m_client->isConnecting());
        QCOMPARE(m_client->isConnected(), failure.isEmpty());
        if (failure.isEmpty()) {
            QCOMPARE(m_server->interfaceNames(), QStringList{ QStringLiteral("TestServer Ä") });
            const qint32 n = m_client->number();
            QCOMPARE(n, m_server->requests().last().id);
        } else {
            // A failed attempt leaves no socket behind.
            QVERIFY(!d()->socket);
        }
        // With a time-out of 10000 ms at least 9500 must have passed, which shows that the client
        // did wait and did not fail early for another reason.
        if (answer == -1)
            QVERIFY2(clock.elapsed() >= QRPC::timeout() - 500, QByteArray::number(clock.elapsed()).constData());
    }

    void handshakeBytesMatchTheOracle()
    {
        // The stand-in decodes the name; this checks the bytes themselves.
        QTcpServer raw;
        QVERIFY(raw.listen(QHostAddress::LocalHost));
        // Short, because this connect can only end in a time-out.
        m_client->setTimeout(200);
        QByteArray received;
        // These handlers run only when this thread's event loop turns, which is after the connect
        // has given up. The system completes the connection from the listen queue all the same, so
        // the client can write its name.
        connect(&raw, &QTcpServer::newConnection, this, [&] {
            QTcpSocket *s = raw.nextPendingConnection();
            connect(s, &QTcpSocket::readyRead, this, [&, s] { received += s->readAll(); });
        });
        // The blocking connect cannot serve the server on this thread; the
        // handshake times out, which is the case to check as well.
        QString thrown;
        try {
            m_client->connectToServer(QStringLiteral("127.0.0.1"), raw.serverPort());
        } catch (const QRPC::ConnectFailedException &e) {
            thrown = e.message();
        }
        QCOMPARE(thrown, QStringLiteral("Handshake timed out"));
        // The bytes were sent before the client gave up and are read now.
        QTRY_VERIFY(!received.isEmpty());
        // The length, 13, then the name in UTF-8: 11 ASCII bytes and two for the last letter.
        const QList<QByteArray> expected =
            TestSupport::streamOracle({{"i32:13", "raw:" + QByteArray("TestServer \xc3\x84").toHex()}});
        QCOMPARE(expected.size(), 1);
        QCOMPARE(received.toHex(), expected.first().toHex());
    }

    void connectToAClosedPortFails()
    {
        // Listening and closing again gives the number of a port that is free but refuses
        // connections.
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost));
        const quint16 port = probe.serverPort();
        probe.close();
        QVERIFY_EXCEPTION_THROWN(m_client->connectToServer(QStringLiteral("127.0.0.1"), port),
                                 QRPC::ConnectFailedException);
        QVERIFY(!m_client->isConnected());
        QVERIFY(!d()->socket);
        // Sending after a failed connect must throw at once and not write to a socket that is not
        // there.
        QVERIFY_EXCEPTION_THROWN(m_client->sendPacket(int32(1)), QRPC::NotConnectedException);
    }

    // The refused second connect must leave the first connection working: a call still succeeds
    // and the server has counted one connection.
    void connectWhileConnectedLeavesTheConnection()
    {
        connectClient();
        try {
            m_client->connectToServer(m_server->host(), m_server->port());
            QFAIL("no exception");
        } catch (const QRPC::AlreadyConnectedException &e) {
            QCOMPARE(e.message(), QStringLiteral("Already connected to the server"));
            QCOMPARE(e.typeName(), QStringLiteral("QRPC::AlreadyConnectedException"));
        }
        QVERIFY(m_client->number() > 0);
        QCOMPARE(m_server->connections(), 1);
    }

    // The id returned to the caller is the one on the wire. Ids are above 0, which belongs to
    // signals, and they grow, even for an empty payload.
    void requestBytesMatchTheOracle()
    {
        connectClient();
        const qint32 id = m_client->sendPacket(QByteArray::fromHex("0000002a"));
        QVERIFY(m_server->waitForRequests(1));
        QCOMPARE(m_server->requests().first().id, id);
        QCOMPARE(m_server->requests().first().payload, QByteArray::fromHex("0000002a"));
        QVERIFY(id > 0);
        QVERIFY(m_client->sendPacket(QByteArray()) > id);
    }

    void repliesSplitIntoSingleBytes()
    {
        // A reply of 14 bytes, 8 of header, 2 of status and 4 of number, comes in 14 pieces. The
        // reader has to keep a header or payload that is incomplete until the rest arrives.
        m_server->setChunkSize(1);
        connectClient();
        for (int i = 0; i < 3; ++i) {
            const qint32 n = m_client->number();
            QCOMPARE(n, m_server->requests().last().id);
        }
    }

    void signalsAndReplyCoalescedInOneWrite()
    {
        connectClient();
        QSignalSpy raw(m_client.data(), &TestInterface::rawSignal);
        m_server->setHandler([](const QrpcStandIn::Request &request) {
            // Three signals stand before the reply: one with a number, one without payload and one
            // with a negative length, which must count as empty and not upset the cutting of what
            // follows.
            QByteArray bytes = QrpcStandIn::signal(int32(5)) + header(0, 0) + header(0, -3);
            bytes += QrpcStandIn::reply(request.id, int32(77));
            return QrpcStandIn::Answer{bytes, 0, false};
        });
        QCOMPARE(m_client->number(), 77);
        // Signals wait for the event loop; none is handed out inside the call.
        QCOMPARE(raw.count(), 0);
        // All three come, in the order sent, once the loop runs.
        QTRY_COMPARE(raw.count(), 3);
        QCOMPARE(raw.at(0).at(0).toByteArray(), int32(5));
        QVERIFY(raw.at(1).at(0).toByteArray().isEmpty());
        QVERIFY(raw.at(2).at(0).toByteArray().isEmpty());
    }

    void burstOfSignalsIsCutInLinearWork()
    {
        connectClient();
        QSignalSpy raw(m_client.data(), &TestInterface::rawSignal);
        // At 12 bytes a signal this makes a burst of 60000 bytes.
        constexpr int kSignals = 5000;
        QByteArray burst;
        for (int i = 1; i <= kSignals; ++i)
            burst += QrpcStandIn::signal(int32(i));
        m_server->setHandler([burst](const QrpcStandIn::Request &request) {
            return QrpcStandIn::Answer{burst + QrpcStandIn::reply(request.id, int32(9)), 0, false};
        });
        QCOMPARE(m_client->number(), 9);
        QTRY_COMPARE(raw.count(), kSignals);
        QCOMPARE(raw.last().at(0).toByteArray(), int32(kSignals));
        // Each byte may be moved about once. A reader that shifted its remainder after every
        // packet would move some 5000 * 30000 = 150 million bytes here.
        QVERIFY(d()->reader.bytesMoved() <= burst.size());
    }

    void lateReplyIsDroppedAndLaterCallsUnaffected()
    {
        connectClient();
        m_client->setTimeout(50);
        m_server->setHandler([](const QrpcStandIn::Request &request) {
            // The reply leaves after 400 ms, long past the 50 ms the call waits. It carries the
            // negative id, so a later call that took it by mistake would return a negative number.
            return QrpcStandIn::Answer{QrpcStandIn::reply(request.id, int32(-request.id)), 400, false};
        });
        qint32 late = 0;
        try {
            m_client->number();
            QFAIL("no time-out");
        } catch (const QRPC::TimeoutException &e) {
            // The id is known to the server only, as the call threw instead of returning.
            late = m_server->requests().last().id;
            QCOMPARE(e.message(), QStringLiteral("waitForResponse: timed out waiting for packet %1 (50)").arg(late));
        }
        // The client remembers the id it gave up on, so that it can tell a late reply from one
        // never asked for.
        QVERIFY(d()->abandoned.contains(late));
        // Raised again so that the next call cannot time out as well.
        m_client->setTimeout(10000);
        TestSupport::MessageLog log;
        m_server->setHandler(&echoId);
        const qint32 next = m_client->number();
        QVERIFY(next > late);
        // The late reply arrives, is dropped, and its id leaves the abandoned set.
        QTRY_VERIFY_WITH_TIMEOUT(d()->abandoned.isEmpty(), 5000);
        // The late reply must not be stored, since nobody would ever fetch it.
        QVERIFY(d()->replies.isEmpty());
        // A late reply is expected and passes without a warning, unlike the one in
        // unaskedReplyIsDropped().
        QVERIFY2(log.warnings().isEmpty(), qPrintable(log.warningText()));
        const qint32 after = m_client->number();
        QCOMPARE(after, m_server->requests().last().id);
    }

    void unaskedReplyIsDropped()
    {
        connectClient();
        TestSupport::MessageLog log;
        m_server->setHandler([](const QrpcStandIn::Request &request) {
            // The stray reply goes first, so the waiting call has to pass over it and go on to its
            // own, the 2.
            return QrpcStandIn::Answer{QrpcStandIn::reply(request.id + 100000, int32(1))
                                           + QrpcStandIn::reply(request.id, int32(2)),
                                       0, false};
        });
        QCOMPARE(m_client->number(), 2);
        QVERIFY(d()->replies.isEmpty());
        QVERIFY(log.contains(QtWarningMsg, QStringLiteral("never asked for")));
    }

    void lostConnectionDuringAWait()
    {
        connectClient();
        QSignalSpy states(m_client.data(), &QRPC::ClientObject::stateChanged);
        // No bytes, and the connection dropped as soon as the request is in.
        m_server->setHandler([](const QrpcStandIn::Request &) { return QrpcStandIn::Answer{{}, 0, true}; });
        try {
            m_client->number();
            QFAIL("no exception");
        } catch (const QRPC::LostConnectionException &e) {
            QCOMPARE(e.message(), QStringLiteral("waitForResponse: lost connection to the server"));
        }
        // The state must be right by the time the exception reaches the caller, without a turn of
        // the event loop.
        QVERIFY(!m_client->isConnected());
        QVERIFY(states.count() > 0);
        QVERIFY_EXCEPTION_THROWN(m_client->sendPacket(int32(1)), QRPC::NotConnectedException);
        // The socket is kept and serves the next connection.
        m_server->setHandler(&echoId);
        // The same client connects again; the server counts a second connection and calls work as
        // before.
        connectClient();
        QCOMPARE(m_server->connections(), 2);
        const qint32 n = m_client->number();
        QCOMPARE(n, m_server->requests().last().id);
    }

    void reconnectForgetsHalfAPacket()
    {
        connectClient();
        // Half of a packet, then the connection goes.
        m_server->setHandler([](const QrpcStandIn::Request &request) {
            // Announces 100 bytes but sends 10, so 18 bytes with the header are left in the
            // reader. If they were kept, the first 90 bytes of the next connection would be taken
            // for the rest of this packet.
            return QrpcStandIn::Answer{header(request.id, 100) + QByteArray(10, 'z'), 0, true};
        });
        QVERIFY_EXCEPTION_THROWN(m_client->number(), QRPC::LostConnectionException);
        m_server->setHandler(&echoId);
        connectClient();
        const qint32 n = m_client->number();
        QCOMPARE(n, m_server->requests().last().id);
        QCOMPARE(d()->reader.buffered(), 0);
    }

    void oversizedPacketDisconnects_data()
    {
        // The cap is 2048 in each row, set on the client or through the setting.
        QTest::addColumn<qint32>("announced");
        QTest::addColumn<bool>("fromSetting");
        QTest::newRow("one past the cap") << qint32(2049) << false;
        QTest::newRow("largest") << std::numeric_limits<qint32>::max() << false;
        QTest::newRow("cap from the setting") << qint32(4096) << true;
    }
    void oversizedPacketDisconnects()
    {
        QFETCH(qint32, announced);
        QFETCH(bool, fromSetting);
        // The client already exists when the setting is written, so the cap must be read later
        // than in the constructor.
        if (fromSetting)
            Settings::instance()->setValue(Settings::Key("qrpc-max-payload"), 2048, Settings::SessionStore);
        else
            m_client->setMaxPayload(2048);
        connectClient();
        m_server->setHandler([announced](const QrpcStandIn::Request &request) {
            // Only 64 bytes follow the header: the refusal has to come from the announced length
            // alone, not after the payload has been gathered.
            return QrpcStandIn::Answer{header(request.id, announced) + QByteArray(64, 'q'), 0, false};
        });
        TestSupport::MessageLog log;
        QVERIFY_EXCEPTION_THROWN(m_client->number(), QRPC::LostConnectionException);
        QVERIFY(!m_client->isConnected());
        // The warning must give both the announced length and the cap.
        QVERIFY(log.contains(QtWarningMsg, {QStringLiteral("QRPC::ClientObject::dataReady"),
                                            QString::number(announced), QStringLiteral("2048")}));
        QCOMPARE(d()->reader.buffered(), 0);
        // A payload at the cap is fine on the next connection.
        m_server->setHandler([](const QrpcStandIn::Request &request) {
            // 2 bytes of status, 4 of number and 2042 of padding make exactly 2048. The bytes
            // behind the result do not disturb its decoding.
            return QrpcStandIn::Answer{QrpcStandIn::reply(request.id, int32(4) + QByteArray(2048 - 6, 'p')), 0,
                                       false};
        });
        connectClient();
        QCOMPARE(m_client->number(), 4);
    }

    void malformedReplies_data()
    {
        QTest::addColumn<QByteArray>("payload");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("half a status") << QByteArray(1, '\0');
        QTest::newRow("status without result") << QByteArray(2, '\0');
        // The status takes two of the five bytes, which leaves three for a number of four.
        QTest::newRow("result cut short") << QByteArray::fromHex("0000000001");
        // Status 1 announces an exception, but the payload ends before the message.
        QTest::newRow("exception without message") << QByteArray::fromHex("0001") + int32(0);
    }
    void malformedReplies()
    {
        QFETCH(QByteArray, payload);
        connectClient();
        m_server->setHandler([payload](const QrpcStandIn::Request &request) {
            // packet() sends the payload as it stands, so that even the status can be missing or
            // cut.
            return QrpcStandIn::Answer{QrpcStandIn::packet(request.id, payload), 0, false};
        });
        try {
            m_client->number();
            QFAIL("no exception");
        } catch (const QRPC::MalformedReplyException &e) {
            // The message names the operation, so the log tells which call got the bad reply.
            QVERIFY(e.message().contains(QStringLiteral("operation 1")));
        }
        // The connection stays usable.
        m_server->setHandler(&echoId);
        const qint32 n = m_client->number();
        QCOMPARE(n, m_server->requests().last().id);
    }

    void packetsRightAfterTheHandshakeAreRead()
    {
        // These bytes may arrive together with the handshake answer, so whatever is read beyond it
        // must go on to the packet reader. Of the two signals, 0 is a ping, and only 42 reaches
        // rawSignal.
        m_server->setAfterHandshake(QrpcStandIn::signal(int32(0)) + QrpcStandIn::signal(int32(42)));
        QSignalSpy raw(m_client.data(), &TestInterface::rawSignal);
        connectClient();
        QTRY_COMPARE(raw.count(), 1);
        QCOMPARE(raw.first().first().toByteArray(), int32(42));
    }

    void pingClientRestartsTheKeepAliveWatch()
    {
        // The first number is the interval of the client's own pings, where 0 turns them off; the
        // second is how long the server may stay silent.
        m_client->startKeepAlive(0, 60000);
        connectClient();
        QTimer &watch = d()->keepAliveTimer;
        QVERIFY(watch.isActive());
        QCOMPARE(watch.interval(), 60000);
        QVERIFY(!d()->pingTimer.isActive());
        // Lets 30 ms pass while the event loop runs, so that the watch has visibly run down; the
        // check below asks for 20 to leave some slack.
        QTimer gap;
        gap.setSingleShot(true);
        QSignalSpy gapSpy(&gap, &QTimer::timeout);
        gap.start(30);
        QVERIFY(gapSpy.wait());
        const int before = watch.remainingTime();
        QVERIFY(before < 60000 - 20);
        m_server->send(QrpcStandIn::signal(int32(0)));
        // The remaining time of a running timer only falls, so a rise proves that it was started
        // again.
        QTRY_VERIFY(watch.remainingTime() > before);
        QVERIFY(watch.isActive());
    }

    // A ping from the server that meets no keep-alive is reported and otherwise ignored.
    void pingClientWithoutKeepAliveWarns()
    {
        connectClient();
        TestSupport::MessageLog log;
        m_server->send(QrpcStandIn::signal(int32(0)));
        QTRY_VERIFY(log.contains(QtWarningMsg,
                                 QStringLiteral("ClientObject::onPingClient(): keep alive not enabled for this client")));
    }

    void silentServerTimesTheKeepAliveOut()
    {
        m_client->startKeepAlive(0, 20);
        connectClient();
        QSignalSpy timedOut(m_client.data(), &QRPC::ClientObject::keepAliveTimedOut);
        // Nothing disconnects at a time-out: the client only tells it, and the owner decides.
        QVERIFY(timedOut.wait());
        QVERIFY(timedOut.wait()); // it repeats each interval
        m_client->disconnectFromServer();
        // Disconnecting stops the watch, or it would go on firing for a connection that is gone.
        QVERIFY(!d()->keepAliveTimer.isActive());
        QVERIFY(!d()->socket);
    }

    void pingOfTheServerSendsOperationZeroAndNeverThrows()
    {
        connectClient();
        // Called by name through the meta-object, which returns false if there is no such slot.
        QVERIFY(QMetaObject::invokeMethod(m_client.data(), "onPingServer"));
        QVERIFY(m_server->waitForRequests(1));
        // A ping is operation 0 without arguments, four zero bytes.
        QCOMPARE(m_server->requests().last().payload, int32(0));
        // A ping that times out is logged at debug level only, and the next ping
        // goes out.
        QTRY_COMPARE(d()->pingId, 0);
        m_client->setTimeout(30);
        m_server->setHandler([](const QrpcStandIn::Request &) { return QrpcStandIn::Answer{}; });
        TestSupport::MessageLog log;
        QVERIFY(QMetaObject::invokeMethod(m_client.data(), "onPingServer"));
        QTRY_VERIFY(log.contains(QtDebugMsg, {QStringLiteral("[ClientObject::onPingServer()]caught exception:"),
                                              QStringLiteral("QRPC::TimeoutException")}));
        QVERIFY(log.warnings().isEmpty());
        QVERIFY(QMetaObject::invokeMethod(m_client.data(), "onPingServer"));
        // The third request shows that a ping that timed out makes way for the next.
        QVERIFY(m_server->waitForRequests(3));
    }

    // The ping does not wait for its answer: the object lives on the window's
    // thread, which a stopped server would otherwise hold for the whole time-out
    // at every ping. A call made meanwhile gets its own answer; the ping's comes
    // late and is dropped without a word, and only one ping waits at a time.
    void pingDoesNotWaitForTheAnswer()
    {
        connectClient();
        m_client->setTimeout(20000);
        m_server->setHandler([](const QrpcStandIn::Request &request) {
            // Silent for pings only; other calls are answered as usual.
            if (request.operation() == 0)
                return QrpcStandIn::Answer{};
            return echoId(request);
        });
        TestSupport::MessageLog log;
        QElapsedTimer clock;
        clock.start();
        QVERIFY(QMetaObject::invokeMethod(m_client.data(), "onPingServer"));
        // Half the time-out of 20 s, so a ping that waited would be far beyond it.
        QVERIFY2(clock.elapsed() < 10000, "the ping waited for the silent server");
        QVERIFY(m_server->waitForRequests(1));
        const qint32 ping = m_server->requests().last().id;
        QVERIFY(QMetaObject::invokeMethod(m_client.data(), "onPingServer"));
        // The second ping sent nothing: the one being waited for is still the first.
        QCOMPARE(d()->pingId, ping);
        // Sent before the call below, so the ping's reply is likely to arrive while number() waits
        // for its own and must not be taken for it.
        m_server->send(QrpcStandIn::reply(ping, QByteArray()));
        const qint32 n = m_client->number();
        QCOMPARE(n, m_server->requests().last().id);
        // One ping and one call, which confirms that the second ping never went out.
        QCOMPARE(m_server->requests().size(), 2);
        QTRY_COMPARE(d()->pingId, 0);
        QVERIFY(d()->replies.isEmpty());
        QVERIFY2(log.warnings().isEmpty(), qPrintable(log.warningText()));
    }

    // Whether the server answers its pings is told as soon as one goes
    // unanswered, and again when one is answered, a late answer too: the owner
    // need not wait for the keep-alive to give up.
    void pingSilenceIsTold_data()
    {
        QTest::addColumn<QString>("server");
        QTest::addColumn<int>("unanswered");
        QTest::addColumn<int>("answered");
        QTest::newRow("answers") << "answers" << 0 << 1;
        QTest::newRow("silent") << "silent" << 1 << 0;
        QTest::newRow("answers late") << "late" << 1 << 1;
    }
    void pingSilenceIsTold()
    {
        QFETCH(QString, server);
        connectClient();
        // A silent server is waited out; an answering one gets all the time it needs.
        m_client->setTimeout(server == QLatin1String("answers") ? 10000 : 300);
        m_server->setHandler([server](const QrpcStandIn::Request &request) {
            if (server == QLatin1String("answers"))
                return QrpcStandIn::Answer{ QrpcStandIn::reply(request.id, QByteArray()), 0, false };
            // The "silent" and "late" rows both start without an answer; the late one is sent
            // further down.
            return QrpcStandIn::Answer{};
        });
        QSignalSpy unanswered(m_client.data(), &QRPC::ClientObject::pingUnanswered);
        QSignalSpy answered(m_client.data(), &QRPC::ClientObject::pingAnswered);
        QVERIFY(QMetaObject::invokeMethod(m_client.data(), "onPingServer"));
        QVERIFY(m_server->waitForRequests(1));
        // Kept for the late reply, which has to carry the id of the ping it answers.
        const qint32 ping = m_server->requests().last().id;
        if (server == QLatin1String("answers")) {
            QTRY_COMPARE(answered.size(), 1);
        } else {
            QTRY_COMPARE(unanswered.size(), 1);
            QVERIFY(answered.isEmpty());
        }
        if (server == QLatin1String("late")) {
            // Sent only after pingUnanswered has come, so the client has already given up on this
            // id and must still recognise it.
            m_server->send(QrpcStandIn::reply(ping, QByteArray()));
            QTRY_COMPARE(answered.size(), 1);
        }
        // A call between is no ping: it tells nothing either way.
        m_server->setHandler(&echoId);
        const qint32 n = m_client->number();
        QCOMPARE(n, m_server->requests().last().id);
        // Gives a signal emitted wrongly for the call a chance to arrive before the counts are
        // compared.
        QCoreApplication::processEvents();
        // QTEST compares with the column, which is an int, so the size is converted to the same
        // type.
        QTEST(int(unanswered.size()), "unanswered");
        QTEST(int(answered.size()), "answered");
        QCOMPARE(d()->pingId, 0);
    }

    void pingTimerDrivesPings()
    {
        // Pings every 10 ms, with 0 turning the watch off.
        m_client->startKeepAlive(10, 0);
        connectClient();
        // Two requests show that the timer repeats.
        QTRY_VERIFY(m_server->requests().size() >= 2);
        for (const QrpcStandIn::Request &request : m_server->requests())
            QCOMPARE(request.operation(), 0);
    }

    void settings_data()
    {
        QTest::addColumn<QVariant>("heartbeat");
        QTest::addColumn<QVariant>("factor");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<int>("interval");
        QTest::addColumn<int>("timeout");
        // How often a server not connected is tried again: set, and as taken.
        QTest::addColumn<QVariant>("testEvery");
        QTest::addColumn<int>("testInterval");
        // An unset factor counts as 5: 5 * 20000 = 100000.
        QTest::newRow("defaults") << QVariant() << QVariant() << true << 20000 << 100000 << QVariant() << 10000;
        // Values that are too small are raised: the heartbeat from 500 to 1000 and the factor from
        // 2 to 3, which gives 3000. The test interval has the same lower limit of 1000.
        QTest::newRow("short") << QVariant(500) << QVariant(2) << true << 1000 << 3000 << QVariant(500) << 1000;
        // 0 turns the heartbeat off, yet the interval still reads as the lower limit and the
        // time-out as 5 * 1000.
        QTest::newRow("off") << QVariant(0) << QVariant() << false << 1000 << 5000 << QVariant(0) << 1000;
        // 2000000000 * 100 does not fit an int, so the time-out must stop at the largest int and
        // not wrap round to a negative one.
        QTest::newRow("huge") << QVariant(2000000000) << QVariant(100) << true << 2000000000
                              << std::numeric_limits<int>::max() << QVariant(2000000000) << 2000000000;
    }
    void settings()
    {
        QFETCH(QVariant, heartbeat);
        QFETCH(QVariant, factor);
        Settings *settings = Settings::instance();
        const Settings::Key heartbeatKey("qrpc-heartbeat");
        const Settings::Key factorKey("qrpc-heartbeat-timeout-f");
        // An invalid QVariant stands for "not set", so the defaults row also clears whatever was
        // there.
        settings->setValue(heartbeatKey, heartbeat, Settings::SessionStore);
        settings->setValue(factorKey, factor, Settings::SessionStore);
        const Settings::Key testKey("qrpc-connection-test-interval");
        QFETCH(QVariant, testEvery);
        settings->setValue(testKey, testEvery, Settings::SessionStore);
        QTEST(QRPC::connectionTestInterval(), "testInterval");
        settings->setValue(testKey, QVariant(), Settings::SessionStore);
        QTEST(QRPC::heartbeatEnabled(), "enabled");
        QTEST(QRPC::heartbeatInterval(), "interval");
        QTEST(QRPC::heartbeatTimeout(), "timeout");
        // The call time-out does not follow the heartbeat settings, in any row.
        QCOMPARE(QRPC::timeout(), 10000);
        // Holds because cleanup() clears the payload setting after each test.
        QCOMPARE(QRPC::maxPayload(), QRPC::defaultMaxPayload);
        // Cleared again so that tests run later see the defaults.
        settings->setValue(heartbeatKey, QVariant(), Settings::SessionStore);
        settings->setValue(factorKey, QVariant(), Settings::SessionStore);
    }
};

// Sockets and timers need an event loop, but no GUI.
QTEST_GUILESS_MAIN(TestClientObject)
#include "tst_clientobject.moc"
