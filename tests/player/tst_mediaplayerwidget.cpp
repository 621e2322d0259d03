#include "player/droppedfileplayback.h"
#include "support/windowwait.h"
#include "player/glplayer.h"
#include "player/localfileplayer.h"
#include "player/mediainput.h"
#include "player/mediaplayerthread.h"
#include "player/mediaplayerwidget.h"
#include "player/playerevents.h"
#include "player/proxyfilecache.h"
#include "player/simpleplayer.h"
#include "util/settings.h"

#include "player_fakes.h"
#include "player_testsupport.h"
#include "support/eventloopgap.h"
#include "support/heldmount.h"
#include "support/httpstandin.h"
#include "support/xvfbdisplay.h"

#include <QApplication>
#include <QDataStream>
#include <QFile>
#include <QLabel>
#include <QMimeData>
#include <QMutex>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QScopeGuard>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <memory>

using namespace PlayerFakes;
using namespace PlayerTestSupport;

namespace {

const Media::FrameRate Pal(25, 1, false);

//! Small pictures of rising grey, each its own.
QList<Media::OwnedPicture> greys(int count)
{
    QList<Media::OwnedPicture> pictures;
    for (int i = 0; i < count; ++i)
        pictures << yuvPicture(72, 36, [i](int, int) { return QVector<int>{40 + 40 * i, 128, 128}; });
    return pictures;
}

class StatePlayer : public FakePlayer
{
public:
    using FakePlayer::FakePlayer;
    State state() override { return recording ? Recording : Stopped; }
    bool recording = false;
};

QByteArray ints(const QList<qint32> &values)
{
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    for (qint32 v : values)
        stream << v;
    return bytes;
}

void drop(QWidget *widget, QMimeData *mime)
{
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &enter);
    QDropEvent dropped(QPointF(5, 5), Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &dropped);
}

using TestSupport::HttpStandIn;
using TestSupport::HttpStandInReply;
using TestSupport::HttpStandInRequest;

//! A proxy server that serves the start of a clip, then takes range requests
//! and never answers them (or, not holding, serves the whole clip), behind the
//! proxy cache with the product's settings.
struct StallingProxy {
    explicit StallingProxy(const QString &dir, bool holds = true) : holds(holds)
    {
        // Several blocks of the cache: the first second or so plays, then
        // the reads reach blocks the server never sends.
        clip = makeClip(
            dir, QStringLiteral("proxy.mov"), QStringLiteral("640x360"), QStringLiteral("25"), 150,
            {QStringLiteral("-c:v"), QStringLiteral("libx264"), QStringLiteral("-b:v"), QStringLiteral("8M"),
             QStringLiteral("-g"), QStringLiteral("25"), QStringLiteral("-pix_fmt"),
             QStringLiteral("yuv420p"), QStringLiteral("-movflags"), QStringLiteral("+faststart")});
        QFile file(clip);
        if (file.open(QIODevice::ReadOnly))
            bytes = file.readAll();
        http.setHandler([this](const HttpStandInRequest &request) {
            HttpStandInReply reply = HttpStandIn::rangeReply(request, bytes, "Mon, 07 Dec 2026 10:00:00 GMT");
            const QByteArray range = request.header("Range");
            const qint64 first =
                range.mid(range.indexOf('=') + 1, range.indexOf('-') - range.indexOf('=') - 1).toLongLong();
            QMutexLocker lock(&mutex);
            if (request.method == "GET" && this->holds && first >= servedBytes) {
                reply.answer = false;
                ++hung;
            }
            return reply;
        });
        ProxyFileCacheConfig config;
        config.cacheDir = dir + QStringLiteral("/proxy-cache");
        cache = std::make_unique<ProxyFileCache>(config);
    }
    bool start() { return !bytes.isEmpty() && bytes.size() > 2 * servedBytes && http.start(); }
    QUrl url() const
    {
        return QUrl(QStringLiteral("http://127.0.0.1:%1/proxy/proxy-ab/stall.mov").arg(http.port()));
    }
    int hungRequests()
    {
        QMutexLocker lock(&mutex);
        return hung;
    }

    QString clip;
    QByteArray bytes;
    QMutex mutex;
    const qint64 servedBytes = ProxyFileCacheConfig().blockSize;
    const bool holds;
    int hung = 0;
    HttpStandIn http; // after what its handler reads, so its thread ends first
    std::unique_ptr<ProxyFileCache> cache;
};

//! An input whose decode of one frame is held, after that frame's bytes came,
//! until the test lets it go: the server has answered, the picture waits.
class HeldDecodeInput : public FrameInput
{
public:
    HeldDecodeInput(MediaInput *input, int heldAt) : m_input(input), m_heldAt(heldAt) {}
    int frameCount() override { return m_input->frameCount(); }
    int position() override { return m_input->position(); }
    bool setPosition(int position) override { return m_input->setPosition(position); }
    Media::Frame getFrame() override
    {
        const Media::Frame frame = m_input->getFrame();
        if (m_input->position() == m_heldAt && !m_released) {
            m_reached.release();
            m_decoder.acquire();
        }
        return frame;
    }
    void refreshIndex() override { m_input->refreshIndex(); }
    bool readsOverNetwork() const override { return m_input->readsOverNetwork(); }
    bool reached() { return m_reached.available() > 0; }
    void release()
    {
        if (!m_released.exchange(true))
            m_decoder.release();
    }

private:
    std::unique_ptr<MediaInput> m_input;
    const int m_heldAt;
    std::atomic<bool> m_released{false};
    QSemaphore m_decoder;
    QSemaphore m_reached;
};

//! Shows the player's first frame in the widget, then plays from it to the
//! last of its frames; false when either did not happen in time.
bool playsThrough(MediaPlayerWidget &widget, ControlInterface &player, int frames)
{
    widget.setControlInterface(&player);
    widget.setCurrentTimecode(Media::Timecode(0, 0, 0, 0, Pal));
    if (!QTest::qWaitFor([&widget] { return widget.pictureFigures().offered == 1; }, 10000))
        return false;
    widget.startLoop();
    return QTest::qWaitFor(
        [&] { return player.currentFrame() == frames - 1 && widget.speed() == 0.0; }, 30000);
}

} // namespace

class TestMediaPlayerWidget : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

private slots:
    void initTestCase()
    {
        registerFormats();
        Settings::instance()->setValue(Settings::Key("disable-shader"), true);
    }

    void init() { Settings::instance()->setValue(Settings::Key("nogl"), false, Settings::LocalStore); }

    void viewFollowsWhatIsShown()
    {
        MediaPlayerWidget widget;
        QVERIFY(widget.openGLAllowed());
        QCOMPARE(widget.currentViewType(), MediaPlayerWidget::OpenGLView);
        widget.setAspectRatio(Media::AspectRatio(2));
        widget.setScaleToFit(true);
        QImage still(32, 32, QImage::Format_RGB32);
        still.fill(Qt::blue);
        widget.setImage(still);
        QCOMPARE(widget.currentViewType(), MediaPlayerWidget::PainterView);
        const Media::OwnedPicture picture = yuvPicture(72, 36, [](int, int) { return QVector<int>{81, 90, 240}; });
        widget.offerPicture(picture.picture());
        QCoreApplication::sendPostedEvents(&widget);
        QCOMPARE(widget.currentViewType(), MediaPlayerWidget::OpenGLView);
        // The stored ratio and scale reach the view made second.
        widget.resize(640, 360);
        widget.show();
        QVERIFY(TestSupport::exposed(&widget));
        QCOMPARE(widget.image().size(), QSize(640, 360));
    }

    void noglKeepsThePainterView()
    {
        Settings::instance()->setValue(Settings::Key("nogl"), true, Settings::LocalStore);
        MediaPlayerWidget widget;
        QVERIFY(!widget.openGLAllowed());
        const Media::OwnedPicture picture = yuvPicture(16, 16, [](int, int) { return QVector<int>{81, 90, 240}; });
        widget.offerPicture(picture.picture());
        QCoreApplication::sendPostedEvents(&widget);
        QCOMPARE(widget.currentViewType(), MediaPlayerWidget::PainterView);
        QVERIFY(dynamic_cast<SimplePlayer *>(widget.currentView()));
        QCOMPARE(widget.image().size(), QSize(16, 16));
    }

    void startLoopNeedsAValidPlayer()
    {
        MediaPlayerWidget widget;
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression("^MediaPlayerWidget::startLoop: failed:"));
        widget.startLoop();
        QCOMPARE(widget.speed(), 0.0);
    }

    void borderShowsRecording()
    {
        Settings::instance()->setValue(Settings::Key("nogl"), true, Settings::LocalStore);
        MediaPlayerWidget widget;
        widget.resize(100, 100);
        StatePlayer player(new NumberedInput(5), Pal);
        player.recording = true;
        widget.setControlInterface(&player);
        widget.setImage(QImage(20, 20, QImage::Format_RGB32));
        player.recording = true;
        emit player.stateChanged(PreviewInterface::Recording);
        QImage shot = widget.grab().toImage();
        QCOMPARE(shot.pixelColor(50, 40), QColor(255, 0, 0));
        player.recording = false;
        emit player.stateChanged(PreviewInterface::Stopped);
        shot = widget.grab().toImage();
        QCOMPARE(shot.pixelColor(50, 40), QColor(0, 160, 0));
        widget.setControlInterface(nullptr);
    }

    void drops_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<QList<qint32>>("values");
        QTest::addColumn<QStringList>("urls");
        QTest::addColumn<QString>("signal");
        QTest::addColumn<QVariantList>("arguments");
        QTest::newRow("clip") << "application/preview/clip.id" << QList<qint32>{42} << QStringList() << "clip"
                              << QVariantList{42};
        QTest::newRow("log entry") << "application/preview/log.id" << QList<qint32>{4, 77} << QStringList() << "log"
                                   << QVariantList{4, 77};
        QTest::newRow("marker") << "application/preview/marker.id" << QList<qint32>{5, 9} << QStringList() << "marker"
                                << QVariantList{5, 9};
        QTest::newRow("file") << QString() << QList<qint32>()
                              << QStringList{"http://host/a.mov", "file:///media/b.mov", "file:///media/c.mov"}
                              << "file" << QVariantList{"/media/b.mov"};
        QTest::newRow("aaf first") << QString() << QList<qint32>()
                                   << QStringList{"file:///media/a.aaf", "file:///media/b.mov"} << QString()
                                   << QVariantList();
        QTest::newRow("short log id") << "application/preview/log.id" << QList<qint32>{4} << QStringList()
                                      << QString() << QVariantList();
    }

    void drops()
    {
        QFETCH(QString, format);
        QFETCH(QList<qint32>, values);
        QFETCH(QStringList, urls);
        QFETCH(QString, signal);
        QFETCH(QVariantList, arguments);
        MediaPlayerWidget widget;
        QSignalSpy clip(&widget, &MediaPlayerWidget::clipDropped);
        QSignalSpy log(&widget, &MediaPlayerWidget::logEntryDropped);
        QSignalSpy marker(&widget, &MediaPlayerWidget::markerDropped);
        QSignalSpy file(&widget, &MediaPlayerWidget::fileDropped);
        auto *mime = new QMimeData;
        if (!format.isEmpty())
            mime->setData(format, ints(values));
        QList<QUrl> list;
        for (const QString &url : urls)
            list << QUrl(url);
        if (!list.isEmpty())
            mime->setUrls(list);
        drop(&widget, mime);
        delete mime;
        const QMap<QString, QSignalSpy *> spies{{"clip", &clip}, {"log", &log}, {"marker", &marker}, {"file", &file}};
        for (auto it = spies.begin(); it != spies.end(); ++it) {
            QCOMPARE(it.value()->count(), it.key() == signal ? 1 : 0);
            if (it.key() == signal)
                QCOMPARE(it.value()->first(), arguments);
        }
    }

    void aDroppedFileOnAHeldMountNeverFreezesTheWindow_data()
    {
        QTest::addColumn<QStringList>("dropped");
        QTest::addColumn<QString>("plays");
        QTest::addColumn<int>("frames");
        QTest::newRow("one file") << QStringList{"twelve.mov"} << "twelve.mov" << 12;
        QTest::newRow("a file dropped since") << QStringList{"twelve.mov", "twenty.mov"} << "twenty.mov" << 20;
        QTest::newRow("missing file") << QStringList{"missing.mov"} << QString() << 0;
    }

    // Files dropped on the player whose mount hangs (a pulled card, a silent
    // share): the window goes on while the file's check is held, and the file
    // dropped last plays once the mount answers; one dropped before it never does.
    void aDroppedFileOnAHeldMountNeverFreezesTheWindow()
    {
        QFETCH(QStringList, dropped);
        QFETCH(QString, plays);
        QFETCH(int, frames);
        for (const auto &[name, count] : {std::pair{"twelve.mov", 12}, std::pair{"twenty.mov", 20}}) {
            if (!QFile::exists(m_dir.filePath(name)))
                QVERIFY(!makeClip(m_dir.path(), name, QStringLiteral("64x48"), QStringLiteral("25"), count,
                                  {QStringLiteral("-c:v"), QStringLiteral("libx264"), QStringLiteral("-pix_fmt"),
                                   QStringLiteral("yuv420p")},
                                  false)
                             .isEmpty());
        }
        TestSupport::HeldMount mount;
        Settings::instance()->setValue(Settings::Key("nogl"), true, Settings::LocalStore);
        MediaPlayerWidget widget;
        DroppedFilePlayback playback(&widget);
        QSignalSpy opened(&playback, &DroppedFilePlayback::opened);
        TestSupport::EventLoopGap gap;
        for (const QString &name : dropped) {
            QMimeData mime;
            mime.setUrls({QUrl::fromLocalFile(m_dir.filePath(name))});
            drop(&widget, &mime);
        }
        QTRY_VERIFY_WITH_TIMEOUT(mount.asked() == dropped.size(), 10000);
        QVERIFY(opened.isEmpty());
        QVERIFY(!widget.controlInterface());
        const qint64 held = gap.longest();
        mount.release();
        QTRY_COMPARE_WITH_TIMEOUT(opened.count(), 1, 10000);
        QCOMPARE(opened.first().at(0).toString(), m_dir.filePath(dropped.last()));
        QCOMPARE(opened.first().at(1).toBool(), !plays.isEmpty());
        if (plays.isEmpty()) {
            QVERIFY(!widget.controlInterface());
        } else {
            QCOMPARE(widget.controlInterface(), static_cast<ControlInterface *>(playback.player()));
            QCOMPARE(playback.player()->frameCount(), frames);
        }
        QVERIFY2(held < TestSupport::guiStallLimitMs,
                 qPrintable(QStringLiteral("the event loop stood still for %1 ms").arg(held)));
    }

    void shortMovesStartNoDrag()
    {
        Settings::instance()->setValue(Settings::Key("nogl"), true, Settings::LocalStore);
        MediaPlayerWidget widget;
        widget.resize(200, 100);
        widget.setImage(QImage(200, 100, QImage::Format_RGB32));
        widget.show();
        QVERIFY(TestSupport::exposed(&widget));
        QSignalSpy drag(&widget, &MediaPlayerWidget::dragStarted);
        QTest::mousePress(&widget, Qt::LeftButton, Qt::NoModifier, QPoint(50, 50));
        QMouseEvent near(QEvent::MouseMove, QPoint(51, 50), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&widget, &near);
        QCOMPARE(drag.count(), 0);
        QMouseEvent far(QEvent::MouseMove, QPoint(100, 50), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&widget, &far);
        QCOMPARE(drag.count(), 1);
        QCOMPARE(drag.first().first().toPointF(), QPointF(0.5, 0.5));
    }

    void aPlayedClipEndsOnItsLastFrame()
    {
        const QString path = makeClip(m_dir.path(), QStringLiteral("w.mov"), QStringLiteral("160x120"),
                                      QStringLiteral("25"), 12,
                                      {QStringLiteral("-c:v"), QStringLiteral("libx264"), QStringLiteral("-pix_fmt"),
                                       QStringLiteral("yuv420p")});
        MediaInput *input = MediaInput::createForFiles(QUrl::fromLocalFile(path), {});
        QVERIFY(input->init());
        FakePlayer player(input, Pal);
        MediaPlayerWidget widget;
        widget.resize(320, 240);
        widget.show();
        QVERIFY(TestSupport::exposed(&widget));
        widget.setControlInterface(&player);
        widget.setCurrentTimecode(Media::Timecode(0, 0, 0, 0, Pal));
        QTRY_COMPARE_WITH_TIMEOUT(player.currentFrame(), 0, 10000);
        widget.startLoop();
        QTRY_COMPARE_WITH_TIMEOUT(player.currentFrame(), 11, 10000);
        QTRY_COMPARE_WITH_TIMEOUT(widget.speed(), 0.0, 10000);
        // The last frame's picture, as the picture layer turns it into RGB.
        std::unique_ptr<MediaInput> other(MediaInput::createForFiles(QUrl::fromLocalFile(path), {}));
        QVERIFY(other->init());
        QVERIFY(other->setPosition(11));
        const QImage last = other->getFrame().picture().toQImage().convertToFormat(QImage::Format_RGB888);
        QTRY_COMPARE_WITH_TIMEOUT(widget.image().convertToFormat(QImage::Format_RGB888), last, 10000);
        // Detaching clears the view.
        widget.setControlInterface(nullptr);
        QTRY_VERIFY_WITH_TIMEOUT(widget.image().isNull(), 10000);
    }

    void aDecodersPictureIsHeldNotCopied()
    {
        const QString path = makeClip(m_dir.path(), QStringLiteral("held.mov"), QStringLiteral("160x120"),
                                      QStringLiteral("25"), 12,
                                      {QStringLiteral("-c:v"), QStringLiteral("libx264"),
                                       QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p")});
        std::unique_ptr<MediaInput> input(MediaInput::createForFiles(QUrl::fromLocalFile(path), {}));
        QVERIFY(input->init());
        QVERIFY(input->setPosition(0));
        const Media::Picture first = input->getFrame().picture();
        QVERIFY(first.keepsBufferWhileHeld());
        const QString firstLuma = lumaMd5(first);
        const Media::OwnedPicture held = PictureSink::copyOf(first);
        QCOMPARE(held.picture().plane(0).data().constData(), first.plane(0).data().constData());
        // The decoder goes on without writing over the picture the view holds.
        for (int i = 1; i < 12; ++i) {
            QVERIFY(input->setPosition(i));
            QVERIFY(!input->getFrame().isNull());
        }
        QCOMPARE(lumaMd5(held.picture()), firstLuma);

        // A picture whose producer may write it again is copied, with its ratio.
        Media::OwnedPicture own = yuvPicture(72, 36, [](int x, int y) {
            return QVector<int>{x + y, 90, 240};
        });
        own.picture().setAspectRatio(Media::AspectRatio(2));
        const Media::OwnedPicture copy = PictureSink::copyOf(own.picture());
        QVERIFY(copy.picture().plane(0).data().constData() != own.picture().plane(0).data().constData());
        QCOMPARE(lumaMd5(copy.picture()), lumaMd5(own.picture()));
        QCOMPARE(copy.picture().aspectRatio(), Media::AspectRatio(2));
        QCOMPARE(copy.picture().ycbcrMatrix(), own.picture().ycbcrMatrix());
    }

    void noDecoderTakesFreshMemoryPerPicture_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("size");
        QTest::addColumn<QStringList>("codec");
        QTest::newRow("H.264") << "h264.mov" << "160x120" << QStringList{"-c:v", "libx264", "-pix_fmt", "yuv420p"};
        QTest::newRow("HEVC 10-bit") << "hevc.mov" << "160x120"
                                     << QStringList{"-c:v", "libx265", "-pix_fmt", "yuv420p10le", "-tag:v", "hvc1",
                                                    "-x265-params", "log-level=error"};
        QTest::newRow("ProRes 422 HQ") << "prores.mov" << "160x120"
                                       << QStringList{"-c:v", "prores_ks", "-profile:v", "3", "-pix_fmt",
                                                      "yuv422p10le"};
        QTest::newRow("DNxHR SQ") << "dnxhr.mov" << "256x144"
                                  << QStringList{"-c:v", "dnxhd", "-profile:v", "dnxhr_sq", "-pix_fmt", "yuv422p"};
        QTest::newRow("uncompressed 10-bit") << "v210.mov" << "160x120" << QStringList{"-c:v", "v210"};
        QTest::newRow("uncompressed 8-bit") << "2vuy.mov" << "160x120"
                                            << QStringList{"-c:v", "rawvideo", "-pix_fmt", "uyvy422"};
        QTest::newRow("DV") << "dv.mov" << "720x576" << QStringList{"-c:v", "dvvideo", "-pix_fmt", "yuv420p"};
        QTest::newRow("Motion JPEG") << "mjpeg.mov" << "160x120"
                                     << QStringList{"-c:v", "mjpeg", "-pix_fmt", "yuvj422p"};
    }

    void noDecoderTakesFreshMemoryPerPicture()
    {
        QFETCH(QString, name);
        QFETCH(QString, size);
        QFETCH(QStringList, codec);
        constexpr int Frames = 30;
        const QString path = makeClip(m_dir.path(), name, size, QStringLiteral("25"), Frames, codec, false);
        QVERIFY(!path.isEmpty());
        MediaInput *input = MediaInput::createForFiles(QUrl::fromLocalFile(path), {});
        QVERIFY(input->init());
        QCOMPARE(input->frameCount(), Frames);
        FakePlayer player(input, Pal);
        MediaPlayerWidget widget;
        // Virtual time: every frame is handed over, none skipped on a busy machine.
        widget.playerThread()->setClock(new FakeClock);
        widget.resize(320, 240);
        widget.show();
        QVERIFY(TestSupport::exposed(&widget));
        QVERIFY(playsThrough(widget, player, Frames));
        const MediaPlayerWidget::PictureFigures figures = widget.pictureFigures();
        QCOMPARE(figures.offered, qint64(Frames));
        // A block for the picture waiting, one for the picture shown, one
        // for the picture being kept: never one per picture.
        QVERIFY2(figures.freshBlocks <= 4, QByteArray::number(figures.freshBlocks).constData());
        // The blocks taken again never show another frame's pixels: the last
        // frame as another reader of the file decodes it.
        std::unique_ptr<MediaInput> other(MediaInput::createForFiles(QUrl::fromLocalFile(path), {}));
        QVERIFY(other->init());
        QVERIFY(other->setPosition(Frames - 1));
        const QImage last = other->getFrame().picture().toQImage();
        // Scaled as the view scales it to its display size.
        auto shows = [&widget, &last] {
            const QImage shown = widget.image();
            return !shown.isNull()
                   && shown.convertToFormat(QImage::Format_RGB888)
                          == last.scaled(shown.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                                 .convertToFormat(QImage::Format_RGB888);
        };
        QTRY_VERIFY_WITH_TIMEOUT(shows(), 10000);
        widget.setControlInterface(nullptr);
    }

    void countsWhatReachesTheScreen_data()
    {
        QTest::addColumn<bool>("openGL");
        QTest::newRow("OpenGL view") << true;
        QTest::newRow("painter view") << false;
    }

    void countsWhatReachesTheScreen()
    {
        QFETCH(bool, openGL);
        Settings::instance()->setValue(Settings::Key("nogl"), !openGL, Settings::LocalStore);
        MediaPlayerWidget widget;
        widget.resize(320, 240);
        widget.show();
        QVERIFY(TestSupport::exposed(&widget));
        const QList<Media::OwnedPicture> pictures = greys(4);
        auto offer = [&widget](const Media::OwnedPicture &picture) {
            widget.offerPicture(picture.picture());
            // The hand-over only: the view's paint comes later.
            QCoreApplication::sendPostedEvents(&widget, ThreadSafeUpdateEvent::EventType);
        };
        // The first reaches the screen.
        offer(pictures[0]);
        QTRY_COMPARE_WITH_TIMEOUT(widget.pictureFigures().shown, qint64(1), 10000);
        QCOMPARE(widget.currentViewType(), openGL ? MediaPlayerWidget::OpenGLView : MediaPlayerWidget::PainterView);
        // The second waits in the hand-over until the third replaces it.
        widget.offerPicture(pictures[1].picture());
        offer(pictures[2]);
        // The fourth reaches the view before any paint drew the third.
        offer(pictures[3]);
        QTRY_COMPARE_WITH_TIMEOUT(widget.pictureFigures().shown, qint64(2), 10000);
        const MediaPlayerWidget::PictureFigures figures = widget.pictureFigures();
        QCOMPARE(figures.offered, qint64(4));
        QCOMPARE(figures.shown, qint64(2));
        QCOMPARE(figures.unseen, qint64(2));
        // Drawing the same picture again counts nothing.
        widget.currentView()->setBorderColor(Qt::red);
        widget.repaint();
        QCoreApplication::processEvents();
        QCOMPARE(widget.pictureFigures().shown, qint64(2));
        widget.resetPictureFigures();
        QCOMPARE(widget.pictureFigures().offered, qint64(0));
        QCOMPARE(widget.pictureFigures().unseen, qint64(0));
    }

    void aPictureHandedOverIsDrawnWithoutWaitingForATimer_data() { countsWhatReachesTheScreen_data(); }

    void aPictureHandedOverIsDrawnWithoutWaitingForATimer()
    {
        // At 60 frames a second a paint that waits for a timer after its
        // hand-over (Qt's update request of a window: 5 ms, more on a busy
        // machine) held the next picture past its slot: only the events
        // posted by the hand-over itself are delivered here, no timer.
        QFETCH(bool, openGL);
        Settings::instance()->setValue(Settings::Key("nogl"), !openGL, Settings::LocalStore);
        MediaPlayerWidget widget;
        widget.resize(320, 240);
        widget.show();
        QVERIFY(TestSupport::exposed(&widget));
        const QList<Media::OwnedPicture> pictures = greys(4);
        // The first sets the view up, however long that takes.
        widget.offerPicture(pictures[0].picture());
        QTRY_COMPARE_WITH_TIMEOUT(widget.pictureFigures().shown, qint64(1), 10000);
        QCOMPARE(widget.currentViewType(), openGL ? MediaPlayerWidget::OpenGLView : MediaPlayerWidget::PainterView);
        for (int i = 1; i < pictures.size(); ++i) {
            widget.offerPicture(pictures[i].picture());
            for (int pass = 0; pass < 4 && widget.pictureFigures().shown < i + 1; ++pass)
                QCoreApplication::sendPostedEvents();
            QVERIFY2(widget.pictureFigures().shown == i + 1,
                     qPrintable(QString("picture %1 not drawn by the events its hand-over posted").arg(i)));
            QVERIFY(!widget.awaitsScreen());
        }
        QCOMPARE(widget.pictureFigures().unseen, qint64(0));
    }

    void aDecodersBufferIsNeverLetGoOnTheGuiThread_data()
    {
        QTest::addColumn<bool>("openGL");
        QTest::newRow("OpenGL view") << true;
        QTest::newRow("painter view") << false;
    }

    void aDecodersBufferIsNeverLetGoOnTheGuiThread()
    {
        // Handing a buffer back to a decoder's pool waits for the pool's lock,
        // which the decoder holds while it allocates a buffer (a zeroed one of
        // megabytes, on a busy machine a tenth of a second): a GUI thread that
        // let go of the pictures it drew there would hold up its next paint,
        // and the pacing thread waiting for that paint.
        QFETCH(bool, openGL);
        constexpr int Frames = 20;
        Settings::instance()->setValue(Settings::Key("nogl"), !openGL, Settings::LocalStore);
        QThread *gui = QThread::currentThread();
        std::atomic<int> onGuiThread{0};
        std::atomic<int> elsewhere{0};
        FakePlayer player(new ReleaseWatchInput(Frames,
                                                [&](int) {
                                                    if (QThread::currentThread() == gui)
                                                        ++onGuiThread;
                                                    else
                                                        ++elsewhere;
                                                }),
                          Pal);
        MediaPlayerWidget widget;
        widget.playerThread()->setClock(new FakeClock);
        widget.resize(320, 240);
        widget.show();
        QVERIFY(TestSupport::exposed(&widget));
        QCOMPARE(widget.currentViewType(), openGL ? MediaPlayerWidget::OpenGLView : MediaPlayerWidget::PainterView);
        QVERIFY(playsThrough(widget, player, Frames));
        QTRY_VERIFY_WITH_TIMEOUT(!widget.awaitsScreen(), 10000);
        QCoreApplication::processEvents();
        // How many of the played pictures reached the screen is the machine's
        // to say: a busy one paints few and replaces the rest unseen. Stepping
        // through the clip picture by picture, each waiting for its paint,
        // makes every picture one that was drawn and then let go of once the
        // view held a later one.
        const qint64 played = widget.pictureFigures().shown;
        for (int frame = 0; frame < Frames; ++frame) {
            widget.setCurrentTimecode(Media::Timecode(0, 0, 0, frame, Pal));
            QTRY_COMPARE_WITH_TIMEOUT(widget.pictureFigures().shown, played + frame + 1, 10000);
        }
        QCoreApplication::processEvents();
        QCOMPARE(onGuiThread.load(), 0);
        QVERIFY2(elsewhere > Frames / 2, QByteArray::number(elsewhere.load()));
        widget.setControlInterface(nullptr);
    }

    void offeredPicturesAreSampledOnTheOfferingThread_data()
    {
        QTest::addColumn<QVariant>("shaderSetting");
        // Y'CbCr for the shader as it is stored here, and what a renderer
        // chooses with nothing stored (RGB on the test display's software one).
        QTest::newRow("shader") << QVariant(true);
        QTest::newRow("renderer's choice") << QVariant();
    }

    void offeredPicturesAreSampledOnTheOfferingThread()
    {
        QFETCH(QVariant, shaderSetting);
        const auto restore = qScopeGuard([] { Settings::instance()->setValue(Settings::Key("disable-shader"), true); });
        if (shaderSetting.isValid())
            Settings::instance()->setValue(Settings::Key("disable-shader"), shaderSetting);
        else
            Settings::instance()->remove(Settings::Key("disable-shader"));
        MediaPlayerWidget widget;
        widget.resize(320, 240);
        widget.show();
        QVERIFY(TestSupport::exposed(&widget));
        QList<Media::OwnedPicture> pictures;
        for (int i = 0; i < 3; ++i)
            pictures << yuvPicture(1280, 720, [i](int x, int y) {
                return QVector<int>{16 + (x + y + 30 * i) % 220, 128, 16 + x % 224};
            });
        Qt::HANDLE pacing = nullptr;
        auto offer = [&](const Media::OwnedPicture &picture) {
            runOnAnotherThread([&] {
                pacing = QThread::currentThreadId();
                widget.offerPicture(picture.picture());
            });
        };
        // The view's first paint of a picture of this shape tells the size.
        offer(pictures[0]);
        QTRY_COMPARE_WITH_TIMEOUT(widget.pictureFigures().shown, qint64(1), 10000);
        auto *gl = dynamic_cast<GLPlayer *>(widget.currentView());
        QVERIFY(gl);
        QCOMPARE(gl->textureSampledBy(), QThread::currentThreadId());
        const QSize texture = gl->textureSize();
        QVERIFY(!texture.isEmpty());
        QVERIFY(texture.width() < 1280);
        for (int i = 1; i < 3; ++i) {
            offer(pictures[i]);
            QTRY_COMPARE_WITH_TIMEOUT(widget.pictureFigures().shown, qint64(i + 1), 10000);
            QCOMPARE(gl->textureSampledBy(), pacing);
            QCOMPARE(gl->textureSize(), texture);
        }
    }

    void aHeldGuiThreadShowsPicturesLateNotNever_data()
    {
        QTest::addColumn<bool>("openGL");
        QTest::addColumn<bool>("visible");
        QTest::addColumn<int>("heldMs");
        QTest::addColumn<int>("firstHeldMs");
        // Held for a few frame periods at a time: every picture handed over
        // is drawn, later than its time. Not a whole number of periods: the
        // run's clock starts once its first picture is drawn, at the end of a
        // hold, and whole periods would leave each picture exactly one period
        // behind, which is not late.
        QTest::newRow("OpenGL view, held 3.25 periods") << true << true << 130 << 130;
        QTest::newRow("painter view, held 3.25 periods") << false << true << 130 << 130;
        QTest::newRow("OpenGL view, held 1.5 periods") << true << true << 60 << 60;
        // A view slow with the first picture of the run only (its first
        // paint) and in time after it: the run starts from that picture and
        // skips none.
        QTest::newRow("OpenGL view, first paint 7 periods") << true << true << 10 << 280;
        QTest::newRow("painter view, first paint 7 periods") << false << true << 10 << 280;
        // A view that paints nothing for longer than a picture waits for it
        // lets playback go on: what it never drew is counted unseen.
        QTest::newRow("OpenGL view, held 0.8 s") << true << true << 800 << 800;
        // A view off the screen keeps no picture waiting.
        QTest::newRow("OpenGL view, hidden") << true << false << 40 << 40;
        QTest::newRow("painter view, hidden") << false << false << 40 << 40;
        // Nor waits for the GUI thread to take a picture it will not draw.
        QTest::newRow("OpenGL view, hidden, held 3.25 periods") << true << false << 130 << 130;
        QTest::newRow("painter view, hidden, held 3.25 periods") << false << false << 130 << 130;
    }

    void aHeldGuiThreadShowsPicturesLateNotNever()
    {
        QFETCH(bool, openGL);
        QFETCH(bool, visible);
        QFETCH(int, heldMs);
        QFETCH(int, firstHeldMs);
        constexpr int Frames = 30;
        constexpr qint64 PeriodMs = 40;
        Settings::instance()->setValue(Settings::Key("nogl"), !openGL, Settings::LocalStore);
        auto *clock = new FakeClock;
        MediaPlayerWidget widget;
        widget.playerThread()->setClock(clock);
        widget.resize(320, 240);
        if (visible) {
            widget.show();
            QVERIFY(TestSupport::exposed(&widget));
        }
        FakePlayer player(new NumberedInput(Frames), Pal);
        widget.setControlInterface(&player);
        widget.setCurrentTimecode(Media::Timecode(0, 0, 0, 0, Pal));
        QTRY_COMPARE_WITH_TIMEOUT(widget.pictureFigures().offered, qint64(1), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(!widget.awaitsScreen(), 10000);
        widget.resetPictureFigures();
        widget.playerThread()->resetFigures();
        auto ended = [&widget, &player] { return player.currentFrame() == Frames - 1 && widget.speed() == 0.0; };
        // The GUI thread takes part in the virtual time: it moves only while
        // this thread is held, and stands still while it takes the pictures
        // and paints.
        clock->enter();
        std::shared_ptr<void> left(nullptr, [clock](void *) { clock->leave(); });
        widget.startLoop();
        for (int round = 0; round < 4 * Frames && !ended(); ++round) {
            const qint64 drawn = widget.pictureFigures().shown;
            clock->sleep(round == 0 ? firstHeldMs : heldMs);
            // Each hold ends once the view has drawn a picture that waited
            // for it. With none waiting the next hold lets the clock move on:
            // the pacing thread polls while it idles, and takes the start up
            // only when its poll ends, which may be after the first hold.
            const bool held = QTest::qWaitFor(
                [&] {
                    return (visible && widget.pictureFigures().shown > drawn) || !widget.awaitsScreen() || ended();
                },
                10000);
            const MediaPlayerWidget::PictureFigures now = widget.pictureFigures();
            QVERIFY2(held, qPrintable(QStringLiteral("hold %1 at %2 virtual ms: %3 offered, %4 drawn, %5 unseen, "
                                                     "frame %6, speed %7, the view %8")
                                          .arg(round)
                                          .arg(clock->now())
                                          .arg(now.offered)
                                          .arg(now.shown)
                                          .arg(now.unseen)
                                          .arg(player.currentFrame())
                                          .arg(widget.speed())
                                          .arg(widget.currentView() && widget.currentView()->image().isNull()
                                                   ? QStringLiteral("empty")
                                                   : QStringLiteral("holding a picture"))));
        }
        left.reset();
        QTRY_VERIFY_WITH_TIMEOUT(ended(), 20000);
        QCoreApplication::processEvents();
        const MediaPlayerWidget::PictureFigures figures = widget.pictureFigures();
        const MediaPlayerThread::PacingFigures pacing = widget.playerThread()->figures();
        // Every frame of the run is handed over or skipped by the pacing, and
        // every one handed over reaches the view.
        QCOMPARE(pacing.shown + pacing.dropped, qint64(Frames - 1));
        QCOMPARE(figures.offered, pacing.shown);
        if (!visible) {
            // Played in its own time, never waiting for paints.
            QCOMPARE(pacing.late, qint64(0));
            QCOMPARE(pacing.dropped, qint64(0));
            return;
        }
        QTRY_COMPARE_WITH_TIMEOUT(widget.pictureFigures().shown + widget.pictureFigures().unseen, figures.offered,
                                  10000);
        if (heldMs < 500) {
            QCOMPARE(widget.pictureFigures().unseen, qint64(0));
            // Held past the next picture's time: it left late, or the pacing
            // skipped it to catch up.
            if (heldMs >= 2 * PeriodMs)
                QVERIFY2(pacing.late + pacing.dropped > 0, QByteArray::number(pacing.late));
            if (heldMs < PeriodMs)
                QCOMPARE(pacing.dropped, qint64(0));
        } else {
            QVERIFY(widget.pictureFigures().unseen > 0);
        }
    }

    void aStalledProxyServerNeverFreezesTheWindow_data()
    {
        QTest::addColumn<bool>("close");
        QTest::newRow("clip change") << false;
        QTest::newRow("close") << true;
    }

    void aStalledProxyServerNeverFreezesTheWindow()
    {
        QFETCH(bool, close);
        // The next clip is made first: the proxy's reads run on their server's
        // time-out from the moment its clip is opened.
        const QString local = makeClip(m_dir.path(), QStringLiteral("next.mov"), QStringLiteral("160x120"),
                                       QStringLiteral("25"), 12,
                                       {QStringLiteral("-c:v"), QStringLiteral("libx264"),
                                        QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p")});
        MediaInput *nextInput = MediaInput::createForFiles(QUrl::fromLocalFile(local), {});
        QVERIFY(nextInput->init());
        FakePlayer next(nextInput, Pal);
        StallingProxy proxy(m_dir.path());
        QVERIFY(proxy.start());
        MediaInput *input = MediaInput::createForProxy(proxy.url());
        QVERIFY(input->init());
        FakePlayer player(input, Pal);

        // Goes before the players it plays, also when a check fails.
        std::unique_ptr<MediaPlayerWidget> widget(new MediaPlayerWidget);
        widget->resize(640, 360);
        widget->show();
        QVERIFY(TestSupport::exposed(widget.get()));
        widget->setControlInterface(&player);
        widget->startLoop();
        // Pictures of the served start of the clip are shown (the first decode
        // of a run takes long on a busy machine) ...
        QTRY_VERIFY_WITH_TIMEOUT(widget->playerThread()->figures().shown > 0, 20000);
        // ... then playing runs into the blocks the server holds back.
        QTRY_VERIFY_WITH_TIMEOUT(proxy.hungRequests() > 0, 20000);
        QTRY_VERIFY_WITH_TIMEOUT(widget->playerThread()->stalledForMs() > 1000, 20000);
        auto *message = widget->findChild<QLabel *>(QStringLiteral("stallMessage"));
        QVERIFY(message);
        QTRY_VERIFY_WITH_TIMEOUT(message->isVisible(), 20000);
        QVERIFY(message->text().contains(QStringLiteral("proxy server does not answer")));
        // A picture narrower than the sentence (a small screen's) shows it
        // wrapped and whole, not cut at the picture's edges.
        const int lineWidth = message->fontMetrics().horizontalAdvance(message->text());
        widget->resize(lineWidth / 2 + 2 * message->margin(), 360);
        const auto whole = [&] {
            const QRect text = message->contentsRect().adjusted(message->margin(), message->margin(),
                                                                -message->margin(), -message->margin());
            const QRect needs = message->fontMetrics().boundingRect(text, Qt::AlignCenter | Qt::TextWordWrap,
                                                                    message->text());
            return message->isVisible() && message->width() <= widget->width() && text.contains(needs);
        };
        QTRY_VERIFY2_WITH_TIMEOUT(whole(), qPrintable(QStringLiteral("the message is %1x%2 in a picture %3 wide")
                                                          .arg(message->width())
                                                          .arg(message->height())
                                                          .arg(widget->width())),
                                  5000);
        widget->resize(640, 360);

        QElapsedTimer took;
        {
            LoopGapMeter meter;
            QTimer::singleShot(0, widget.get(), [&] {
                took.start();
                if (close)
                    widget.reset();
                else
                    widget->setControlInterface(&next);
            });
            // The fault waited for the proxy server's time-out (20 s); a busy
            // machine alone can hold the thread for some hundred milliseconds.
            QTest::qWait(300);
            QVERIFY2(meter.longestMs() < TestSupport::guiStallLimitMs, QByteArray::number(meter.longestMs()).constData());
        }
        if (close) {
            // The picture went with the window, and nothing waits on the server.
            QVERIFY(took.isValid());
            return;
        }
        QCOMPARE(widget->controlInterface(), &next);
        QCOMPARE(player.shutdowns, 1);
        QTRY_VERIFY(!message->isVisible());
        widget->setCurrentTimecode(Media::Timecode(0, 0, 0, 5, Pal));
        QTRY_COMPARE_WITH_TIMEOUT(next.currentFrame(), 5, 10000);
    }

    void theServerIsBlamedOnlyForBytesItHolds_data()
    {
        QTest::addColumn<bool>("serverHolds");
        QTest::newRow("server holds its bytes") << true;
        QTest::newRow("decoder holds a frame") << false;
    }

    void theServerIsBlamedOnlyForBytesItHolds()
    {
        QFETCH(bool, serverHolds);
        StallingProxy proxy(m_dir.path(), serverHolds);
        QVERIFY(proxy.start());
        MediaInput *opened = MediaInput::createForProxy(proxy.url());
        QVERIFY(opened->init());
        // A slow first decode on a busy machine, held as long as the test likes.
        auto *input = new HeldDecodeInput(opened, serverHolds ? -1 : 10);
        FakePlayer player(input, Pal);
        std::unique_ptr<MediaPlayerWidget> widget(new MediaPlayerWidget);
        // The decode goes on before the widget waits for its thread to end.
        const std::shared_ptr<void> letGo(nullptr, [input](void *) { input->release(); });
        widget->resize(640, 360);
        widget->show();
        QVERIFY(TestSupport::exposed(widget.get()));
        widget->setControlInterface(&player);
        widget->startLoop();
        QTRY_VERIFY_WITH_TIMEOUT(widget->playerThread()->figures().shown > 0, 20000);
        auto *message = widget->findChild<QLabel *>(QStringLiteral("stallMessage"));
        auto *check = widget->findChild<QTimer *>(QStringLiteral("stallCheck"));
        QVERIFY(message && check);
        if (serverHolds) {
            QTRY_VERIFY_WITH_TIMEOUT(widget->playerThread()->serverAwaitedForMs() > 1000, 20000);
            QTRY_VERIFY_WITH_TIMEOUT(message->isVisible(), 20000);
            QVERIFY(message->text().contains(QStringLiteral("proxy server does not answer")));
            return;
        }
        QTRY_VERIFY_WITH_TIMEOUT(input->reached(), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(widget->playerThread()->stalledForMs() > 1000, 20000);
        // The picture has looked at the stall since it passed the message's threshold.
        QSignalSpy looks(check, &QTimer::timeout);
        QTRY_VERIFY_WITH_TIMEOUT(looks.count() >= 2, 20000);
        QVERIFY(!message->isVisible());
        QCOMPARE(widget->playerThread()->serverAwaitedForMs(), qint64(0));
        const qint64 shown = widget->playerThread()->figures().shown;
        input->release();
        QTRY_VERIFY_WITH_TIMEOUT(widget->playerThread()->figures().shown > shown, 20000);
        QVERIFY(!message->isVisible());
    }
};

int main(int argc, char **argv)
{
    return TestSupport::runOnDisplay<TestMediaPlayerWidget>(argc, argv);
}

#include "tst_mediaplayerwidget.moc"
