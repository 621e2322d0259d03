// The ingest stand-in's streaming port with a live preview: sockets announced
// with the connection id of a module the server made get the moving picture and
// the preview shows its timecodes; a socket with any other id is closed.

#include "support/ingestframeport.h"
#include "support/ingeststandin.h"

#include "data/userdata.h"
#include "ingest/kelmpreview.h"
#include "ingest/server.h"
#include "player/mediaplayerwidget.h"
#include "util/settings.h"

#include <QSignalSpy>
#include <QTcpSocket>
#include <QTest>

using TestSupport::IngestFramePort;
using TestSupport::IngestStandIn;

namespace {

// Keys have to be plain Latin-1 text. The value goes to the session store of the one shared
// Settings object, so a setting made by one case is still there for the next unless it is written
// again.
void setSetting(const char *key, const QVariant &value)
{
    Settings::instance()->setValue(Settings::Key(QLatin1String(key)), value, Settings::SessionStore);
}

} // namespace

// One case runs the whole path from server connection to displayed timecode, the other looks at
// the packets alone. The login and the time-outs come from initTestCase, while the port is set in
// the case that needs it.
class TestIngestFramePort : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        setSetting("qrpc-heartbeat", 0);
        setSetting("qrpc-timeout", 3000);
        Kelm::UserData::setCurrentLogin(QStringLiteral("bob"), QStringLiteral("s3cret"));
    }

    void previewShowsTheStream()
    {
        IngestStandIn standin;
        standin.setAccount(QStringLiteral("bob"), QStringLiteral("s3cret"));
        IngestFramePort frames(QHostAddress(QHostAddress::LocalHost), [&standin](const QString &id) {
            for (const auto &module : standin.modules()) {
                if (module.second == id)
                    return true;
            }
            return false;
        });
        standin.setStreamingPort(frames.port());
        setSetting("ingest-qrpc-port", standin.port());
        Ingest::Server server{ QHostAddress(QHostAddress::LocalHost), QUuid() };
        server.setTrustedAddress(QHostAddress(QHostAddress::LocalHost));
        QSignalSpy connected(&server, &Ingest::Server::connectionChanged);
        server.setMonitoringEnabled(true);
        QTRY_COMPARE(connected.count(), 1);

        // A socket that does not know a module's id gets nothing.
        QTcpSocket stranger;
        stranger.connectToHost(QHostAddress(QHostAddress::LocalHost), frames.port());
        QVERIFY(stranger.waitForConnected(3000));
        // The announcement is a four-byte big-endian length followed by the text. With the braces
        // that toString() adds, the id has 38 characters, so with "VIDEO:" the length is 44, sent
        // as 00 00 00 2C.
        const QByteArray text = "VIDEO:" + QUuid::createUuid().toString().toUtf8();
        QByteArray packet(4, '\0');
        qToBigEndian<quint32>(quint32(text.size()), packet.data());
        stranger.write(packet + text);
        QTRY_COMPARE(frames.refused(), 1);

        MediaPlayerWidget widget;
        Ingest::KelmPreview preview(&widget);
        preview.setInputModule(&server, QUuid::createUuid());
        // Both sockets have to be announced before frames are sent, or the pictures would have no
        // receiver.
        QTRY_COMPARE(frames.announcedVideo(), 1);
        QTRY_COMPARE(frames.announcedAudio(), 1);
        widget.setControlInterface(&preview);
        frames.sendFrames(30);
        // Thirty frames counted from 10:00:00:00 end with number 29, which at 25 frames a second
        // is one second and four frames.
        QTRY_COMPARE(preview.currentTimecode(), Media::Timecode(10, 0, 1, 4, Media::FrameRate(25, 1, false)));
        // Still the stranger's one refusal: neither socket of the preview was turned away.
        QCOMPARE(frames.refused(), 1);
        preview.setInputModule(nullptr, QUuid());
        // The preview is declared after the widget and is destroyed before it, so the widget must
        // let go of it first.
        widget.setControlInterface(nullptr);
        server.shutdown();
    }

    void pictureMovesFrameByFrame()
    {
        const QByteArray first = IngestFramePort::picturePacket(0, 16, 2);
        const QByteArray second = IngestFramePort::picturePacket(1, 16, 2);
        QCOMPARE(first.size(), second.size());
        // Equal sizes make the two 64-byte tails cover the same offsets. A difference nearer the
        // front of the packet would not satisfy this check.
        QVERIFY(first.mid(first.size() - 64) != second.mid(second.size() - 64));
    }
};

QTEST_MAIN(TestIngestFramePort)
#include "tst_frameport.moc"
