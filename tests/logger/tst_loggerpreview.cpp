// The preview in the main window: a clip selected plays in the picture with
// its meters and time display, and the timeline's head follows it; a camera
// card's clip (the card made with ffmpeg) plays as well, on the card's own
// timecode. The window is kept as a picture for people to look at.

#include "../assets/assetsfixture.h"
#include "support/windowwait.h"
#include "startupdriver.h"
#include "windowclip.h"
#include "windowsettings.h"

#include "assets/clip.h"
#include "browser/assetentry.h"
#include "browser/devicestore.h"
#include "devices/devicesmonitor.h"
#include "browser/assetbrowser.h"
#include "browser/assetview.h"
#include "browser/assetdatastore.h"
#include "logger/logger.h"
#include "logger/mediabrowser.h"
#include "logger/startup.h"
#include "logging/panel.h"
#include "player/mediaplayerwidget.h"
#include "player/openalsystem.h"
#include "player/player_testsupport.h"
#include "player/sequenceplayer.h"
#include "preview/preview.h"
#include "preview/previewpanel.h"
#include "preview/timeline.h"
#include "preview/timelineslider.h"
#include "support/cardbuilder.h"
#include "support/messagelog.h"
#include "support/xvfbdisplay.h"
#include "widgets/imagebutton.h"

#include <QAbstractItemView>
#include <QDataStream>
#include <QDir>
#include <QDropEvent>
#include <QMimeData>
#include <QGraphicsView>
#include <QPushButton>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using TestSupport::CardBuilder;
using TestSupport::MediaFixtures::Output;
using TestSupport::MediaFixtures::audio;
using TestSupport::MediaFixtures::video;

namespace {

//! A P2 card of one DVCPRO50 clip with two sound channels, each an OP-Atom file.
QString p2Card(const CardBuilder &card)
{
    CardBuilder::P2Clip clip;
    clip.name = QStringLiteral("0001AB");
    clip.globalId = QStringLiteral("060A2B340101010501010D4313000000AB");
    clip.startTimecode = QStringLiteral("10:00:00:00");
    clip.userClipName = QStringLiteral("Harbour wide");
    card.p2Clip(clip);
    const QStringList atom{ QStringLiteral("-timecode"), QStringLiteral("10:00:00:00"), QStringLiteral("-f"),
                            QStringLiteral("mxf_opatom") };
    const QStringList sound{ QStringLiteral("-c:a"), QStringLiteral("pcm_s16le") };
    const QStringList made = card.media(
        { Output{ QStringLiteral("CONTENTS/VIDEO/0001AB.MXF"),
                  video(QStringList{ QStringLiteral("-c:v"), QStringLiteral("dvvideo"), QStringLiteral("-pix_fmt"),
                                     QStringLiteral("yuv422p"), QStringLiteral("-s"), QStringLiteral("720x576") }
                        + atom) },
          Output{ QStringLiteral("CONTENTS/AUDIO/0001AB00.MXF"), audio(sound + atom) },
          Output{ QStringLiteral("CONTENTS/AUDIO/0001AB01.MXF"), audio(sound + atom) } },
        0.4);
    return made.size() == 3 ? card.root() : QString();
}

//! An XDCAM HD disc of one clip: MPEG-2 4:2:2 1080i and two sound channels in
//! one OP1a file, with the clip's real-time metadata.
QString xdcamCard(const CardBuilder &card)
{
    card.file(QStringLiteral("DISCMETA.XML"), "<DiscMeta><UserDiscId value=\"DISC-1\"/></DiscMeta>");
    card.file(QStringLiteral("Clip/C0001M01.XML"),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
              "<NonRealTimeMeta xmlns=\"urn:schemas-professionalDisc:nonRealTimeMeta:ver.2.00\">"
              "<Duration value=\"10\"/><CreationDate value=\"2026-01-02T03:04:05Z\"/>"
              "<LtcChangeTable tcFps=\"25\" halfStep=\"false\">"
              "<LtcChange frameCount=\"0\" value=\"00000010\" status=\"increment\"/></LtcChangeTable>"
              "<VideoFormat><VideoFrame videoCodec=\"MPEG2HD50CBR_1920_1080_422P@HL\" captureFps=\"25i\" "
              "formatFps=\"25i\"/><VideoLayout pixel=\"1920\" numOfVerticalLine=\"1080\" aspectRatio=\"16:9\"/>"
              "</VideoFormat><AudioFormat numOfChannel=\"2\"/><Title usAscii=\"Pier\"/></NonRealTimeMeta>\n");
    const QStringList made = card.media(
        { Output{ QStringLiteral("Clip/C0001.MXF"),
                  { QStringLiteral("-map"), QStringLiteral("0:v"), QStringLiteral("-map"), QStringLiteral("1:a"),
                    QStringLiteral("-map"), QStringLiteral("1:a"), QStringLiteral("-c:v"),
                    QStringLiteral("mpeg2video"), QStringLiteral("-pix_fmt"), QStringLiteral("yuv422p"),
                    QStringLiteral("-s"), QStringLiteral("1920x1080"), QStringLiteral("-b:v"), QStringLiteral("50M"),
                    QStringLiteral("-flags"), QStringLiteral("+ilme+ildct"), QStringLiteral("-top"),
                    QStringLiteral("1"), QStringLiteral("-c:a"), QStringLiteral("pcm_s24le"),
                    QStringLiteral("-timecode"), QStringLiteral("10:00:00:00"), QStringLiteral("-f"),
                    QStringLiteral("mxf") } } },
        0.4);
    return made.size() == 1 ? card.root() : QString();
}

} // namespace

class TestLoggerPreview : public QObject
{
    Q_OBJECT

    //! The main window at the size its pictures are kept at, shown.
    static std::unique_ptr<Logger> shownWindow()
    {
        std::unique_ptr<Logger> window(new Logger);
        window->resize(1280, 800);
        window->show();
        return window;
    }

    //! The window dressed as the program dresses it, at that size, with its
    //! picture panel; null when it was never shown.
    static Logger *dressedWindow()
    {
        Startup::installApplicationLook();
        auto *window = new Logger;
        Startup::dressWindow(window);
        window->resize(1280, 800);
        window->show();
        if (!TestSupport::exposed(window) || !window->findChild<Logging::Preview *>()) {
            delete window;
            return nullptr;
        }
        return window;
    }

    QTemporaryDir m_folder;
    AssetsFixture m_assets;

private slots:
    void initTestCase()
    {
        QVERIFY(m_folder.isValid());
        WindowTest::setUpSettings(m_folder);
        PlayerTestSupport::registerFormats();
        AssetDataStore::setSettingReader([](bool &answered) {
            answered = true;
            return false;
        });
        QVERIFY(m_assets.start());
    }

    void aSelectedClipPlaysWithTheTimelineFollowing()
    {
        const Kelm::ClipPtr clip = WindowTest::timecodedClip(m_folder.path(), QStringLiteral("selected.mov"), 31,
                                                             QStringLiteral("Interview, take 3"));
        QVERIFY(clip && clip->isValid());

        // Dressed as the program dresses it.
        OpenAlSystem audio;
        Logger *window = dressedWindow();
        QVERIFY(window);
        auto *panel = window->findChild<Logging::Preview *>();
        TimelineSlider *slider = nullptr;
        for (QGraphicsView *view : window->findChildren<QGraphicsView *>()) {
            for (QGraphicsItem *item : view->scene()->items()) {
                if (auto *found = dynamic_cast<TimelineSlider *>(item))
                    slider = found;
            }
        }
        QVERIFY(slider);

        // What the window does when the media browser chooses a clip: the
        // preview shows it as a sequence that wraps it.
        const Kelm::SequencePtr shown(
            new Kelm::Sequence(Kelm::ClipPtrList{ clip }, Kelm::Sequence::SEQUENCE_CAPTURE_CHAIN));
        panel->setSequence(shown);
        panel->timeline()->setSequence(shown);
        PreviewInterface *player = panel->previewInterface();
        QVERIFY(qobject_cast<SequencePlayer *>(player));
        QCOMPARE(slider->period(), clip->period());
        auto *play = panel->findChild<ImageButton *>(QStringLiteral("play"));
        QTRY_VERIFY_WITH_TIMEOUT(play->isEnabled(), 30000);

        QTest::mouseClick(play, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(slider->currentFrame() >= 25, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(!player->isPlaying(), 20000);
        // The head and the time display show the same frame.
        QCOMPARE(panel->currentTimecode(), Media::Timecode::fromFrames(clip->period().start().frames()
                                                                           + slider->currentFrame(),
                                                                       pal));
        QCoreApplication::processEvents();
        StartupTest::keepPicture(window, QStringLiteral("logger-preview.png"));
        const QImage picture = StartupTest::grabShown(panel->playerWidget());
        QSet<QRgb> colours;
        for (int y = 0; y < picture.height(); y += 4)
            for (int x = 0; x < picture.width(); x += 4)
                colours.insert(picture.pixel(x, y));
        QVERIFY2(colours.size() > 20, qPrintable(QString::number(colours.size())));
        delete window;
    }

    //! With nothing to play the transport is off: at the start, and once the
    //! chosen clip has gone again (its buttons would reach nothing). A clip
    //! turns it on.
    void theTransportWaitsForSomethingToPlay()
    {
        const Kelm::ClipPtr clip = WindowTest::timecodedClip(m_folder.path(), QStringLiteral("chosen.mov"), 32,
                                                             QStringLiteral("Interview, take 4"));
        QVERIFY(clip && clip->isValid());
        OpenAlSystem audio;
        Logger *window = dressedWindow();
        QVERIFY(window);
        auto *panel = window->findChild<Logging::Preview *>();
        // The picture's IN, OUT and LOG buttons as well: nothing to log against.
        const auto enabled = [panel, window] {
            QStringList on;
            for (const char *name : { "goto_begin", "rewind", "frame_backward", "stop", "play", "frame_forward",
                                      "forward", "goto_end" }) {
                auto *button = panel->findChild<ImageButton *>(QLatin1String(name));
                if (!button || button->isEnabled())
                    on.append(QLatin1String(name));
            }
            for (const char *name : { "in", "out", "log" }) {
                auto *button = window->findChild<QPushButton *>(QLatin1String(name));
                if (!button || button->isEnabled())
                    on.append(QLatin1String(name));
            }
            return on;
        };
        QStringList found;
        const auto nothingToPlay = [&](const char *when) {
            QCoreApplication::processEvents();
            const QStringList on = enabled();
            if (!on.isEmpty())
                found.append(QStringLiteral("%1: %2 on").arg(QLatin1String(when), on.join(QStringLiteral(", "))));
        };
        nothingToPlay("at the start");
        window->chooseLoggingTarget(Kelm::ClipPtr());
        nothingToPlay("nothing chosen");
        window->chooseLoggingTarget(clip);
        const bool on = QTest::qWaitFor([&] { return enabled().size() == 11; }, 30000);
        window->chooseLoggingTarget(Kelm::ClipPtr());
        nothingToPlay("the clip gone");
        delete window;
        QVERIFY2(found.isEmpty(), qPrintable(found.join(QStringLiteral("; "))));
        QVERIFY2(on, "a clip chosen: the transport stays off");
    }

    //! A file of a folder the Folders tab lists, opened there, is found off
    //! the window's thread after the window has chosen it: the transport comes
    //! on with the player that then plays it, and Play plays. Such a file is on
    //! no server, so IN, OUT and LOG stay off, and say why.
    void aFolderFileOpenedPlaysFromTheTransport()
    {
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        QVERIFY(WindowTest::timecodedClip(folder.path(), QStringLiteral("walk.mov"), 33, QStringLiteral("walk")));
        OpenAlSystem sound;
        Logger *window = dressedWindow();
        QVERIFY(window);
        const std::unique_ptr<Logger> owned(window);
        auto *panel = window->findChild<Logging::Preview *>();
        auto *browser = window->findChild<Logging::MediaBrowser *>();
        QVERIFY(browser);
        browser->tabs()->setCurrentWidget(browser->findChild<QWidget *>(QStringLiteral("folders_page")));
        QWidget *folders = browser->findChild<QWidget *>(QStringLiteral("folder_browser"));
        QVERIFY(folders);
        QVERIFY(QMetaObject::invokeMethod(folders, "dirChosen", Q_ARG(QDir, QDir(folder.path())), Q_ARG(bool, false)));
        AssetView *view = browser->assetBrowser()->view();
        QTRY_VERIFY_WITH_TIMEOUT(view->store() && view->store()->count() == 1
                                     && view->store()->entryAt(0)->hasValidClip(),
                                 20000);
        QAbstractItemView *rows = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                for (QAbstractItemView *candidate : view->findChildren<QAbstractItemView *>()) {
                    if (candidate->isVisible() && candidate->model() && candidate->model()->rowCount() == 1)
                        rows = candidate;
                }
                return rows != nullptr;
            }(),
            10000);
        rows->setCurrentIndex(rows->model()->index(0, 0));
        QTest::keyClick(rows, Qt::Key_Return);

        const QStringList transport{ "goto_begin", "rewind", "frame_backward", "stop", "play", "frame_forward",
                                     "forward", "goto_end" };
        const auto off = [&] {
            QStringList found;
            for (const QString &name : transport) {
                auto *button = panel->findChild<ImageButton *>(name);
                if (!button || !button->isEnabled())
                    found.append(name);
            }
            return found;
        };
        QTRY_VERIFY_WITH_TIMEOUT(panel->previewInterface()
                                     && panel->previewInterface()->state() != PreviewInterface::Invalid,
                                 20000);
        QTRY_VERIFY_WITH_TIMEOUT(off().isEmpty(), 10000);
        TimelineSlider *slider = WindowTest::timelineSlider(window);
        QVERIFY(slider);
        QVERIFY2(WindowTest::playPast(panel, slider, 25), "Play does not play the folder's file");
        for (const char *name : { "in", "out", "log" }) {
            auto *button = window->findChild<QPushButton *>(QLatin1String(name));
            QVERIFY(button);
            QVERIFY2(!button->isEnabled(), name);
            QVERIFY2(!button->toolTip().isEmpty(), name);
        }
    }

    void whatIsDroppedOnThePictureOpens_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<QList<qint32>>("values");
        QTest::newRow("clip") << "application/preview/clip.id" << QList<qint32>{ 41 };
        QTest::newRow("log entry") << "application/preview/log.id" << QList<qint32>{ 41, 512 };
        QTest::newRow("marker") << "application/preview/marker.id" << QList<qint32>{ 41, 77 };
    }

    // Dragged from the media browser, the logging table or the markers: the
    // clip becomes what is logged against, and plays in the picture.
    void whatIsDroppedOnThePictureOpens()
    {
        QFETCH(QString, format);
        QFETCH(QList<qint32>, values);
        const Kelm::ClipPtr clip = WindowTest::timecodedClip(m_folder.path(), QStringLiteral("dropped.mov"), 41,
                                                             QStringLiteral("Harbour, take 2"));
        QVERIFY(clip && clip->isValid());
        OpenAlSystem sound;
        const std::unique_ptr<Logger> window = shownWindow();
        QVERIFY(TestSupport::exposed(window.get()));
        auto *preview = window->findChild<Logging::Preview *>();
        QVERIFY(preview);
        // The logging panel outlives the windows of the rows before.
        Logging::Panel::instance()->setSequence(Kelm::SequencePtr());

        QByteArray data;
        QDataStream stream(&data, QIODevice::WriteOnly);
        for (qint32 value : values)
            stream << value;
        QMimeData mime;
        mime.setData(format, data);
        MediaPlayerWidget *picture = preview->playerWidget();
        QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(picture, &enter);
        QVERIFY(enter.isAccepted());
        QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(picture, &drop);

        const Kelm::SequencePtr target = Logging::Panel::instance()->sequence();
        QVERIFY(target);
        QCOMPARE(target->entries().size(), 1);
        QCOMPARE(target->entries().first().clip(), clip);
        QVERIFY(qobject_cast<SequencePlayer *>(preview->previewInterface()));
        QVERIFY(window->findChild<QPushButton *>(QStringLiteral("log"))->isEnabled());
        const Media::Timecode start(10, 0, 0, 0, Media::FrameRate(25, 1, false));
        QTRY_COMPARE_WITH_TIMEOUT(preview->currentTimecode(), start, 10000);
        Logging::Panel::instance()->setSequence(Kelm::SequencePtr());
    }

    void aCardClipPlaysInTheWindow_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("P2") << "P2";
        QTest::newRow("XDCAM HD") << "XDCAM";
    }

    void aCardClipPlaysInTheWindow()
    {
        QFETCH(QString, kind);
        const CardBuilder card(m_folder.filePath(kind));
        const QString root = kind == QLatin1String("P2") ? p2Card(card) : xdcamCard(card);
        QVERIFY(!root.isEmpty());
        DevicesMonitor::instance()->addFakeDevices({ root });
        std::unique_ptr<AssetDataStore> store(DeviceStore::createDeviceStore({ QDir(root) }, nullptr));
        store->init();
        QTRY_COMPARE_WITH_TIMEOUT(store->count(), 1, 20000);
        const AssetEntry entry = *store->entryAt(0);
        QVERIFY(entry.hasValidClip());

        OpenAlSystem sound;
        // Deleted also when a check fails: the logging panel outlives the window.
        const std::unique_ptr<Logger> window = shownWindow();
        QVERIFY(TestSupport::exposed(window.get()));
        auto *preview = window->findChild<Logging::Preview *>();
        QVERIFY(preview);

        TestSupport::MessageLog log;
        window->chooseEntry(entry);
        // The card's file is opened off the window's thread: its player comes when it is open.
        PreviewInterface *player = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((player = preview->previewInterface()) && player->state() != PreviewInterface::Invalid,
                                 10000);
        // The time display runs on the card's timecode, and the first frame shows.
        const Media::Timecode start(10, 0, 0, 0, Media::FrameRate(25, 1, false));
        QTRY_COMPARE_WITH_TIMEOUT(preview->currentTimecode(), start, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(!preview->playerWidget()->image().isNull(), 10000);
        QSet<QRgb> colours;
        const QImage picture = preview->playerWidget()->image();
        for (int y = 0; y < picture.height(); y += 4)
            for (int x = 0; x < picture.width(); x += 4)
                colours.insert(picture.pixel(x, y));
        QVERIFY2(colours.size() > 20, qPrintable(QString::number(colours.size())));
        // A card's clip is on no server: there is nothing to log against.
        QVERIFY(!window->findChild<QPushButton *>(QStringLiteral("log"))->isEnabled());
        QVERIFY2(!log.contains(QtWarningMsg, QStringLiteral("invalid clip for sequence entry")),
                 qPrintable(log.texts(QtWarningMsg).join('\n')));

        // It plays on from there.
        player->seek(start + 5);
        QTRY_COMPARE_WITH_TIMEOUT(preview->currentTimecode(), start + 5, 10000);
        QCoreApplication::processEvents();
        StartupTest::keepPicture(window.get(), QStringLiteral("logger-card-%1.png").arg(kind));
    }
};

int main(int argc, char **argv)
{
    return TestSupport::runOnDisplay<TestLoggerPreview>(argc, argv);
}

#include "tst_loggerpreview.moc"
