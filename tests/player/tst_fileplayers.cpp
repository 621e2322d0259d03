/*
 * Runs the card player and the local file player in a real widget and checks their speeds,
 * positions and states, along with the card images and the URLs built for proxy files. In the
 * transport tests a player is attached to the widget with setControlInterface(), told to move, and
 * then polled, because the result of a command shows only after events have been processed. Each
 * command waits for the one before it to land, and the player is detached before it goes out of
 * scope.
 */
#include "player/httpfilestreamer.h"
#include "player/imageplayer.h"
#include "player/localfileplayer.h"
#include "player/mediaplayerwidget.h"
#include "util/settings.h"

#include "player_testsupport.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace PlayerTestSupport;

namespace {

const Media::FrameRate Pal(25, 1, false);

} // namespace

class TestFilePlayers : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    // An hour-long card: it never reaches an end, so speeds stay as set.
    void attachCard(MediaPlayerWidget &widget, ImagePlayer &card)
    {
        card.setSize(Media::FrameSize(1280, 720));
        card.setPeriod(Media::TimecodePeriod(Media::Timecode(10, 0, 0, 0, Pal), Media::Timecode(11, 0, 0, 0, Pal)));
        widget.setControlInterface(&card);
    }

private slots:
    void initTestCase()
    {
        registerFormats();
        // Set once for the whole process, before the first test builds a widget.
        Settings::instance()->setValue(Settings::Key("nogl"), true, Settings::LocalStore);
    }

    void forwardAndRewindStepThroughTheirSpeeds()
    {
        MediaPlayerWidget widget;
        ImagePlayer card(&widget);
        attachCard(widget, card);
        QVERIFY(card.isValid());
        QCOMPARE(card.state(), PreviewInterface::Stopped);
        // Each call takes the next speed, and after 8 the round starts again at 2. The wait
        // matters because the next step is worked out from the speed already reached.
        for (int want : {2, 4, 8, 2}) {
            card.forward();
            QTRY_COMPARE_WITH_TIMEOUT(card.speed(), double(want), 5000);
        }
        QCOMPARE(card.state(), PreviewInterface::FastForward);
        // A shuttle speed above the round is doubled by forward(), 16 to 32, where 8 went back to
        // 2.
        card.shuttle(16);
        QTRY_COMPARE_WITH_TIMEOUT(card.speed(), 16.0, 5000);
        card.forward();
        QTRY_COMPARE_WITH_TIMEOUT(card.speed(), 32.0, 5000);
        card.play();
        QTRY_COMPARE_WITH_TIMEOUT(card.speed(), 1.0, 5000);
        QCOMPARE(card.state(), PreviewInterface::Playing);
        // The card is declared after the widget and so destroyed before it; it is detached while
        // both still exist.
        widget.setControlInterface(nullptr);

        // Backwards needs frames behind the position: a long clip from its end.
        const QString path = makeClip(m_dir.path(), QStringLiteral("long.mov"), QStringLiteral("64x48"),
                                      QStringLiteral("25"), 1500,
                                      {QStringLiteral("-c:v"), QStringLiteral("libx264"), QStringLiteral("-g"),
                                       QStringLiteral("25"), QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p")},
                                      false);
        LocalFilePlayer player(&widget);
        QVERIFY(player.openFile(path));
        widget.setControlInterface(&player);
        player.toEnd();
        // Positions count from 0, so the last of 1,500 frames is 1499. Rewinding starts only after
        // the seek has landed there.
        QTRY_COMPARE_WITH_TIMEOUT(player.currentFrame(), 1499, 5000);
        player.play();
        // From normal play the first step back is -1, which forward() has no counterpart for;
        // after -8 the round goes on at -2, not at -1.
        for (int want : {-1, -2, -4, -8, -2}) {
            player.rewind();
            QTRY_COMPARE_WITH_TIMEOUT(player.speed(), double(want), 5000);
        }
        QCOMPARE(player.state(), PreviewInterface::Rewinding);
        // Fractions are cut towards zero: -3.7 becomes -3 where rounding down would give -4, and
        // 0.5 becomes 0, which also stops the player.
        player.shuttle(-3.7);
        QTRY_COMPARE_WITH_TIMEOUT(player.speed(), -3.0, 5000);
        player.shuttle(0.5);
        QTRY_COMPARE_WITH_TIMEOUT(player.speed(), 0.0, 5000);
        QCOMPARE(player.state(), PreviewInterface::Stopped);
        widget.setControlInterface(nullptr);
    }

    void cards_data()
    {
        QTest::addColumn<QSize>("clip");
        QTest::addColumn<QSize>("card");
        QTest::addColumn<QString>("text");
        // Long enough to need several lines, with a stretch in it that has no space to break at.
        const QString longWords = QStringLiteral("The files server 192.168.100.200:12114 did not answer within 20 s: "
                                                 "the proxy file could not be opened.");
        // A card is smaller than its clip by a whole factor: 720p and SD are halved, 1080 and UHD
        // are quartered. The 1080 card is therefore smaller than the 720p one and is the tightest
        // fit for the long text.
        QTest::newRow("720p") << QSize(1280, 720) << QSize(640, 360) << "No proxy file";
        QTest::newRow("1080") << QSize(1920, 1080) << QSize(480, 270) << "No proxy file";
        QTest::newRow("uhd") << QSize(3840, 2160) << QSize(960, 540) << "No proxy file";
        QTest::newRow("1080, a server's words") << QSize(1920, 1080) << QSize(480, 270) << longWords;
        QTest::newRow("sd, a server's words") << QSize(720, 576) << QSize(360, 288) << longWords;
    }

    // Words are shown whole: nothing of them reaches the card's edges, where
    // the picture would cut them.
    void cards()
    {
        QFETCH(QSize, clip);
        QFETCH(QSize, card);
        QFETCH(QString, text);
        const QImage image = ImagePlayer::makeCard(Media::FrameSize(clip.width(), clip.height()), text);
        QCOMPARE(image.size(), card);
        QCOMPARE(image.pixelColor(0, 0), QColor(Qt::black));
        // Some bright pixel must exist, or a card without any words would pass the check of the
        // edges below.
        bool white = false;
        for (int y = 0; y < image.height() && !white; ++y)
            for (int x = 0; x < image.width() && !white; ++x)
                white = image.pixelColor(x, y).lightness() > 200;
        QVERIFY(white);
        for (int y = 0; y < image.height(); ++y) {
            QCOMPARE(image.pixelColor(0, y), QColor(Qt::black));
            QCOMPARE(image.pixelColor(image.width() - 1, y), QColor(Qt::black));
        }
    }

    void cardPeriodCountsBothEnds()
    {
        MediaPlayerWidget widget;
        ImagePlayer card(&widget);
        card.setSize(Media::FrameSize(720, 576));
        // Connected after setSize(), so the count covers setPeriod() alone.
        QSignalSpy duration(&card, &PreviewInterface::durationChanged);
        card.setPeriod(Media::TimecodePeriod(Media::Timecode(10, 0, 0, 0, Pal), Media::Timecode(10, 0, 1, 0, Pal)));
        QCOMPARE(duration.count(), 1);
        // One second at 25 frames a second is 25 steps, and with both ends counted 26 frames.
        QCOMPARE(card.frameCount(), 26);
        QCOMPARE(card.startTimecode(), Media::Timecode(10, 0, 0, 0, Pal));
        QCOMPARE(card.outFrame(), card.lastFrame());
        const QImage shown = card.card();
        card.setSize(Media::FrameSize(720, 576));
        QCOMPARE(card.card(), shown);
        QCOMPARE(card.card().size(), QSize(360, 288));
    }

    void localFileTransportGoesToFrames()
    {
        const QString path = m_dir.filePath(QStringLiteral("tc.mov"));
        // 1.2 seconds at 25 frames a second give the 30 frames expected below, and the timecode
        // written here is the start timecode read back.
        QVERIFY(TestSupport::MediaFixtures::run({"-v", "error", "-y", "-f", "lavfi", "-i",
                                                 "testsrc2=size=160x120:rate=25", "-t", "1.2", "-c:v", "libx264",
                                                 "-pix_fmt", "yuv420p", "-timecode", "10:00:00:00", path})
                == 0);
        MediaPlayerWidget widget;
        LocalFilePlayer player(&widget);
        QVERIFY(player.openFile(path));
        QCOMPARE(player.frameCount(), 30);
        QCOMPARE(player.startTimecode(), Media::Timecode(10, 0, 0, 0, Pal));
        widget.setControlInterface(&player);
        player.toStart();
        QTRY_COMPARE_WITH_TIMEOUT(player.currentTimecode(), Media::Timecode(10, 0, 0, 0, Pal), 5000);
        // Steps are relative to the current position, so each must have landed before the next is
        // sent: 0 + 5 is 5, and later 29 - 3 is 26.
        player.framesForward(5);
        QTRY_COMPARE_WITH_TIMEOUT(player.currentFrame(), 5, 5000);
        player.toEnd();
        QTRY_COMPARE_WITH_TIMEOUT(player.currentFrame(), 29, 5000);
        player.framesBack(3);
        QTRY_COMPARE_WITH_TIMEOUT(player.currentFrame(), 26, 5000);
        // 26 + 100 lies past the end, and the step stops at the last frame, 29, instead of being
        // refused.
        player.framesForward(100);
        QTRY_COMPARE_WITH_TIMEOUT(player.currentFrame(), 29, 5000);
        player.play();
        // At the end already: the transport stops at once.
        QTRY_COMPARE_WITH_TIMEOUT(player.state(), PreviewInterface::Stopped, 5000);
        // Loading another file while attached replaces the input safely.
        QVERIFY(player.openFile(path));
        // Landing on 2 shows that opening the file again put the position back to 0 from 29.
        player.framesForward(2);
        QTRY_COMPARE_WITH_TIMEOUT(player.currentFrame(), 2, 5000);
        widget.setControlInterface(nullptr);
    }

    void missingFilesLeaveThePlayerEmpty()
    {
        MediaPlayerWidget widget;
        LocalFilePlayer player(&widget);
        QSignalSpy state(&player, &PreviewInterface::stateChanged);
        // Has to be announced before the call that warns; the test also fails if the warning never
        // comes.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^FilePlayer::setFile file does not exist:"));
        QVERIFY(!player.openFile(m_dir.filePath(QStringLiteral("missing.mov"))));
        QVERIFY(!player.isValid());
        QCOMPARE(player.state(), PreviewInterface::Invalid);
        QCOMPARE(state.count(), 1);
        // Neither call may fail on a player without a file, nor set the widget moving.
        player.play();
        player.toStart();
        QCOMPARE(widget.speed(), 0.0);
    }

    void proxyUrls_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("plain") << "ab12cd34-proxy.mp4" << true;
        QTest::newRow("space") << "my clip.mp4" << true;
        QTest::newRow("dot dot") << "../../etc/passwd" << false;
        QTest::newRow("query") << "a.mp4?x=1" << false;
        QTest::newRow("fragment") << "a.mp4#t" << false;
    }

    void proxyUrls()
    {
        QFETCH(QString, name);
        QFETCH(bool, accepted);
        // The warning is expected for refused names alone, since an announced message that does
        // not come is a failure.
        if (!accepted)
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("refusing proxy name"));
        const QUrl url = HttpFileStreamer::proxyUrl(QHostAddress(QStringLiteral("127.0.0.1")), 12010, name);
        QCOMPARE(url.isEmpty(), !accepted);
        if (!accepted)
            return;
        QCOMPARE(url.scheme(), QStringLiteral("http"));
        QCOMPARE(url.port(), 12010);
        QVERIFY(url.path().startsWith(QLatin1String("/proxy/")));
        // path() gives the decoded form, so "my clip.mp4" is found with its space, while the
        // encoded URL checked next must not contain one.
        QVERIFY(url.path().endsWith(name));
        QVERIFY(!url.toEncoded().contains(' '));
    }
};

// Widgets need a full GUI application, which the guiless main does not create.
QTEST_MAIN(TestFilePlayers)

#include "tst_fileplayers.moc"
