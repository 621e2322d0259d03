/*
 * Drives a fake player over numbered frames and checks its positions, timecodes, in and out
 * points, recording state and view. Positions count from 0 within the input, while absolute frames
 * and the in and out points count from the start timecode, so a test sets the start time before it
 * sets or reads them. A change of aspect ratio travels from the global settings through the player
 * to its view.
 */
#include "player/player.h"
#include "util/settings.h"

#include "player_fakes.h"

#include <QTest>

using namespace PlayerFakes;

namespace {

const Media::FrameRate Pal(25, 1, false);

Media::Timecode at(qint64 frame)
{
    return Media::Timecode::fromFrames(frame, Pal);
}

class RecordingView : public Player
{
public:
    void setPicture(const Media::Picture &) override {}
    void setAspectRatio(const Media::AspectRatio &ratio) override { ratios << ratio; }
    QList<Media::AspectRatio> ratios;
};

class RecordingPlayer : public FakePlayer
{
public:
    using FakePlayer::FakePlayer;
    State state() override { return m_state; }
    State m_state = Stopped;
};

} // namespace

class TestControlInterface : public QObject
{
    Q_OBJECT

private slots:
    void withoutInputNothingIsValid()
    {
        FakePlayer player(nullptr, Pal);
        QVERIFY(!player.isValid());
        QCOMPARE(player.currentFrame(), -1);
        QVERIFY(!player.currentTimecode().isValid());
        QVERIFY(!player.startTimecode().isValid());
        QVERIFY(player.getFrame().isNull());
        QCOMPARE(player.absoluteFrame(), -1);
        QVERIFY(!player.seek(3, false));
    }

    void positionsAndTimecodes()
    {
        FakePlayer player(new NumberedInput(100), Pal);
        player.setStartTime(Media::Timecode(10, 0, 0, 0, Pal));
        QVERIFY(player.seek(5, false));
        // The second argument makes the step relative: 5 and then 5 more lands on 10, and 200 more
        // is refused below without moving.
        QVERIFY(player.seek(5, true));
        QCOMPARE(player.currentFrame(), 10);
        QCOMPARE(player.currentTimecode(), Media::Timecode(10, 0, 0, 10, Pal));
        // Ten hours at 25 frames a second are 900,000 frames, so position 10 is absolute frame
        // 900,010.
        QCOMPARE(player.absoluteFrame(), Media::Timecode(10, 0, 0, 10, Pal).frames());
        QVERIFY(!player.seek(200, true));
        QCOMPARE(player.currentFrame(), 10);
        player.reset();
        QVERIFY(!player.isValid());
        QCOMPARE(player.frameCount(), 0);
    }

    void inAndOutPoints_data()
    {
        QTest::addColumn<qint64>("out");
        QTest::addColumn<qint64>("in");
        QTest::addColumn<qint64>("wantOut");
        QTest::addColumn<qint64>("wantIn");
        // Media from frame 1000 to 1099.
        QTest::newRow("inside") << qint64(1050) << qint64(1010) << qint64(1050) << qint64(1010);
        // The out point is set first, and a later in point is pulled back to it: 1070 becomes
        // 1050.
        QTest::newRow("in after out") << qint64(1050) << qint64(1070) << qint64(1050) << qint64(1050);
        // An in point on the last frame goes to the first, 1000, and not to the out point as 1070
        // does.
        QTest::newRow("in at last frame") << qint64(1050) << qint64(1099) << qint64(1050) << qint64(1000);
        // An out point on the start frame moves to the last one, 1099, so the in point at 1010 can
        // stay.
        QTest::newRow("out at start frame") << qint64(1000) << qint64(1010) << qint64(1099) << qint64(1010);
        QTest::newRow("out past the end") << qint64(1200) << qint64(990) << qint64(1099) << qint64(1000);
    }

    void inAndOutPoints()
    {
        QFETCH(qint64, out);
        QFETCH(qint64, in);
        QFETCH(qint64, wantOut);
        QFETCH(qint64, wantIn);
        FakePlayer player(new NumberedInput(100), Pal);
        player.setStartTime(at(1000));
        QCOMPARE(player.inFrame(), 1000);
        player.setOutTime(at(out));
        player.setInTime(at(in));
        QCOMPARE(player.outFrame(), wantOut);
        QCOMPARE(player.inFrame(), wantIn);
    }

    void recordingFollowsState()
    {
        RecordingPlayer player(new NumberedInput(3), Pal);
        QVERIFY(!player.isRecording());
        player.m_state = PreviewInterface::Recording;
        QVERIFY(player.isRecording());
    }

    void displayAspectRatioSettingReachesTheView()
    {
        RecordingView view;
        FakePlayer player(new NumberedInput(3), Pal);
        player.setView(&view);
        const Media::AspectRatio wide(2);
        Settings::instance()->setValue(Settings::Key("playback/display-aspect-ratio"), QVariant::fromValue(wide));
        // One entry in all: setView() sent no ratio of its own, and the change arrived without an
        // event loop being run.
        QCOMPARE(view.ratios.size(), 1);
        QCOMPARE(view.ratios.last(), wide);
        Settings::instance()->setValue(Settings::Key("playback/display-aspect-ratio"), QStringLiteral("nonsense"));
        // A value that is no ratio reaches the view as a default one, instead of leaving the old
        // ratio in place.
        QCOMPARE(view.ratios.last(), Media::AspectRatio());
    }
};

QTEST_GUILESS_MAIN(TestControlInterface)

#include "tst_controlinterface.moc"
