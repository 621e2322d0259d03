// The display-only live previews: a source of the family's own ingest server on
// the ingest stand-in (output module, its connection id, the two 44-byte id
// packets on the frame port, the input linked to it, the module destroyed), its
// connection ended by the keep-alive watch while the picture plays and made
// again, a Tulvo channel from two plain listeners, and the transport that a
// display refuses.

#include "support/eventloopgap.h"
#include "support/ingeststandin.h"
#include "support/messagelog.h"

#include "clients/rpc/clientobject.h"
#include "clients/rpc/ingestserver.h"
#include "data/userdata.h"
#include "ingest/control.h"
#include "ingest/kelmpreview.h"
#include "ingest/server.h"
#include "ingest/tulvopreview.h"
#include "player/mediaplayerwidget.h"
#include "util/settings.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>

#include <memory>

using Ingest::KelmPreview;
using Ingest::Server;
using Ingest::TulvoPreview;
using TestSupport::IngestStandIn;
using TestSupport::MessageLog;

namespace {

void setSetting(const char *key, const QVariant &value)
{
    Settings::instance()->setValue(Settings::Key(QLatin1String(key)), value, Settings::SessionStore);
}

//! A frame port that keeps what each connection sent first.
struct FramePort
{
    FramePort()
    {
        server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&server, &QTcpServer::newConnection, [this] {
            while (QTcpSocket *socket = server.nextPendingConnection()) {
                sockets.append(socket);
                received.append(QByteArray());
                const int index = received.size() - 1;
                QObject::connect(socket, &QTcpSocket::readyRead,
                                 [this, socket, index] { received[index] += socket->readAll(); });
            }
        });
    }
    QTcpServer server;
    QList<QTcpSocket *> sockets;
    QList<QByteArray> received;
};

QByteArray idPacket(const QString &name, const QString &connectionId)
{
    const QByteArray text = (name + ":" + connectionId).toUtf8();
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out << qint32(text.size());
    return bytes + text;
}

//! Packets of the raw frame stream, written field by field from the wire
//! layout: kind (1 picture, 2 sound), compression, layout, the timecode (rate,
//! drop flag, hours, minutes, seconds, frame), then the part's own fields.
struct RawStream
{
    void le32(qint32 v)
    {
        for (int i = 0; i < 4; ++i)
            out.append(char((quint32(v) >> (8 * i)) & 0xff));
    }
    void head(char kind, int seconds, int frame)
    {
        out.append(kind).append(char(0)).append(char(0));
        for (qint32 v : {25, 1, 0, 10, 0, seconds, frame})
            le32(v);
    }
    //! An uncompressed picture: size, 8 reserved bytes, the payload.
    static QByteArray picture(int seconds, int frame, int width, int height)
    {
        RawStream s;
        s.head(1, seconds, frame);
        s.le32(width);
        s.le32(height);
        s.out.append(QByteArray(8, '\0'));
        s.le32(width * height * 2);
        return s.out + QByteArray(width * height * 2, char(0x80));
    }
    //! A frame without sound: its timecode and an empty payload.
    static QByteArray silence(int seconds, int frame)
    {
        RawStream s;
        s.head(2, seconds, frame);
        s.le32(0);
        return s.out;
    }
    QByteArray out;
};

//! A loopback port that nothing listens on (0 when none could be found).
quint16 closedPort()
{
    QTcpServer probe;
    return probe.listen(QHostAddress::LocalHost) ? probe.serverPort() : 0;
}

//! Signs bob in to \a server through \a standin, which streams from \a streamingPort.
bool connectThrough(IngestStandIn &standin, quint16 streamingPort, Server &server)
{
    standin.setAccount("bob", "s3cret");
    standin.setStreamingPort(streamingPort);
    setSetting("ingest-qrpc-port", standin.port());
    server.setTrustedAddress(QHostAddress(QHostAddress::LocalHost));
    QSignalSpy connected(&server, &Server::connectionChanged);
    server.setMonitoringEnabled(true);
    return QTest::qWaitFor([&connected] { return connected.count() == 1; });
}

//! Whether a call asked now on \a server's connection is answered: the server
//! answers the connection in turn, so every answer to what was asked before it
//! has been taken by then.
bool answersTaken(Server &server)
{
    auto *rpc = static_cast<iingest::IngestServer *>(server.client());
    QObject context;
    bool answered = false;
    rpc->versionLater(
        &context, [&answered](const Version &) { answered = true; },
        [&answered](const QRPC::CallFailure &) { answered = true; });
    return QTest::qWaitFor([&answered] { return answered; }, 10000);
}

//! A stand-in with its frame port, a server signed in to it and a player widget.
struct SignedIn
{
    SignedIn() : connected(connectThrough(standin, port.server.serverPort(), server)) {}
    IngestStandIn standin;
    FramePort port;
    Server server{ QHostAddress(QHostAddress::LocalHost), QUuid() };
    bool connected;
    MediaPlayerWidget widget;
};

} // namespace

class TestIngestPreviews : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        setSetting("qrpc-heartbeat", 0);
        setSetting("qrpc-timeout", 3000);
        Kelm::UserData::setCurrentLogin(QStringLiteral("bob"), QStringLiteral("s3cret"));
    }

    void displayRefusesTransport()
    {
        MediaPlayerWidget widget;
        TulvoPreview display(&widget);
        MessageLog log;
        display.play();
        display.stop();
        display.rewind();
        display.forward();
        display.toStart();
        display.toEnd();
        display.framesBack(2);
        display.framesForward(2);
        display.shuttle(2.0);
        display.jog(5);
        display.seek(Media::Timecode());
        QVERIFY(!display.record());
        QCOMPARE(log.warnings().count(QStringLiteral("Display only")), 12);
        QCOMPARE(display.speed(), 1.0);
        QVERIFY(display.isPlaying());
        QCOMPARE(display.state(), PreviewInterface::Recording);
    }

    void kelmPreviewOpensModuleAndSockets()
    {
        IngestStandIn standin;
        FramePort port;
        Server server{ QHostAddress(QHostAddress::LocalHost), QUuid() };
        QVERIFY(connectThrough(standin, port.server.serverPort(), server));

        MediaPlayerWidget widget;
        KelmPreview preview(&widget);
        const QUuid input = QUuid::createUuid();
        preview.setInputModule(&server, input);
        QTRY_COMPARE(standin.modules().size(), 1);
        QTRY_VERIFY(!preview.outputModule().isNull());
        const QString connectionId = standin.modules().first().second;
        QCOMPARE(connectionId, preview.connectionId().toString());
        QCOMPARE(preview.outputModule(), standin.modules().first().first);
        QTRY_COMPARE(port.received.size(), 2);
        QTRY_COMPARE(port.received.at(0).size(), 48);
        QTRY_COMPARE(port.received.at(1).size(), 48);
        QCOMPARE(port.received.at(0), idPacket("VIDEO", connectionId));
        QCOMPARE(port.received.at(1), idPacket("AUDIO", connectionId));
        QTRY_VERIFY(!standin.links().isEmpty());
        QCOMPARE(standin.links().last(), qMakePair(input, preview.outputModule()));

        // The pictures that arrive on the video socket reach the preview.
        widget.setControlInterface(&preview);
        port.sockets.at(0)->write(RawStream::picture(1, 5, 64, 32));
        port.sockets.at(1)->write(RawStream::silence(1, 5));
        QTRY_COMPARE(preview.currentTimecode(), Media::Timecode(10, 0, 1, 5, Media::FrameRate(25, 1, false)));
        QCOMPARE(preview.inputFrameRate(), Media::FrameRate(25, 1, false));

        // The preview reports recording while a job records from its source.
        QCOMPARE(preview.state(), PreviewInterface::Invalid);
        QSignalSpy state(&preview, &KelmPreview::stateChanged);
        Ingest::JobDescription job;
        job.id = QUuid::createUuid();
        job.sourceIds = {input};
        job.type = Ingest::UserJob;
        job.state = JobInProgress;
        standin.push(IngestStandIn::RecordingJobsChanged, Ingest::JobDescriptionList{job});
        QTRY_COMPARE(state.count(), 1);
        QCOMPARE(state.first().first().value<PreviewInterface::State>(), PreviewInterface::Recording);

        // Another source on the same server keeps the module and relinks.
        const QUuid other = QUuid::createUuid();
        preview.setInputModule(&server, other);
        QTRY_COMPARE(standin.links().last(), qMakePair(other, preview.outputModule()));
        QCOMPARE(standin.modules().size(), 1);

        // A failed destroy does not keep the next source from a module of its own.
        standin.setFailing(17, true);
        MessageLog log;
        preview.setInputModule(nullptr, QUuid());
        QVERIFY(preview.outputModule().isNull());
        QTRY_VERIFY(log.contains(QtWarningMsg, "[destroyOutputModule] - caught exception:"));
        standin.setFailing(17, false);
        preview.setInputModule(&server, input);
        QTRY_COMPARE(standin.modules().size(), 2);
        QTRY_VERIFY(!preview.outputModule().isNull());
        preview.setInputModule(nullptr, QUuid());
        QTRY_COMPARE(standin.destroyedModules().size(), 1);
        widget.setControlInterface(nullptr);
        server.shutdown();
    }

    // Another source picked on the same server while the preview still waits
    // for the server's streaming port: the module is kept, and the sockets open
    // for it when the port comes.
    void sourceChangedWhilePortIsAsked()
    {
        SignedIn rig;
        QVERIFY(rig.connected);
        IngestStandIn &standin = rig.standin;
        FramePort &port = rig.port;
        Server &server = rig.server;
        KelmPreview preview(&rig.widget);
        QSignalSpy told(&server, &Server::streamingPortRead);
        standin.setDelay(33, 2000);
        preview.setInputModule(&server, QUuid::createUuid());
        QTRY_COMPARE(standin.calls(33), 1);
        const QUuid other = QUuid::createUuid();
        preview.setInputModule(&server, other);
        QVERIFY2(told.isEmpty(), "the port was to be still on its way when the source changed");
        QTRY_COMPARE_WITH_TIMEOUT(told.count(), 1, 10000);
        QTRY_COMPARE_WITH_TIMEOUT(port.received.size(), 2, 10000);
        const QString connectionId = preview.connectionId().toString();
        QTRY_COMPARE(port.received.at(0), idPacket("VIDEO", connectionId));
        QTRY_COMPARE(port.received.at(1), idPacket("AUDIO", connectionId));
        QCOMPARE(standin.modules().size(), 1);
        QTRY_COMPARE(standin.links().last(), qMakePair(other, preview.outputModule()));
        preview.setInputModule(nullptr, QUuid());
        server.shutdown();
    }

    // A server that does not answer the output-module calls never holds the
    // window: the module is made, connected, let go of and left behind as the
    // preview goes without any of them being waited for, each asked after the
    // one it needs (made before connected, disconnected before destroyed).
    void moduleCallsNeverHoldTheWindow_data()
    {
        QTest::addColumn<int>("step");
        QTest::newRow("made") << 0;
        QTest::newRow("connected") << 1;
        QTest::newRow("let go of") << 2;
        QTest::newRow("preview goes") << 3;
    }

    void moduleCallsNeverHoldTheWindow()
    {
        QFETCH(int, step);
        setSetting("qrpc-timeout", QVariant());
        SignedIn rig;
        QVERIFY(rig.connected);
        IngestStandIn &standin = rig.standin;
        Server &server = rig.server;
        auto preview = std::make_unique<KelmPreview>(&rig.widget);
        const QUuid input = QUuid::createUuid();
        const int held = int(TestSupport::guiStallLimitMs) * 10;
        if (step == 0)
            standin.setSilent(true);
        if (step == 1)
            standin.setDelay(18, held);
        TestSupport::EventLoopGap gap;
        QElapsedTimer clock;
        clock.start();
        preview->setInputModule(&server, input);
        qint64 took = clock.elapsed();
        const int last = step == 0 ? 16 : step == 1 ? 18 : 17;
        if (step >= 2) {
            QTRY_VERIFY(!preview->outputModule().isNull());
            QTRY_COMPARE(standin.calls(18), 1);
            standin.setSilent(true);
            clock.restart();
            if (step == 2)
                preview->setInputModule(nullptr, QUuid());
            else
                preview.reset();
            took = clock.elapsed();
        }
        QVERIFY(QTest::qWaitFor([&] { return standin.calls(last) > 0; }, 10000));
        QVERIFY2(took < TestSupport::guiStallLimitMs, qPrintable(QStringLiteral("the call took %1 ms").arg(took)));
        QVERIFY2(gap.longest() < TestSupport::guiStallLimitMs,
                 qPrintable(QStringLiteral("the event loop stood still for %1 ms").arg(gap.longest())));
        const QList<QList<qint32>> order{ { 16 }, { 16, 18 }, { 16, 18, 19, 17 }, { 16, 18, 19, 17 } };
        QCOMPARE(standin.moduleCalls(), order.at(step));
        clock.restart();
        preview.reset();
        server.shutdown();
        QVERIFY2(clock.elapsed() < TestSupport::guiStallLimitMs, qPrintable(QString::number(clock.elapsed())));
        setSetting("qrpc-timeout", 3000);
    }

    // Answers that come late, for a preview that has gone or moved on, and
    // refusals: a module nobody wants any more is let go of, and a refusal gives
    // one warning and a preview that shows no picture, never one that waits.
    void moduleAnswersLateOrRefused_data()
    {
        QTest::addColumn<int>("failing");
        QTest::addColumn<bool>("gone");
        QTest::addColumn<QString>("warning");
        QTest::newRow("made late, preview gone") << 0 << true << QString();
        QTest::newRow("made late, source dropped") << 0 << false << QString();
        QTest::newRow("making refused") << 16 << false << "did not make its output module";
        QTest::newRow("connecting refused") << 18 << false << "did not connect the source to its output";
    }

    void moduleAnswersLateOrRefused()
    {
        QFETCH(int, failing);
        QFETCH(bool, gone);
        QFETCH(QString, warning);
        SignedIn rig;
        QVERIFY(rig.connected);
        IngestStandIn &standin = rig.standin;
        FramePort &port = rig.port;
        Server &server = rig.server;
        auto preview = std::make_unique<KelmPreview>(&rig.widget);
        MessageLog log;
        if (failing) {
            standin.setFailing(failing, true);
            preview->setInputModule(&server, QUuid::createUuid());
            QTRY_COMPARE(log.warnings().filter(warning).size(), 1);
            QVERIFY2(log.warnings().filter("the source is not shown").size() == 1, qPrintable(log.warnings().join('\n')));
            QVERIFY(preview->outputModule().isNull());
            QVERIFY(!preview->isValid());
            QVERIFY(!preview->currentTimecode().isValid());
            // The module a refused connection leaves is let go of.
            QTRY_COMPARE(standin.destroyedModules().size(), standin.modules().size());
            // Whatever the preview did on those answers is done once a call
            // asked after them is answered: no second warning, no new module.
            QVERIFY(answersTaken(server));
            QCOMPARE(log.warnings().filter("the source is not shown").size(), 1);
            QCOMPARE(standin.calls(16), 1);
        } else {
            standin.setDelay(16, 500);
            preview->setInputModule(&server, QUuid::createUuid());
            QTRY_COMPARE(standin.calls(16), 1);
            if (gone)
                preview.reset();
            else
                preview->setInputModule(nullptr, QUuid());
            QTRY_COMPARE(standin.modules().size(), 1);
            QTRY_COMPARE(standin.destroyedModules(), QList<QUuid>{ standin.modules().first().first });
            QCOMPARE(standin.moduleCalls(), (QList<qint32>{ 16, 19, 17 }));
            QVERIFY(port.sockets.isEmpty());
            QVERIFY(!log.contains(QtWarningMsg, "the source is not shown"));
        }
        preview.reset();
        server.shutdown();
    }

    // The keep-alive watch ends the connection while the live picture plays and
    // answers are still out: the preview lets go of its sockets while the
    // player's thread reads them, the late answers are dropped, and the next
    // connection shows the source again.
    void keepAliveLossWhilePlaying()
    {
        setSetting("qrpc-connection-test-interval", 1000);
        SignedIn rig;
        QVERIFY(rig.connected);
        IngestStandIn &standin = rig.standin;
        FramePort &port = rig.port;
        Server &server = rig.server;
        MediaPlayerWidget &widget = rig.widget;
        KelmPreview preview(&widget);
        preview.setInputModule(&server, QUuid::createUuid());
        widget.setControlInterface(&preview);
        QTRY_COMPARE(port.sockets.size(), 2);
        int frame = 0;
        QTimer feed;
        QObject::connect(&feed, &QTimer::timeout, [&port, &frame] {
            for (int i = 0; i < 3; ++i, ++frame) {
                const int n = port.sockets.size();
                if (port.sockets.at(n - 2)->state() == QAbstractSocket::ConnectedState)
                    port.sockets.at(n - 2)->write(RawStream::picture(frame / 25 % 60, frame % 25, 64, 32));
                if (port.sockets.at(n - 1)->state() == QAbstractSocket::ConnectedState)
                    port.sockets.at(n - 1)->write(RawStream::silence(frame / 25 % 60, frame % 25));
            }
        });
        feed.start(5);
        QTRY_VERIFY(preview.currentTimecode().isValid());

        // Answers that are still out when the watch fires.
        standin.setDelay(10, 1500);
        server.updateSourceCache();
        Ingest::Source source(QUuid::createUuid(), QStringLiteral("sdi1"), QStringLiteral("Input 1"), 1);
        server.acquireSource(source, 2, &preview, [](bool) {});

        QSignalSpy changes(&server, &Server::connectionChanged);
        emit server.client()->keepAliveTimedOut();
        QTRY_VERIFY(!changes.isEmpty());
        QCOMPARE(changes.first().first().toBool(), false);
        QVERIFY(!preview.currentTimecode().isValid());

        standin.setDelay(10, 0);
        QTRY_VERIFY_WITH_TIMEOUT(changes.size() >= 2, 15000);
        QCOMPARE(changes.at(1).first().toBool(), true);
        QTRY_COMPARE(port.sockets.size(), 4);
        QTRY_VERIFY(preview.currentTimecode().isValid());
        feed.stop();
        widget.setControlInterface(nullptr);
        preview.setInputModule(nullptr, QUuid());
        server.shutdown();
        setSetting("qrpc-connection-test-interval", QVariant());
    }

    // The warning of a refused frame socket names the preview as written, so a
    // search of the log for it finds it.
    void refusedSocketIsNamedInTheWarning()
    {
        const quint16 closed = closedPort();
        QVERIFY(closed != 0);
        MediaPlayerWidget widget;
        TulvoPreview preview(&widget);
        PreviewDescription description;
        description.hostAddress = QHostAddress(QHostAddress::LocalHost);
        description.videoPort = closed;
        description.audioPort = closed;
        MessageLog log;
        preview.setPreviewDescription(description);
        const QString expected = QStringLiteral("TulvoPreview: failed to connect to socket: \"127.0.0.1\" %1").arg(closed);
        QCOMPARE(log.warnings().count(expected), 2);
    }

    void refusedStreamingPortIsNamedByPlayer_data()
    {
        QTest::addColumn<bool>("control");
        QTest::addColumn<QString>("name");
        QTest::newRow("preview") << false << "IngestDisplay";
        QTest::newRow("channel control") << true << "IngestControl";
    }

    void refusedStreamingPortIsNamedByPlayer()
    {
        QFETCH(bool, control);
        QFETCH(QString, name);
        const quint16 closed = closedPort();
        QVERIFY(closed != 0);
        IngestStandIn standin;
        Server server{ QHostAddress(QHostAddress::LocalHost), QUuid() };
        QVERIFY(connectThrough(standin, closed, server));

        MediaPlayerWidget widget;
        std::unique_ptr<KelmPreview> player(control ? new Ingest::Control(&widget) : new KelmPreview(&widget));
        MessageLog log;
        player->setInputModule(&server, QUuid::createUuid());
        const QString expected = QStringLiteral("%1: failed to connect to socket: \"127.0.0.1\" %2").arg(name).arg(closed);
        QTRY_COMPARE(log.warnings().count(expected), 2);
        player->setInputModule(nullptr, QUuid());
        server.shutdown();
    }

    void tulvoPreviewOpensPlainSockets()
    {
        FramePort video;
        FramePort audio;
        MediaPlayerWidget widget;
        TulvoPreview preview(&widget);
        QSignalSpy state(&preview, &TulvoPreview::stateChanged);
        PreviewDescription description;
        description.hostAddress = QHostAddress(QHostAddress::LocalHost);
        description.videoPort = video.server.serverPort();
        description.audioPort = audio.server.serverPort();
        preview.setPreviewDescription(description);
        QTRY_COMPARE(video.sockets.size(), 1);
        QTRY_COMPARE(audio.sockets.size(), 1);
        QCOMPARE(state.count(), 1);
        MessageLog log;
        preview.setPreviewDescription(description);
        QVERIFY(log.contains(" - no change"));
        QCOMPARE(video.sockets.size(), 1);
        preview.setPreviewDescription(PreviewDescription());
        QVERIFY(preview.input() == nullptr);
        QTest::qWait(0);
        QVERIFY(video.received.first().isEmpty());
    }
};

QTEST_MAIN(TestIngestPreviews)
#include "tst_previews.moc"
