// A live preview on a real display, kept as a picture for people to look at:
// the ingest stand-in's moving source as the preview shows it.

#include "support/ingestframeport.h"
#include "support/windowwait.h"
#include "support/ingeststandin.h"
#include "support/xvfbdisplay.h"

#include "data/userdata.h"
#include "ingest/kelmpreview.h"
#include "ingest/server.h"
#include "player/mediaplayerwidget.h"
#include "util/settings.h"

#include <QDir>
#include <QSignalSpy>
#include <QtTest>

class TestIngestScreenshots : public QObject
{
    Q_OBJECT

private slots:
    void livePreview()
    {
        auto set = [](const char *key, const QVariant &value) {
            Settings::instance()->setValue(Settings::Key(QLatin1String(key)), value, Settings::SessionStore);
        };
        set("qrpc-heartbeat", 0);
        set("qrpc-timeout", 3000);
        Kelm::UserData::setCurrentLogin(QStringLiteral("bob"), QStringLiteral("s3cret"));
        TestSupport::IngestStandIn standin;
        standin.setAccount(QStringLiteral("bob"), QStringLiteral("s3cret"));
        TestSupport::IngestFramePort frames(
            QHostAddress(QHostAddress::LocalHost),
            [&standin](const QString &id) {
                // Looked up at each call, because the preview's module does not exist yet when
                // this port is made.
                for (const auto &module : standin.modules()) {
                    if (module.second == id)
                        return true;
                }
                return false;
            },
            320, 180);
        standin.setStreamingPort(frames.port());
        set("ingest-qrpc-port", standin.port());
        Ingest::Server server{ QHostAddress(QHostAddress::LocalHost), QUuid() };
        server.setTrustedAddress(QHostAddress(QHostAddress::LocalHost));
        QSignalSpy connected(&server, &Ingest::Server::connectionChanged);
        server.setMonitoringEnabled(true);
        QTRY_COMPARE(connected.count(), 1);

        MediaPlayerWidget widget;
        // The pixel sampled below, (240, 150), is the middle of this size; change the two
        // together.
        widget.resize(480, 300);
        Ingest::KelmPreview preview(&widget);
        widget.setControlInterface(&preview);
        widget.show();
        QVERIFY(TestSupport::exposed(&widget));
        preview.setInputModule(&server, QUuid::createUuid());
        QTRY_COMPARE(frames.announcedVideo(), 1);
        frames.sendFrames(50);
        // Fifty frames end with number 49, which is one second and 24 frames at 25 a second.
        QTRY_COMPARE(preview.currentTimecode(), Media::Timecode(10, 0, 1, 24, Media::FrameRate(25, 1, false)));
        // The picture is on screen once the middle of the widget is no longer black.
        QTRY_VERIFY(qGray(widget.grab().toImage().pixel(240, 150)) > 60);
        const QString dir = QStringLiteral(KELM_BINARY_DIR "/screenshots");
        // QImage::save() does not create directories. The result of mkpath() is not looked at,
        // since a missing directory makes the save below fail.
        QDir().mkpath(dir);
        QVERIFY(widget.grab().toImage().save(dir + QStringLiteral("/live-preview.png")));
        preview.setInputModule(nullptr, QUuid());
        widget.setControlInterface(nullptr);
        server.shutdown();
    }
};

int main(int argc, char **argv)
{
    return TestSupport::runOnDisplay<TestIngestScreenshots>(argc, argv);
}
#include "tst_ingestscreenshots.moc"
