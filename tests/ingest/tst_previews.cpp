// The display-only live previews: a source of the family's own ingest server on
// the ingest stand-in (output module, its connection id, the two 44-byte id
// packets on the frame port, the input linked to it, the module destroyed), a
// Tulvo channel from two plain listeners, and the transport that a display
// refuses.

#include "support/ingeststandin.h"
#include "support/messagelog.h"

#include "data/userdata.h"
#include "ingest/control.h"
#include "ingest/kelmpreview.h"
#include "ingest/server.h"
#include "ingest/tulvopreview.h"
#include "player/mediaplayerwidget.h"
#include "util/settings.h"

#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include <memory>

using Ingest::Control;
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

//! Makes \a standin the ingest server that the next server object asks, its
//! frames streamed to \a port.
void standInFor(IngestStandIn &standin, quint16 port)
{
    standin.setAccount("bob", "s3cret");
    standin.setStreamingPort(port);
    setSetting("ingest-qrpc-port", standin.port());
}

//! Connects \a server and waits for its login.
bool loggedIn(Server &server)
{
    server.setTrustedAddress(QHostAddress(QHostAddress::LocalHost));
    QSignalSpy connected(&server, &Server::connectionChanged);
    server.setMonitoringEnabled(true);
    return QTest::qWaitFor([&connected] { return !connected.isEmpty(); }, 10000);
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
        standInFor(standin, port.server.serverPort());
        Server server{ QHostAddress(QHostAddress::LocalHost), QUuid() };
        QVERIFY(loggedIn(server));

        MediaPlayerWidget widget;
        KelmPreview preview(&widget);
        const QUuid input = QUuid::createUuid();
        preview.setInputModule(&server, input);
        QCOMPARE(standin.modules().size(), 1);
        const QString connectionId = standin.modules().first().second;
        QCOMPARE(connectionId, preview.connectionId().toString());
        QCOMPARE(preview.outputModule(), standin.modules().first().first);
        QTRY_COMPARE(port.received.size(), 2);
        QTRY_COMPARE(port.received.at(0).size(), 48);
        QTRY_COMPARE(port.received.at(1).size(), 48);
        QCOMPARE(port.received.at(0), idPacket("VIDEO", connectionId));
        QCOMPARE(port.received.at(1), idPacket("AUDIO", connectionId));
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
        QCOMPARE(standin.modules().size(), 1);
        QCOMPARE(standin.links().last(), qMakePair(other, preview.outputModule()));

        // A failed destroy does not keep the next source from a module of its own.
        standin.setFailing(17, true);
        MessageLog log;
        preview.setInputModule(nullptr, QUuid());
        QVERIFY(log.contains(QtWarningMsg, "[destroyOutputModule] - caught exception:"));
        QVERIFY(preview.outputModule().isNull());
        standin.setFailing(17, false);
        preview.setInputModule(&server, input);
        QCOMPARE(standin.modules().size(), 2);
        preview.setInputModule(nullptr, QUuid());
        QCOMPARE(standin.destroyedModules().size(), 1);
        widget.setControlInterface(nullptr);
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

    void aRefusedSocketIsReportedUnderItsPlayer_data()
    {
        QTest::addColumn<int>("player");
        QTest::addColumn<QString>("name");
        QTest::newRow("Tulvo preview") << 0 << "TulvoPreview";
        QTest::newRow("own server's preview") << 1 << "IngestDisplay";
        QTest::newRow("live channel control") << 2 << "IngestControl";
    }

    void aRefusedSocketIsReportedUnderItsPlayer()
    {
        QFETCH(int, player);
        QFETCH(QString, name);
        // A port nobody listens on any more refuses at once.
        QTcpServer closed;
        QVERIFY(closed.listen(QHostAddress::LocalHost));
        const quint16 port = closed.serverPort();
        closed.close();
        MediaPlayerWidget widget;
        MessageLog log;
        if (player == 0) {
            TulvoPreview preview(&widget);
            PreviewDescription description;
            description.hostAddress = QHostAddress(QHostAddress::LocalHost);
            description.videoPort = port;
            description.audioPort = port;
            preview.setPreviewDescription(description);
            QVERIFY(preview.input() != nullptr);
        } else {
            IngestStandIn standin;
            standInFor(standin, port);
            Server server{ QHostAddress(QHostAddress::LocalHost), QUuid() };
            QVERIFY(loggedIn(server));
            std::unique_ptr<KelmPreview> preview =
                player == 1 ? std::make_unique<KelmPreview>(&widget) : std::make_unique<Control>(&widget);
            preview->setInputModule(&server, QUuid::createUuid());
            QVERIFY(preview->input() != nullptr);
            preview->setInputModule(nullptr, QUuid());
            server.shutdown();
        }
        const QString expected = QStringLiteral("%1: failed to connect to socket: 127.0.0.1 %2").arg(name).arg(port);
        QVERIFY2(log.contains(QtWarningMsg, expected), qPrintable(log.warnings().join('\n')));
    }
};

QTEST_MAIN(TestIngestPreviews)
#include "tst_previews.moc"
