// The player in the main window: a media file dropped on the picture plays in
// it, and the window is kept as a screenshot for people to look at.

#include "logger/logger.h"
#include "support/windowwait.h"
#include "player/mediaplayerwidget.h"
#include "player/openalsystem.h"

#include "player/player_testsupport.h"
#include "startupdriver.h"
#include "support/xvfbdisplay.h"
#include "windowsettings.h"

#include <QDir>
#include <QDropEvent>
#include <QMimeData>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

// Makes a short H.264 clip, drops it on the player inside a shown main window and follows it from
// start to end of playback. The drop is simulated with drag events sent straight to the player
// widget. Afterwards the window is saved as a picture, and the player's area is sampled for
// colours to prove that a real image is on it. The temporary folder serves both the settings and
// the clip, so it must last for the whole run.
class TestLoggerPlayer : public QObject
{
    Q_OBJECT

    QTemporaryDir m_folder;

private slots:
    void initTestCase()
    {
        QVERIFY(m_folder.isValid());
        WindowTest::setUpSettings(m_folder);
        PlayerTestSupport::registerFormats();
    }

    void aDroppedFilePlaysInTheWindow()
    {
        const QString path = PlayerTestSupport::makeClip(
            m_folder.path(), QStringLiteral("dropped.mov"), QStringLiteral("640x360"), QStringLiteral("25"), 25,
            {QStringLiteral("-c:v"), QStringLiteral("libx264"), QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p")});
        QVERIFY(!path.isEmpty());
        // Declared before the window is made, the audio system is still there when the window is
        // deleted at the end.
        OpenAlSystem audio;
        auto *window = new Logger;
        window->resize(1280, 800);
        window->show();
        QVERIFY(TestSupport::exposed(window));
        auto *player = window->findChild<MediaPlayerWidget *>(QStringLiteral("mediaPlayerWidget"));
        QVERIFY(player);
        QVERIFY(player->isVisible());

        QMimeData mime;
        mime.setUrls({QUrl::fromLocalFile(path)});
        QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        // sendEvent delivers at once, so whether the player accepted the drag can be read on the
        // next line. The events only point to mime, which must therefore outlive both of them.
        QApplication::sendEvent(player, &enter);
        QVERIFY(enter.isAccepted());
        QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(player, &drop);
        // The start has to be seen before the end is waited for: a player that has not begun yet
        // is not playing either, and would pass the second check at once.
        QTRY_VERIFY_WITH_TIMEOUT(player->isPlaying(), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(!player->isPlaying(), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(!player->image().isNull(), 10000);

        QCoreApplication::processEvents();
        const QImage shot = StartupTest::grabShown(window);
        const QString dir = QStringLiteral(KELM_BINARY_DIR "/screenshots");
        QDir().mkpath(dir);
        QVERIFY(shot.save(dir + QStringLiteral("/logger-player.png")));
        // The picture area shows the clip, not an empty black frame.
        const QImage picture = StartupTest::grabShown(player);
        QSet<QRgb> colours;
        // Every fourth pixel in both directions is enough: a plain black area would give a single
        // colour, while the clip must give more than 20.
        for (int y = 0; y < picture.height(); y += 4)
            for (int x = 0; x < picture.width(); x += 4)
                colours.insert(picture.pixel(x, y));
        QVERIFY2(colours.size() > 20, qPrintable(QString::number(colours.size())));
        delete window;
    }
};

int main(int argc, char **argv)
{
    return TestSupport::runOnDisplay<TestLoggerPlayer>(argc, argv);
}

#include "tst_loggerplayer.moc"
