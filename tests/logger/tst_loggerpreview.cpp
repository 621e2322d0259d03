// The preview in the main window: a clip selected plays in the picture with
// its meters and time display, and the timeline's head follows it. The window
// is kept as a picture for people to look at.

#include "../assets/assetsfixture.h"
#include "startupdriver.h"
#include "windowclip.h"
#include "windowsettings.h"

#include "assets/clip.h"
#include "player/mediaplayerwidget.h"
#include "player/openalsystem.h"
#include "player/player_testsupport.h"
#include "player/sequenceplayer.h"
#include "preview/preview.h"
#include "preview/previewpanel.h"
#include "preview/timeline.h"
#include "preview/timelineslider.h"
#include "support/xvfbdisplay.h"
#include "widgets/imagebutton.h"
#include "widgets/style/quillmerestyle.h"

#include <QFile>
#include <QGraphicsView>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

class TestLoggerPreview : public QObject
{
    Q_OBJECT

    QTemporaryDir m_folder;
    AssetsFixture m_assets;

private slots:
    void initTestCase()
    {
        QVERIFY(m_folder.isValid());
        WindowTest::setUpSettings(m_folder);
        PlayerTestSupport::registerFormats();
        QVERIFY(m_assets.start());
    }

    void aSelectedClipPlaysWithTheTimelineFollowing()
    {
        const Kelm::ClipPtr clip = WindowTest::timecodedClip(m_folder.path(), QStringLiteral("selected.mov"), 31,
                                                             QStringLiteral("Interview, take 3"));
        QVERIFY(clip && clip->isValid());

        // Dressed as the program dresses it.
        QApplication::setStyle(new QuillmereStyle);
        QFile sheet(QStringLiteral(":/style/style"));
        if (sheet.open(QIODevice::ReadOnly))
            qApp->setStyleSheet(QString::fromUtf8(sheet.readAll()));
        OpenAlSystem audio;
        auto *window = new Logger;
        QFile windowSheet(QStringLiteral(":/logger/style/style"));
        if (windowSheet.open(QIODevice::ReadOnly))
            window->setStyleSheet(QString::fromUtf8(windowSheet.readAll()));
        window->resize(1280, 800);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        auto *panel = window->findChild<Logging::Preview *>();
        QVERIFY(panel);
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
        QTRY_VERIFY_WITH_TIMEOUT(play->isEnabled(), 5000);

        QTest::mouseClick(play, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(slider->currentFrame() >= 25, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(!player->isPlaying(), 20000);
        // The head and the time display show the same frame.
        QCOMPARE(panel->currentTimecode(), Media::Timecode::fromFrames(clip->period().start().frames()
                                                                           + slider->currentFrame(),
                                                                       pal));
        QCoreApplication::processEvents();
        StartupTest::keepPicture(window, QStringLiteral("logger-preview.png"));
        const QImage picture = panel->playerWidget()->grab().toImage();
        QSet<QRgb> colours;
        for (int y = 0; y < picture.height(); y += 4)
            for (int x = 0; x < picture.width(); x += 4)
                colours.insert(picture.pixel(x, y));
        QVERIFY2(colours.size() > 20, qPrintable(QString::number(colours.size())));
        delete window;
    }
};

int main(int argc, char **argv)
{
    return TestSupport::runOnDisplay<TestLoggerPreview>(argc, argv);
}

#include "tst_loggerpreview.moc"
