#include "preview_fakes.h"
#include "../assets/assetsfixture.h"
#include "../player/player_testsupport.h"

#include "assets/clip.h"
#include "assets/image.h"
#include "data/resourcelocation.h"
#include "media/reader/urlopener.h"
#include "player/audiopreview.h"
#include "player/httpfilestreamer.h"
#include "player/imageplayer.h"
#include "player/localfileplayer.h"
#include "player/mediaplayerthread.h"
#include "player/mediaplayerwidget.h"
#include "player/openalsystem.h"
#include "player/playerevents.h"
#include "player/proxyfilecache.h"
#include "player/sequenceplayer.h"
#include "preview/livepreviewplayers.h"
#include "preview/preview.h"
#include "services/servicekind.h"
#include "services/servicemonitor.h"
#include "support/eventloopgap.h"
#include "support/heldpictures.h"
#include "support/mediafixtures.h"
#include "support/proxystandinopener.h"
#include "util/settings.h"
#include "widgets/mountutils.h"

#include <QFile>
#include <QElapsedTimer>
#include <QScopeGuard>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>
#include <QMessageBox>

namespace {

const Media::Timecode clipStart(10, 0, 0, 0, pal);

using PreviewFakes::FakeLivePlayers;

} // namespace

class TestPreview : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    AssetsFixture m_assets;
    std::unique_ptr<ProxyFileCache> m_cache;
    QString m_media;
    QByteArray m_proxyBytes;
    // A proxy of several cache blocks; "stall-*" proxies get its first
    // m_stallServed bytes, and range requests beyond them are never answered.
    QByteArray m_stallBytes;
    const qint64 m_stallServed = 256 * 1024;
    int m_nextId = 500;

    Kelm::ClipPtr makeClip(const QString &name, const QString &file, const QString &proxy)
    {
        Kelm::ClipData record = clipWithVideo(++m_nextId, name, file);
        record.video().first().setTimecodeEnd(Media::Timecode(10, 0, 1, 4, pal));
        if (!proxy.isEmpty())
            record.setProxy(1, m_nextId, proxy);
        record.clearModified();
        return Kelm::Clip::fromData(record);
    }

    // A clip with sound only, on a local file.
    Kelm::ClipPtr makeSoundClip(const QString &name, const QString &file, const QString &proxy)
    {
        Kelm::ClipData record = clipRecord(++m_nextId, name);
        Kelm::AudioEssenceData sound(1, 1, 16, 48000, QStringLiteral("pcm"));
        Kelm::FileLocationData location(Kelm::FileData{});
        location.setFileInfo(QFileInfo(file));
        location.fileData().setType(Util::FileType::fromFileName(file));
        sound.setFile(location);
        record.audio() = { sound };
        if (!proxy.isEmpty())
            record.setProxy(1, m_nextId, proxy);
        record.clearModified();
        return Kelm::Clip::fromData(record);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        PlayerTestSupport::registerFormats();
        Preview::setMessageBoxesEnabled(false);
        QVERIFY(m_assets.start());
        m_media = PlayerTestSupport::makeClip(m_dir.path(), QStringLiteral("media.mov"), QStringLiteral("160x120"),
                                              QStringLiteral("25"), 30,
                                              { QStringLiteral("-c:v"), QStringLiteral("libx264"),
                                                QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p"),
                                                QStringLiteral("-timecode"), QStringLiteral("10:00:00:00") });
        QVERIFY(!m_media.isEmpty());
        const QString proxy = PlayerTestSupport::makeClip(
            m_dir.path(), QStringLiteral("proxy.mp4"), QStringLiteral("160x120"), QStringLiteral("25"), 30,
            { QStringLiteral("-c:v"), QStringLiteral("libx264"), QStringLiteral("-pix_fmt"),
              QStringLiteral("yuv420p"), QStringLiteral("-an") },
            false);
        QFile file(proxy);
        QVERIFY(file.open(QIODevice::ReadOnly));
        m_proxyBytes = file.readAll();
        const QString stalling = PlayerTestSupport::makeClip(
            m_dir.path(), QStringLiteral("stalling.mp4"), QStringLiteral("640x360"), QStringLiteral("25"),
            100,
            {QStringLiteral("-c:v"), QStringLiteral("libx264"), QStringLiteral("-b:v"), QStringLiteral("4M"),
             QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p"), QStringLiteral("-movflags"),
             QStringLiteral("+faststart"), QStringLiteral("-an")},
            false);
        QFile stallFile(stalling);
        QVERIFY(stallFile.open(QIODevice::ReadOnly));
        m_stallBytes = stallFile.readAll();
        QVERIFY(m_stallBytes.size() > 4 * m_stallServed);
        // Proxies the stand-in has are named "served-*" (and "stall-*"); every other one is missing.
        const QByteArray bytes = m_proxyBytes, stallBytes = m_stallBytes;
        const qint64 served = m_stallServed;
        m_assets.server.setHandler([bytes, stallBytes,
                                    served](const TestSupport::HttpStandInRequest &request) {
            if (request.target.startsWith("/proxy/") && request.target.contains("served-"))
                return TestSupport::HttpStandIn::rangeReply(request, bytes, "Mon, 07 Dec 2026 10:00:00 GMT");
            if (request.target.startsWith("/proxy/") && request.target.contains("stall-")) {
                TestSupport::HttpStandInReply reply = TestSupport::HttpStandIn::rangeReply(
                    request, stallBytes, "Mon, 07 Dec 2026 10:00:00 GMT");
                const QByteArray range = request.header("Range");
                const int equals = range.indexOf('='), dash = range.indexOf('-');
                if (request.method == "GET" &&
                    range.mid(equals + 1, dash - equals - 1).toLongLong() >= served)
                    reply.answer = false;
                return reply;
            }
            if (request.target.startsWith("/proxy/") && request.target.contains("silent-")) {
                TestSupport::HttpStandInReply reply;
                reply.answer = false;
                return reply;
            }
            return TestSupport::HttpStandInReply{ 404, {}, "no such file" };
        });
        ProxyFileCacheConfig config;
        config.blockSize = 64 * 1024;
        config.fileBlocks = 64;
        config.memBlocks = 8;
        config.timeoutMs = 5000;
        config.cacheDir = m_dir.filePath(QStringLiteral("cache"));
        m_cache = std::make_unique<ProxyFileCache>(config);
        Media::UrlOpener::setInstance(new TestSupport::ProxyStandInOpener(*m_cache, m_assets.server.port()));
        ServiceMonitor::instance()->setStaticHost(ServiceKind::FilesHttp, QHostAddress(QHostAddress::LocalHost));
    }

    void cleanupTestCase()
    {
        Media::UrlOpener::setInstance(new Media::UrlOpener);
        m_cache.reset();
    }

    void cleanup()
    {
        Settings::instance()->setValue(Settings::Key("play-proxy-file"), true, Settings::SessionStore);
        LivePreviewPlayers::setInstance(nullptr);
    }

    // What plays for a clip: the chooser's order, its fall-backs and the
    // message when nothing plays.
    void clipChoosesPlayer_data()
    {
        QTest::addColumn<QString>("proxy");
        QTest::addColumn<bool>("localFile");
        QTest::addColumn<bool>("preferProxy");
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("plays");
        QTest::addColumn<QString>("failure");

        QTest::newRow("proxy first") << "served-a.mp4" << true << true << int(Preview::ModeHttpProxy) << true << "";
        QTest::newRow("proxy only") << "served-b.mp4" << false << true << int(Preview::ModeHttpProxy) << true << "";
        QTest::newRow("failing proxy falls back to local")
            << "gone-c.mp4" << true << true << int(Preview::ModeLocalFiles) << true << "";
        QTest::newRow("no proxy, local file") << "" << true << true << int(Preview::ModeLocalFiles) << true << "";
        QTest::newRow("local first when proxies are not preferred")
            << "served-d.mp4" << true << false << int(Preview::ModeLocalFiles) << true << "";
        QTest::newRow("proxy as the fall-back of a missing local file")
            << "served-e.mp4" << false << false << int(Preview::ModeHttpProxy) << true << "";
        QTest::newRow("neither") << "" << false << true << int(Preview::ModeHttpProxy) << false
                                 << "There is no proxy file for this file and its Media Space is not currently mounted";
        QTest::newRow("both fail") << "gone-f.mp4" << false << true << int(Preview::ModeHttpProxy) << false
                                   << "The proxy file for both fail is not available.";
        QTest::newRow("both fail, local first") << "gone-g.mp4" << false << false << int(Preview::ModeHttpProxy)
                                                << false << "The proxy file for both fail, local first is not available.";
    }

    void clipChoosesPlayer()
    {
        QFETCH(QString, proxy);
        QFETCH(bool, localFile);
        QFETCH(bool, preferProxy);
        QFETCH(int, mode);
        QFETCH(bool, plays);
        QFETCH(QString, failure);
        Settings::instance()->setValue(Settings::Key("play-proxy-file"), preferProxy, Settings::SessionStore);
        const QString name = QString::fromLatin1(QTest::currentDataTag());
        const Kelm::ClipPtr clip = makeClip(name, localFile ? m_media : m_dir.filePath(QStringLiteral("none.mov")),
                                            proxy);
        QVERIFY(clip && clip->isValid());

        MediaPlayerWidget widget;
        Preview preview(&widget);
        QSignalSpy shown(&preview, &Preview::currentTimeChanged);
        QSignalSpy failed(&preview, &Preview::playbackFailed);
        preview.setPlaybackClip(clip);

        // The local media is looked for off the window's thread: the choice ends when it is known.
        if (plays) {
            QTRY_VERIFY_WITH_TIMEOUT(preview.previewInterface()
                                         && preview.previewInterface()->state() != PreviewInterface::Invalid,
                                     10000);
        } else {
            QTRY_COMPARE_WITH_TIMEOUT(failed.count(), 1, 10000);
        }
        QCOMPARE(preview.mode(), mode);
        QCOMPARE(failed.count(), plays ? 0 : 1);
        if (!plays) {
            const QString text = failed.first().at(0).toString() + failed.first().at(1).toString();
            QVERIFY2(text.contains(failure), qPrintable(text));
            QVERIFY(!preview.previewInterface() || preview.previewInterface()->state() == PreviewInterface::Invalid);
            return;
        }
        PreviewInterface *player = preview.previewInterface();
        QVERIFY(player);
        QCOMPARE(widget.controlInterface(), static_cast<ControlInterface *>(player));
        QVERIFY(player->state() != PreviewInterface::Invalid);
        if (mode == Preview::ModeHttpProxy)
            QVERIFY(qobject_cast<HttpFileStreamer *>(player));
        else
            QVERIFY(qobject_cast<LocalFilePlayer *>(player));
        // The first frame reaches the preview's signal, at the clip's start.
        QTRY_VERIFY_WITH_TIMEOUT(!shown.isEmpty(), 10000);
        QCOMPARE(shown.first().at(0).value<Media::Timecode>(), clipStart);
        widget.setControlInterface(nullptr);
    }

    // A clip whose media is on a mount that hangs (a pulled card, a silent
    // share): the window goes on while the file's check is held, and the
    // clip's first picture comes once the mount answers.
    void aHeldMountNeverFreezesTheWindow_data()
    {
        QTest::addColumn<bool>("card");
        QTest::newRow("chosen clip") << false;
        QTest::newRow("card's clip") << true;
    }

    void aHeldMountNeverFreezesTheWindow()
    {
        QFETCH(bool, card);
        // Held three times the limit: a window that waits for it stands still that long.
        auto gate = std::make_shared<QSemaphore>();
        auto asked = std::make_shared<std::atomic<int>>(0);
        MountUtils::setExistenceCheck([gate, asked](const QString &path) {
            ++*asked;
            if (gate->tryAcquire(1, int(3 * TestSupport::guiStallLimitMs)))
                gate->release();
            return QFile::exists(path);
        });
        const auto restore = qScopeGuard([gate] {
            gate->release();
            MountUtils::setExistenceCheck({});
        });
        const Kelm::ClipPtr clip =
            makeClip(card ? QStringLiteral("held card") : QStringLiteral("held mount"), m_media, QString());
        MediaPlayerWidget widget;
        Preview preview(&widget);
        QSignalSpy shown(&preview, &Preview::currentTimeChanged);
        QSignalSpy failed(&preview, &Preview::playbackFailed);
        TestSupport::EventLoopGap gap;
        if (card)
            preview.setDeviceFile(clip);
        else
            preview.setPlaybackClip(clip);
        QTRY_VERIFY_WITH_TIMEOUT(*asked > 0, 10000);
        QVERIFY(shown.isEmpty());
        gate->release();
        QTRY_VERIFY_WITH_TIMEOUT(!shown.isEmpty(), 10000);
        QCOMPARE(shown.first().at(0).value<Media::Timecode>(), clipStart);
        QCOMPARE(preview.mode(), int(Preview::ModeLocalFiles));
        QCOMPARE(failed.count(), 0);
        QVERIFY2(gap.longest() < TestSupport::guiStallLimitMs,
                 qPrintable(QStringLiteral("the event loop stood still for %1 ms").arg(gap.longest())));
        widget.setControlInterface(nullptr);
    }

    void sameClipTwiceDoesNothing()
    {
        const Kelm::ClipPtr clip = makeClip(QStringLiteral("twice"), m_media, QString());
        MediaPlayerWidget widget;
        Preview preview(&widget);
        preview.setPlaybackClip(clip);
        QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<LocalFilePlayer *>(preview.previewInterface()), 10000);
        auto *player = qobject_cast<LocalFilePlayer *>(preview.previewInterface());
        QSignalSpy states(player, &PreviewInterface::stateChanged);
        preview.setPlaybackClip(clip);
        QCOMPARE(states.count(), 0);
        preview.clearPreview();
        QCOMPARE(preview.mode(), int(Preview::ModeNone));
        QVERIFY(!preview.previewInterface());
        QVERIFY(!widget.controlInterface());
        preview.setPlaybackClip(clip);
        QTRY_COMPARE_WITH_TIMEOUT(preview.mode(), int(Preview::ModeLocalFiles), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(widget.controlInterface(), static_cast<ControlInterface *>(player), 10000);
        // A null clip empties the preview, and the clip plays again after it.
        preview.setPlaybackClip(Kelm::ClipPtr());
        QCOMPARE(preview.mode(), int(Preview::ModeNone));
        QVERIFY(player->state() == PreviewInterface::Invalid);
        preview.setPlaybackClip(clip);
        QTRY_VERIFY_WITH_TIMEOUT(player->state() != PreviewInterface::Invalid, 10000);
        widget.setControlInterface(nullptr);
    }

    void deviceFilePlaysLocally()
    {
        const Kelm::ClipPtr clip = makeClip(QStringLiteral("card"), m_media, QStringLiteral("served-card.mp4"));
        MediaPlayerWidget widget;
        Preview preview(&widget);
        preview.setDeviceFile(clip);
        // A card's clip with its file on disk skips the server's proxy.
        QCOMPARE(preview.mode(), int(Preview::ModeLocalFiles));
        QTRY_VERIFY_WITH_TIMEOUT(preview.previewInterface()->state() != PreviewInterface::Invalid, 10000);
        widget.setControlInterface(nullptr);
    }

    // Whether a card's clip has its file is asked off the window's thread, of the
    // same existence check as every clip (a card or mount may hang). A file that
    // is not there sends the clip to the chooser, which tells that nothing plays.
    void cardFileIsCheckedOffTheWindowThread()
    {
        auto askedOnWindow = std::make_shared<std::atomic<int>>(0);
        auto asked = std::make_shared<std::atomic<int>>(0);
        QThread *window = QThread::currentThread();
        MountUtils::setExistenceCheck([asked, askedOnWindow, window](const QString &) {
            ++*asked;
            if (QThread::currentThread() == window)
                ++*askedOnWindow;
            return false;
        });
        const auto restore = qScopeGuard([] { MountUtils::setExistenceCheck({}); });
        const Kelm::ClipPtr clip = makeClip(QStringLiteral("card gone"), m_media, QString());
        MediaPlayerWidget widget;
        Preview preview(&widget);
        QSignalSpy failed(&preview, &Preview::playbackFailed);
        preview.setDeviceFile(clip);
        QTRY_COMPARE_WITH_TIMEOUT(failed.count(), 1, 10000);
        QVERIFY(*asked > 0);
        QCOMPARE(askedOnWindow->load(), 0);
        QVERIFY(failed.first().at(1).toString().startsWith(QStringLiteral("There is no proxy file for this file")));
        QVERIFY(preview.mode() != int(Preview::ModeLocalFiles));
        widget.setControlInterface(nullptr);
    }

    // The card names a proxy of the clip: that file plays, not the clip's media.
    // The card is asked off the window's thread: nothing of the clip opens until
    // it answers, and an answer for a clip no longer shown is dropped.
    void cardProxyReplacesTheMedia()
    {
        const QString cardProxy = m_dir.filePath(QStringLiteral("proxy.mp4"));
        QList<std::pair<QString, Preview::DeviceProxyAnswer>> asked;
        Preview::setDeviceProxyLookup([&asked](const QString &path, QObject *, const Preview::DeviceProxyAnswer &answer) {
            asked.append({ path, answer });
        });
        const auto restore = qScopeGuard([] { Preview::setDeviceProxyLookup({}); });
        const Kelm::ClipPtr clip = makeClip(QStringLiteral("card proxy"), m_media, QString());
        MediaPlayerWidget widget;
        Preview preview(&widget);
        preview.setPlaybackClip(clip);
        QCOMPARE(asked.size(), 1);
        QCOMPARE(asked.first().first, QFileInfo(m_media).absoluteFilePath());
        QVERIFY(preview.mode() != int(Preview::ModeLocalFiles));
        asked.first().second(cardProxy);
        QTRY_COMPARE_WITH_TIMEOUT(preview.mode(), int(Preview::ModeLocalFiles), 10000);
        QCOMPARE(clip->localProxyFile(), cardProxy);
        QCOMPARE(qobject_cast<LocalFilePlayer *>(preview.previewInterface())->file(), cardProxy);

        const Kelm::ClipPtr passed = makeClip(QStringLiteral("card clip passed over"), m_media, QString());
        const Kelm::ClipPtr last = makeClip(QStringLiteral("card clip chosen last"), m_media, QString());
        preview.setPlaybackClip(passed);
        preview.setPlaybackClip(last);
        QCOMPARE(asked.size(), 3);
        asked.at(1).second(cardProxy);
        asked.at(2).second(QString());
        QTRY_VERIFY_WITH_TIMEOUT(preview.mode() == int(Preview::ModeLocalFiles)
                                     && QFileInfo(qobject_cast<LocalFilePlayer *>(preview.previewInterface())->file())
                                            == QFileInfo(m_media),
                                 10000);
        QVERIFY(passed->localProxyFile().isEmpty());
        widget.setControlInterface(nullptr);
    }

    void stillImage()
    {
        Kelm::ImageEssenceData record;
        const Kelm::ImagePtr image(new Kelm::Image(record, false));
        MediaPlayerWidget widget;
        Preview preview(&widget);
        const Kelm::ClipPtr clip = makeClip(QStringLiteral("before image"), m_media, QString());
        preview.setPlaybackClip(clip);
        preview.setPreviewImage(image);
        QCOMPARE(preview.mode(), int(Preview::ModeImage));
        QVERIFY(!preview.previewInterface());
        QVERIFY(!widget.controlInterface());
        // The clip's players were emptied, and the clip starts again when chosen.
        preview.setPlaybackClip(clip);
        QTRY_COMPARE_WITH_TIMEOUT(preview.mode(), int(Preview::ModeLocalFiles), 10000);
        widget.setControlInterface(nullptr);
    }

    // The still of an image comes from the files service off the window's
    // thread: the window goes on while the service holds it back, the picture
    // shows once it comes, and one that comes after the preview moved on is
    // dropped. Its own preview and files service: nothing outlives the case.
    void stillsComeWithoutHoldingTheWindow()
    {
        // The stand-in puts back the files service's monitored address, which
        // is none here: the static one the other cases play proxies from is
        // put back after it.
        const QHostAddress filesHost = ServiceMonitor::instance()->provider(ServiceKind::FilesHttp).address;
        const auto putBack = qScopeGuard(
            [filesHost] { ServiceMonitor::instance()->setStaticHost(ServiceKind::FilesHttp, filesHost); });
        TestSupport::HeldPictures files(Qt::blue);
        QVERIFY(files.start());
        auto imageNamed = [](const QString &name) {
            Kelm::ImageEssenceData record;
            record.setThumbnail(name);
            return Kelm::ImagePtr(new Kelm::Image(record, false));
        };
        MediaPlayerWidget widget;
        Preview preview(&widget);
        const auto detach = qScopeGuard([&widget] { widget.setControlInterface(nullptr); });
        TestSupport::EventLoopGap gap;
        preview.setPreviewImage(imageNamed(QStringLiteral("still.png")));
        QTRY_COMPARE_WITH_TIMEOUT(files.asked(), 1, 10000);
        QVERIFY(widget.image().isNull());
        files.release();
        QTRY_VERIFY_WITH_TIMEOUT(!widget.image().isNull(), 10000);
        QCOMPARE(widget.image().pixelColor(0, 0), QColor(Qt::blue));
        QVERIFY2(gap.longest() < TestSupport::guiStallLimitMs,
                 qPrintable(QStringLiteral("the event loop stood still for %1 ms").arg(gap.longest())));

        // Asked, then left before it came: the late picture is not shown.
        preview.setPreviewImage(imageNamed(QStringLiteral("late.png")));
        QTRY_COMPARE_WITH_TIMEOUT(files.asked(), 2, 10000);
        preview.setPreviewImage(Kelm::ImagePtr());
        files.release();
        QVERIFY(QThreadPool::globalInstance()->waitForDone(10000));
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        QVERIFY(widget.image().isNull());
    }

    void sequences()
    {
        const Kelm::ClipPtr clip = makeClip(QStringLiteral("entry"), m_media, QString());
        const Kelm::SequencePtr chain(
            new Kelm::Sequence(Kelm::ClipPtrList{ clip }, Kelm::Sequence::SEQUENCE_CAPTURE_CHAIN));
        MediaPlayerWidget widget;
        Preview preview(&widget);
        QSignalSpy shown(&preview, &Preview::currentTimeChanged);
        preview.setPlaybackClip(clip);
        preview.setPlaybackSequence(chain);
        QCOMPARE(preview.mode(), int(Preview::ModeSequence));
        auto *player = qobject_cast<SequencePlayer *>(preview.previewInterface());
        QVERIFY(player);
        QCOMPARE(widget.controlInterface(), static_cast<ControlInterface *>(player));
        QCOMPARE(player->sequence(), chain);
        shown.clear();
        player->toStart();
        QTRY_VERIFY_WITH_TIMEOUT(!shown.isEmpty(), 10000);
        QCOMPARE(shown.last().at(0).value<Media::Timecode>(), clipStart);
        // The clip plays again as a clip after the sequence, and the sequence player is emptied.
        preview.setPlaybackClip(clip);
        QTRY_COMPARE_WITH_TIMEOUT(preview.mode(), int(Preview::ModeLocalFiles), 10000);
        QVERIFY(!player->sequence());
        widget.setControlInterface(nullptr);
    }

    // A proxy server that stops answering while a sequence plays: the
    // window's questions to the sequence player and a change of clip never
    // wait for the fetch.
    void aStalledProxyUnderTheSequenceNeverFreezesTheWindow()
    {
        const Kelm::ClipPtr clip =
            makeClip(QStringLiteral("stalling"), m_dir.filePath(QStringLiteral("absent.mov")),
                     QStringLiteral("stall-a.mp4"));
        const Kelm::SequencePtr chain(
            new Kelm::Sequence(Kelm::ClipPtrList{clip}, Kelm::Sequence::SEQUENCE_CAPTURE_CHAIN));
        MediaPlayerWidget widget;
        Preview preview(&widget);
        preview.setPlaybackSequence(chain);
        auto *player = qobject_cast<SequencePlayer *>(preview.previewInterface());
        QVERIFY(player);
        QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<HttpFileStreamer *>(player->currentEntryPlayer()), 20000);
        player->play();
        QTRY_VERIFY_WITH_TIMEOUT(widget.playerThread()->stalledForMs() > 1000, 30000);
        PlayerTestSupport::LoopGapMeter meter;
        bool valid = false;
        // The sequence is let go (its entry player being read goes with it);
        // opening another clip's media is timed elsewhere.
        QTimer::singleShot(0, &preview, [&] {
            valid = player->isValid();
            preview.clearPreview();
        });
        QTest::qWait(300);
        QVERIFY2(meter.longestMs() < TestSupport::guiStallLimitMs, QByteArray::number(meter.longestMs()).constData());
        QVERIFY(valid);
        QVERIFY(widget.controlInterface() != player);
        QVERIFY(!player->sequence());
        widget.setControlInterface(nullptr);
    }

    // A files server that takes the connection and never answers while a
    // clip opens, with the cache's own time-out: the entry says that the
    // proxy is being opened from that server and how long it is waited for,
    // then that the server did not answer, never that there is no proxy.
    void aSilentFilesServerIsNamedWhileTheClipOpens()
    {
        ProxyFileCache defaults{ ProxyFileCacheConfig() };
        QCOMPARE(ProxyFileCache::requestTimeoutMs(), 20000);
        Media::UrlOpener::setInstance(new TestSupport::ProxyStandInOpener(defaults, m_assets.server.port()));
        const auto restore = qScopeGuard([this] {
            Media::UrlOpener::setInstance(new TestSupport::ProxyStandInOpener(*m_cache, m_assets.server.port()));
        });
        const Kelm::ClipPtr clip = makeClip(QStringLiteral("silent"), m_dir.filePath(QStringLiteral("absent.mov")),
                                            QStringLiteral("silent-a.mp4"));
        const Kelm::SequencePtr chain(
            new Kelm::Sequence(Kelm::ClipPtrList{ clip }, Kelm::Sequence::SEQUENCE_CAPTURE_CHAIN));
        const QString server = HttpFileStreamer::fileServerName();
        QVERIFY(!server.isEmpty());
        MediaPlayerWidget widget;
        Preview preview(&widget);
        PlayerTestSupport::LoopGapMeter meter;
        QElapsedTimer clock;
        clock.start();
        preview.setPlaybackSequence(chain);
        auto *player = qobject_cast<SequencePlayer *>(preview.previewInterface());
        QVERIFY(player);
        QVERIFY(player->asyncPlayers());
        auto cardText = [player] {
            auto *card = qobject_cast<ImagePlayer *>(player->currentEntryPlayer());
            return card ? card->text() : QStringLiteral("(not a card)");
        };
        const QString opening = cardText();
        QVERIFY2(opening.contains(QStringLiteral("Opening the proxy file from the files server ") + server)
                     && opening.contains(QStringLiteral("20 s")),
                 qPrintable(opening));
        QTRY_VERIFY_WITH_TIMEOUT(cardText() != opening, 60000);
        const QString failed = cardText();
        QVERIFY2(failed == QStringLiteral("The files server %1 did not answer within 20 s: the proxy file could "
                                          "not be opened.")
                               .arg(server),
                 qPrintable(failed));
        // The server was waited for as long as the cache waits, not given up early.
        QVERIFY2(clock.elapsed() >= 19000, QByteArray::number(clock.elapsed()).constData());
        qInfo() << "the window's thread stood still at most" << meter.longestMs() << "ms";
        QVERIFY2(meter.longestMs() < TestSupport::guiStallLimitMs, QByteArray::number(meter.longestMs()).constData());
        // The words fit on the card whole: the card's picture is what is shown.
        const Media::Frame frame = player->getFrame();
        QVERIFY(!frame.isNull());
        widget.setControlInterface(nullptr);
    }

    // A silent files server, with the test cache's short time-out: once the
    // entry's player could not be made the preview shows the card that says
    // so, by itself, every time, not the card that says it is being opened
    // until a button is pressed.
    void theCardShownAfterASilentFilesServerIsTheCurrentOne_data()
    {
        QTest::addColumn<int>("entries");
        QTest::newRow("one entry") << 1;
        QTest::newRow("two entries") << 2;
        QTest::newRow("three entries") << 3;
    }

    void theCardShownAfterASilentFilesServerIsTheCurrentOne()
    {
        QFETCH(int, entries);
        // A cache of its own: the server it finds silent is left alone for
        // a while, by that cache only.
        ProxyFileCacheConfig config;
        config.timeoutMs = 5000;
        config.cacheDir = m_dir.filePath(QStringLiteral("cache-cards-%1").arg(entries));
        ProxyFileCache cache(config);
        Media::UrlOpener::setInstance(new TestSupport::ProxyStandInOpener(cache, m_assets.server.port()));
        const auto restore = qScopeGuard([this] {
            Media::UrlOpener::setInstance(new TestSupport::ProxyStandInOpener(*m_cache, m_assets.server.port()));
        });
        Kelm::ClipPtrList clips;
        for (int i = 0; i < entries; ++i)
            clips << makeClip(QStringLiteral("unanswered%1").arg(i), m_dir.filePath(QStringLiteral("absent.mov")),
                              QStringLiteral("silent-card-%1-%2.mp4").arg(entries).arg(i));
        const Kelm::SequencePtr chain(new Kelm::Sequence(clips, Kelm::Sequence::SEQUENCE_CAPTURE_CHAIN));
        MediaPlayerWidget widget;
        widget.resize(320, 240);
        Preview preview(&widget);
        const auto detach = qScopeGuard([&widget] { widget.setControlInterface(nullptr); });
        preview.setPlaybackSequence(chain);
        auto *player = qobject_cast<SequencePlayer *>(preview.previewInterface());
        QVERIFY(player);
        // As the preview panel starts a sequence.
        player->toStart();
        auto cardText = [player] {
            auto *card = qobject_cast<ImagePlayer *>(player->currentEntryPlayer());
            return card ? card->text() : QStringLiteral("(not a card)");
        };
        const QString opening = cardText();
        QVERIFY2(opening.startsWith(QStringLiteral("Opening the proxy file")), qPrintable(opening));
        // The pictures handed to the view while the card said it was being
        // opened; the server, silent in the rows before, may be given up at
        // once. Each entry's card is swapped in turn, the one under the head
        // last or first: the shown card follows every swap.
        qint64 openingShown = 0;
        QVERIFY(QTest::qWaitFor(
            [&] {
                const qint64 offered = widget.pictureFigures().offered;
                if (cardText() != opening)
                    return true;
                openingShown = offered;
                return false;
            },
            30000));
        const QString failed = cardText();
        QVERIFY2(failed.contains(QStringLiteral("did not answer")), qPrintable(failed));
        QVERIFY2(QTest::qWaitFor([&] { return widget.pictureFigures().offered > openingShown; }, 5000),
                 qPrintable(QStringLiteral("still shown: the card before \"%1\"").arg(failed)));
        QCOMPARE(player->state(), PreviewInterface::Stopped);
    }

    // The same for a clip chosen on its own: its proxy opens off the window's
    // thread, the preview says in words that the server did not answer, and
    // the answer for a clip the preview has left is dropped.
    void aSilentFilesServerNeverHoldsTheWindowWhileAClipOpens()
    {
        const QString server = HttpFileStreamer::fileServerName();
        QVERIFY(!server.isEmpty());
        const QString waited = QString::number(ProxyFileCache::requestTimeoutMs() / 1000.0, 'g', 3);
        auto silentClip = [this](const QString &name) {
            return makeClip(name, m_dir.filePath(QStringLiteral("absent.mov")), QStringLiteral("silent-%1.mp4").arg(name));
        };
        const Kelm::ClipPtr left = silentClip(QStringLiteral("left"));
        const Kelm::ClipPtr served =
            makeClip(QStringLiteral("served"), m_dir.filePath(QStringLiteral("absent.mov")), QStringLiteral("served-h.mp4"));
        const Kelm::ClipPtr silent = silentClip(QStringLiteral("silent"));
        MediaPlayerWidget widget;
        Preview preview(&widget);
        const auto detach = qScopeGuard([&widget] { widget.setControlInterface(nullptr); });
        QSignalSpy failed(&preview, &Preview::playbackFailed);
        TestSupport::EventLoopGap gap;

        preview.setPlaybackClip(left);
        preview.setPlaybackClip(served);
        QTRY_VERIFY_WITH_TIMEOUT(preview.previewInterface()
                                     && preview.previewInterface()->state() != PreviewInterface::Invalid,
                                 10000);
        auto *player = qobject_cast<HttpFileStreamer *>(preview.previewInterface());
        QVERIFY(player);
        QCOMPARE(player->clip(), served);

        preview.setPlaybackClip(silent);
        QTRY_VERIFY_WITH_TIMEOUT(!failed.isEmpty(), 60000);
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        QCOMPARE(failed.count(), 1);
        QCOMPARE(failed.first().at(0).toString(), QStringLiteral("The proxy file for silent is not available."));
        QCOMPARE(failed.first().at(1).toString(),
                 QStringLiteral("The files server %1 did not answer within %2 s: the proxy file could not be opened.")
                     .arg(server, waited));
        QVERIFY(!player->clip());
        QCOMPARE(player->state(), PreviewInterface::Invalid);
        qInfo() << "the window's thread stood still at most" << gap.longest() << "ms";
        QVERIFY2(gap.longest() < TestSupport::guiStallLimitMs, QByteArray::number(gap.longest()).constData());
    }

    void soundOnlyClips()
    {
        OpenAlSystem audio;
        const QString wave = m_dir.filePath(QStringLiteral("sound.wav"));
        QCOMPARE(TestSupport::MediaFixtures::run({ "-v", "error", "-y", "-f", "lavfi", "-i",
                                                   "sine=frequency=440:sample_rate=48000:duration=1", "-c:a",
                                                   "pcm_s16le", wave }),
                 0);
        MediaPlayerWidget widget;
        Preview preview(&widget);
        // From the server's proxy: the audio preview plays it, outside the widget.
        preview.setPlaybackClip(makeSoundClip(QStringLiteral("sound proxy"), wave, QStringLiteral("served-s.mp4")));
        QCOMPARE(preview.mode(), int(Preview::ModeAudioOnly));
        QVERIFY(qobject_cast<AudioPreview *>(preview.previewInterface()));
        QVERIFY(!widget.controlInterface());
        // From a local file: the local player is asked, whose input has no
        // reader for sound alone, so the preview says that nothing plays.
        QSignalSpy failed(&preview, &Preview::playbackFailed);
        preview.setPlaybackClip(makeSoundClip(QStringLiteral("sound file"), wave, QString()));
        QTRY_COMPARE_WITH_TIMEOUT(failed.count(), 1, 10000);
        QCOMPARE(preview.mode(), int(Preview::ModeLocalFiles));
        // A sequence of one sound-only entry is played as that clip, not by the sequence player.
        const Kelm::ClipPtr only = makeSoundClip(QStringLiteral("sound entry"), wave, QStringLiteral("served-t.mp4"));
        preview.setPlaybackSequence(Kelm::SequencePtr(
            new Kelm::Sequence(Kelm::ClipPtrList{ only }, Kelm::Sequence::SEQUENCE_CAPTURE_CHAIN)));
        QCOMPARE(preview.mode(), int(Preview::ModeAudioOnly));
        QCOMPARE(qobject_cast<AudioPreview *>(preview.previewInterface())->clip(), only);
        widget.setControlInterface(nullptr);
    }

    // A clip whose own file plays without its sound (the transport stream's
    // reader has no AAC) says so when it starts; a clip read whole says nothing.
    void aClipPlayingWithoutItsSoundSaysSo()
    {
        using TestSupport::MediaFixtures::Output;
        QTemporaryDir dir;
        QCOMPARE(TestSupport::MediaFixtures::make(dir.path(),
                                                  {Output{"aac.ts",
                                                          {"-map", "0:v", "-map", "1:a", "-c:v", "mpeg2video", "-c:a",
                                                           "aac", "-f", "mpegts"}}},
                                                  0.4)
                     .size(),
                 1);
        const Kelm::ClipPtr silent = Kelm::Clip::createClip(QFileInfo(dir.filePath("aac.ts")));
        QVERIFY(silent);
        QTRY_VERIFY_WITH_TIMEOUT(silent->isValid() && !silent->isGeneratePending(), 20000);
        MediaPlayerWidget widget;
        Preview preview(&widget);
        QSignalSpy told(&preview, SIGNAL(playbackNotice(QString)));
        QVERIFY(told.isValid());
        QSignalSpy failed(&preview, &Preview::playbackFailed);
        // The box says it once for the file, however often the clip starts.
        Preview::setMessageBoxesEnabled(true);
        auto quiet = qScopeGuard([] { Preview::setMessageBoxesEnabled(false); });
        int boxes = 0;
        QTimer closer;
        connect(&closer, &QTimer::timeout, [&boxes] {
            if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
                if (box->windowTitle() == QLatin1String("File Playback") && box->text().endsWith("plays in part.")) {
                    ++boxes;
                    box->done(QMessageBox::Ok);
                }
            }
        });
        closer.start(10);
        preview.setDeviceFile(silent);
        QTRY_VERIFY_WITH_TIMEOUT(preview.previewInterface()
                                     && preview.previewInterface()->state() != PreviewInterface::Invalid,
                                 10000);
        QTRY_COMPARE_WITH_TIMEOUT(told.count(), 1, 10000);
        QTRY_COMPARE_WITH_TIMEOUT(boxes, 1, 10000);
        QVERIFY2(told.first().first().toString().contains("sound stream (AAC"),
                 qPrintable(told.first().first().toString()));
        QCOMPARE(failed.count(), 0);
        preview.setDeviceFile(makeClip(QStringLiteral("whole"), m_media, QString()));
        QTRY_VERIFY_WITH_TIMEOUT(preview.previewInterface()
                                     && preview.previewInterface()->state() != PreviewInterface::Invalid,
                                 10000);
        QCOMPARE(told.count(), 1);
        preview.setDeviceFile(silent);
        QTRY_COMPARE_WITH_TIMEOUT(told.count(), 2, 10000);
        QCoreApplication::processEvents();
        QCOMPARE(boxes, 1);
        widget.setControlInterface(nullptr);
    }

    void liveSources()
    {
        auto *live = new FakeLivePlayers;
        LivePreviewPlayers::setInstance(live);
        MediaPlayerWidget widget;
        Preview preview(&widget);

        preview.setTulvoIngestSource(PreviewDescription());
        QCOMPARE(preview.mode(), int(Preview::ModeTulvoIngestSource));
        QVERIFY(preview.previewInterface());
        QCOMPARE(widget.controlInterface(), static_cast<ControlInterface *>(preview.previewInterface()));
        // A description without ports is attached but not started.
        QCOMPARE(widget.speed(), 0.0);

        PreviewDescription usable;
        usable.hostAddress = QHostAddress(QHostAddress::LocalHost);
        usable.videoPort = 5000;
        usable.audioPort = 5001;
        preview.setTulvoIngestSource(usable);

        preview.setKelmIngestSource(nullptr, QUuid());
        QCOMPARE(preview.mode(), int(Preview::ModeKelmIngestSource));
        preview.setIngestConfiguration(nullptr);
        QCOMPARE(preview.mode(), int(Preview::ModeIngestControl));
        QCOMPARE(live->created, (QList<LivePreviewPlayers::Kind>{ LivePreviewPlayers::TulvoSource,
                                                                   LivePreviewPlayers::KelmSource,
                                                                   LivePreviewPlayers::IngestControl }));
        // Leaving a live mode unbinds its player.
        QCOMPARE(live->calls, (QStringList{ "tulvo null", "tulvo", "tulvo null", "source null", "source null",
                                            "tulvo null", "configuration null" }));
        preview.clearPreview();
        QCOMPARE(live->calls.mid(7), (QStringList{ "configuration null", "source null", "tulvo null" }));
        QVERIFY(!widget.controlInterface());
    }

    void liveSourcesWithoutPlayers()
    {
        MediaPlayerWidget widget;
        Preview preview(&widget);
        QTest::ignoreMessage(QtWarningMsg, "Preview: no live players registered; the live source is not shown");
        preview.setIngestConfiguration(nullptr);
        QCOMPARE(preview.mode(), int(Preview::ModeIngestControl));
        QVERIFY(!preview.previewInterface());
        QVERIFY(!widget.controlInterface());
    }

    void shownFramesBecomeSignals()
    {
        MediaPlayerWidget widget;
        Preview preview(&widget);
        QSignalSpy times(&preview, &Preview::currentTimeChanged);
        QSignalSpy levels(&preview, &Preview::audioLevelsChanged);
        const Media::AudioLevels peak(2, 0.5);
        QCoreApplication::postEvent(&widget, new ShowFrameEvent(clipStart, peak));
        QCoreApplication::processEvents();
        QCOMPARE(times.count(), 1);
        QCOMPARE(times.first().at(0).value<Media::Timecode>(), clipStart);
        QCOMPARE(levels.first().at(0).value<Media::AudioLevels>(), peak);
    }
};

QTEST_MAIN(TestPreview)

#include "tst_preview.moc"
