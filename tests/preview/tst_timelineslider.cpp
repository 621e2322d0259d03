/*
 * Shows a TimelineSlider in a real view, sends mouse and key events to the view's viewport and
 * checks the slider's getters and the signals it emits. A small fixture builds the scene and turns
 * frames into viewport pixels, so a test names the frame it presses and the expected frame follows
 * from it. No player is attached: a test plays that part by handing a time to setCurrentTimecode,
 * which is how a dropped in point or a clicked time gets its answer. Marker proximity and sequence
 * selection are heard on the shared KelmSignals instance, the rest on the slider itself.
 */
#include "preview/markerpopup.h"
#include "support/windowwait.h"
#include "preview/timedisplaywidget.h"
#include "preview/timelineslider.h"
#include "preview/timelineslider_p.h"
#include "widgets/colorgrid.h"
#include "widgets/kelmsignals.h"
#include "widgets/shortcutactions.h"

#include <QAction>
#include <QApplication>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QLineEdit>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QVariantAnimation>
#include <QVBoxLayout>
#include <QDir>
#include <QSet>
#include <QtTest>

#include <memory>

namespace {

// At 25 frames a second the 1000-frame period many tests use is 40 seconds long.
const Media::FrameRate pal(25, 1, false);

// Turns a plain frame count into a timecode, so tc(100) is four seconds. tc(0) is a valid time,
// unlike a default-constructed Timecode, which the tests pass for "no time".
Media::Timecode tc(qint64 frames, const Media::FrameRate &rate = pal)
{
    return Media::Timecode::fromFrames(frames, rate);
}

// The slider in a view as the main window builds it: no frame, no scroll bars,
// a fixed height.
struct Timeline
{
    // A width of 1018 leaves 1000 pixels between the two 9-pixel margins. With a period of 1000
    // frames and no zoom, one pixel is then one frame, which the drag tests count on.
    explicit Timeline(int width, int height = 55)
    {
        view.setFrameShape(QFrame::NoFrame);
        view.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        view.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        view.setAlignment(Qt::AlignLeft | Qt::AlignTop);
        view.setScene(&scene);
        slider = new TimelineSlider(&scene);
        scene.addItem(slider);
        view.resize(width, height);
        view.show();
        // A view that does not appear only leaves a warning, and the test runs on.
        if (!TestSupport::exposed(&view))
            qWarning("the view was never shown");
        // Delivers the events still pending from showing and sizing the view before a test reads
        // any geometry.
        QCoreApplication::processEvents();
    }

    // Rounds to the nearest whole pixel because mouse positions are integers. In a view 1018 wide
    // with 1000 frames, frame 300 is at x = 9 + 300 = 309.
    QPoint at(double frame, int y) const { return QPoint(int(std::lround(slider->viewXOfFrame(frame))), y); }

    // Sends to the viewport, where QGraphicsView takes its mouse input and passes it on to the
    // scene. sendEvent returns once the event is handled, so signals emitted directly from the
    // handlers are already in a spy afterwards.
    void send(QEvent::Type type, const QPoint &pos, Qt::MouseButton button, Qt::MouseButtons buttons,
              Qt::KeyboardModifiers modifiers = {})
    {
        QMouseEvent event(type, pos, view.viewport()->mapToGlobal(pos), button, buttons, modifiers);
        QApplication::sendEvent(view.viewport(), &event);
    }
    void press(const QPoint &pos, Qt::KeyboardModifiers modifiers = {})
    {
        send(QEvent::MouseButtonPress, pos, Qt::LeftButton, Qt::LeftButton, modifiers);
    }
    // Follows Qt's convention: a move names no button of its own but lists the left one as held,
    // and a release no longer lists it.
    void move(const QPoint &pos) { send(QEvent::MouseMove, pos, Qt::NoButton, Qt::LeftButton); }
    void release(const QPoint &pos) { send(QEvent::MouseButtonRelease, pos, Qt::LeftButton, Qt::NoButton); }
    // Multiplies before dividing, so the last step lands exactly on the target whatever the
    // rounding in between. With steps = 1 the pointer jumps there in a single move.
    void drag(const QPoint &from, const QPoint &to, int steps = 8)
    {
        press(from);
        for (int i = 1; i <= steps; ++i)
            move(from + (to - from) * i / steps);
        release(to);
    }

    // The scene is declared before the view and so outlives it. It owns the slider since addItem
    // and deletes it, so the pointer below needs no delete.
    QGraphicsScene scene;
    QGraphicsView view;
    TimelineSlider *slider = nullptr;
};

// Stands in for the application's shortcuts with the four step keys, so the key test does not
// depend on configured ones.
class StepKeys : public ShortCutActions
{
public:
    StepKeys()
    {
        add("playback/step_forwd", Qt::Key_Right);
        add("playback/step_backwd", Qt::Key_Left);
        add("playback/step_forwd_x12", Qt::SHIFT + Qt::Key_Right);
        add("playback/step_backwd_x12", Qt::SHIFT + Qt::Key_Left);
    }
    // The hash keeps ownership; a key that was not added gives a null pointer.
    QAction *action(const QString &key) override { return m_actions.value(key).get(); }

private:
    void add(const char *key, int sequence)
    {
        auto action = std::make_shared<QAction>();
        action->setShortcut(QKeySequence(sequence));
        m_actions.insert(QString::fromLatin1(key), action);
    }
    // QHash copies its values, which a shared_ptr allows and a unique_ptr would not.
    QHash<QString, std::shared_ptr<QAction>> m_actions;
};

} // namespace

class tst_TimelineSlider : public QObject
{
    Q_OBJECT

private slots:
    void geometry_data();
    void geometry();
    void labelsFollowTheViewsWidth_data();
    void labelsFollowTheViewsWidth();
    void defaultPeriodAndAutoExtend();
    void refusesOtherRate();
    void zoomLimits();
    void markerDragLimits();
    void markerInPointWaitsForThePlayer();
    void markerUnderThePointerIsAnnounced();
    void trimDragStopsBeforeOtherTrim();
    void trimOutReadsItsOwnMark();
    void sequenceEdgeDragsReportHandles();
    void pressOnRangeLineReachesTheSlider();
    void additiveSelectionToggles();
    void stepKeysAskThePlayer();
    void popupCommitsOnEscape();
    void rubberBandInRulerCancels();
    void keepsAPicture();
};

// The scale is (width - 18) / frames, so 1018 and 4000 give 0.25 pixels a frame. In each row one
// step is set and the other two are 0. The expected steps put the ruler's marks about 5.5 to 10
// pixels apart: at 3 pixels a frame every second frame gives 6, and at two hours a second is only
// 0.14 pixels, so a minute gives 8.3.
void tst_TimelineSlider::geometry_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("frames");
    QTest::addColumn<int>("frameStep");
    QTest::addColumn<int>("secondStep");
    QTest::addColumn<int>("minuteStep");
    QTest::newRow("0.25 px a frame") << 1018 << 4000 << 0 << 1 << 0;
    QTest::newRow("10 px a frame") << 1018 << 100 << 1 << 0 << 0;
    QTest::newRow("3 px a frame") << 618 << 200 << 2 << 0 << 0;
    QTest::newRow("1.5 px a frame") << 618 << 400 << 5 << 0 << 0;
    QTest::newRow("an hour") << 1018 << 90000 << 0 << 20 << 0;
    QTest::newRow("two hours") << 1018 << 180000 << 0 << 0 << 1;
    QTest::newRow("ten minutes") << 1018 << 15000 << 0 << 5 << 0;
    QTest::newRow("twenty minutes") << 1018 << 30000 << 0 << 10 << 0;
}

void tst_TimelineSlider::geometry()
{
    QFETCH(int, width);
    QFETCH(int, frames);
    QFETCH(int, frameStep);
    QFETCH(int, secondStep);
    QFETCH(int, minuteStep);
    Timeline t(width);
    // The end timecode is itself a position on the ruler: frame number "frames" sits at the right
    // margin, not one before it.
    t.slider->setPeriod(Media::TimecodePeriod(tc(0), tc(frames)));
    // Frame 0 sits a handle's width from the left, the last frame as far from the right.
    QCOMPARE(t.slider->viewXOfFrame(0), 9.0);
    QVERIFY(qAbs(t.slider->viewXOfFrame(frames) - (width - 9)) < 1e-6);
    // Frame 1234.5 lies past the end in the rows with 100, 200 and 400 frames, so neither
    // conversion may clamp to the period or round to whole frames.
    QVERIFY(qAbs(t.slider->frameAtViewX(t.slider->viewXOfFrame(1234.5)) - 1234.5) < 1e-6);
    // margin() is in frames, not pixels. At 0.25 pixels a frame the 9-pixel margin is 36 frames.
    QVERIFY(qAbs(t.slider->margin() * (width - 18.0) / frames - 9.0) < 1e-6);
    QCOMPARE(t.slider->frameStep(), frameStep);
    QCOMPARE(t.slider->secondStep(), secondStep);
    QCOMPARE(t.slider->minuteStep(), minuteStep);
    // Painting walks the ruler whatever the step.
    QVERIFY(!t.view.grab().isNull());
}

// Each row lists the widths the view goes through in turn; the first is also the one it is built
// with.
void tst_TimelineSlider::labelsFollowTheViewsWidth_data()
{
    QTest::addColumn<QList<int>>("widths");
    QTest::newRow("as made") << QList<int>{ 900 };
    QTest::newRow("grows") << QList<int>{ 600, 1300 };
    QTest::newRow("shrinks") << QList<int>{ 1300, 600 };
    QTest::newRow("shrinks a little, then more") << QList<int>{ 1300, 1250, 700 };
}

// Whatever widths the view went through, the slider spans the view it has now
// and both timecode labels read whole inside it.
void tst_TimelineSlider::labelsFollowTheViewsWidth()
{
    QFETCH(QList<int>, widths);
    Timeline t(widths.first());
    const int lastFrame = 74; // the end's frame, counted from the start
    // The end is 2 * 25 + 24 = 74 frames after the start.
    t.slider->setPeriod(Media::TimecodePeriod(Media::Timecode(10, 0, 0, 0, pal), Media::Timecode(10, 0, 2, 24, pal)));
    for (int width : widths) {
        // Events are processed after each resize, so the slider meets every width in turn and not
        // just the last.
        t.view.resize(width, 55);
        QCoreApplication::processEvents();
    }
    // Without a frame or scroll bars the viewport is as wide as the view, which the next check
    // confirms.
    const int width = t.view.viewport()->width();
    QCOMPARE(width, widths.last());
    QVERIFY2(qAbs(t.slider->viewXOfFrame(lastFrame) - (width - 9)) < 1e-6,
             qPrintable(QString::number(t.slider->viewXOfFrame(lastFrame))));
    QStringList texts;
    for (QGraphicsItem *item : t.slider->childItems()) {
        // The cast picks the labels out of all the slider's child items.
        auto *label = dynamic_cast<TimecodeLabel *>(item);
        if (!label)
            continue;
        texts << label->text();
        // Maps the label to viewport pixels and rounds outwards, so a label cut by even part of a
        // pixel fails.
        const QRect shown =
            label->deviceTransform(t.view.viewportTransform()).mapRect(label->boundingRect()).toAlignedRect();
        QVERIFY2(t.view.viewport()->rect().contains(shown),
                 qPrintable(QStringLiteral("%1 at x %2 to %3 in a view %4 wide")
                                .arg(label->text())
                                .arg(shown.left())
                                .arg(shown.right())
                                .arg(width)));
    }
    // Sorting makes the comparison independent of the order of the child items. A missing or
    // additional label fails it too.
    texts.sort();
    QCOMPARE(texts, (QStringList{ "10:00:00:00", "10:00:02:24" }));
}

void tst_TimelineSlider::defaultPeriodAndAutoExtend()
{
    Timeline t(600);
    // Has to come before the call that warns. Qt Test also fails the test if the message never
    // arrives, so this checks the warning as well.
    QTest::ignoreMessage(QtWarningMsg, "setCurrentTimecode - no period set up");
    t.slider->setCurrentTimecode(tc(50));
    // A time set without a period brings in a default one of 70 seconds from zero, and the head is
    // placed in it by the same call.
    QCOMPARE(t.slider->period(), Media::TimecodePeriod(Media::Timecode(0, 0, 0, 0, pal), Media::Timecode(0, 1, 10, 0, pal)));
    QCOMPARE(t.slider->currentFrame(), 50);

    t.slider->setAutoExtend(true);
    const Media::Timecode late(0, 2, 0, 0, pal);
    t.slider->setCurrentTimecode(late);
    // Two minutes is past the end at 1:10, so the period grows to 30 seconds beyond the new time.
    // That call only extends; the repeated one moves the head to 120 * 25 = 3000.
    QCOMPARE(t.slider->period().end(), Media::Timecode(0, 2, 30, 0, pal));
    QCOMPARE(t.slider->currentFrame(), 50); // placed by the next call
    t.slider->setCurrentTimecode(late);
    QCOMPARE(t.slider->currentFrame(), 3000);
}

void tst_TimelineSlider::refusesOtherRate()
{
    Timeline t(600);
    t.slider->setPeriod(Media::TimecodePeriod(tc(0), tc(100)));
    t.slider->setCurrentTimecode(tc(10));
    QTest::ignoreMessage(QtWarningMsg, "setCurrentTimecode - timecode doesn't match period framerate");
    t.slider->setCurrentTimecode(Media::Timecode(0, 0, 1, 0, Media::FrameRate(30, 1, false)));
    // The refused time must leave the head where it was.
    QCOMPARE(t.slider->currentFrame(), 10);
}

void tst_TimelineSlider::zoomLimits()
{
    Timeline t(1018);
    t.slider->setPeriod(Media::TimecodePeriod(tc(0), tc(10000)));
    // Unzoomed, 10000 frames on 1000 pixels are 0.1 pixels a frame. The limit is 20 pixels a
    // frame, so the huge request ends at a zoom of 200 here.
    t.slider->setZoom(1e6);
    const double ppf = t.slider->viewXOfFrame(1) - t.slider->viewXOfFrame(0);
    QVERIFY2(qAbs(ppf - 20.0) < 1e-6, qPrintable(QString::number(ppf)));
    QVERIFY(t.slider->scrollBarVisible());
    // Below 1 the zoom is held at 1, where the whole period fits and the scroll bar goes away.
    t.slider->setZoom(0.01);
    QCOMPARE(t.slider->zoom(), 1.0);
    QVERIFY(!t.slider->scrollBarVisible());
}

void tst_TimelineSlider::markerDragLimits()
{
    Timeline t(1018);
    t.slider->setPeriod(Media::TimecodePeriod(tc(0), tc(1000)));
    t.slider->addMarker(7, tc(100), tc(300), QImage(), QStringLiteral("a"), Qt::red);
    t.slider->selectMarker(7);
    QSignalSpy out(t.slider, &AbstractTimelineInterface::outChanged);
    QSignalSpy current(t.slider, &AbstractTimelineInterface::currentChanged);

    // The end dragged onto the start stops one frame after it.
    t.drag(t.at(300, 25), t.at(50, 25));
    QVERIFY(!out.isEmpty());
    QCOMPARE(out.last().at(0).value<Media::Timecode>(), tc(101));
    QCOMPARE(current.last().at(0).value<Media::Timecode>(), tc(101));

    // The start dragged onto the end stops one frame short of it.
    t.slider->updateMarker(7, tc(100), tc(300), QImage(), QStringLiteral("a"), Qt::red);
    // Begins from the full range again, as the marker was just set back to 100 to 300. Only
    // currentChanged is read, because a dragged in point is not announced until the player
    // answers.
    t.drag(t.at(100, 25), t.at(500, 25));
    QCOMPARE(current.last().at(0).value<Media::Timecode>(), tc(299));
}

void tst_TimelineSlider::markerInPointWaitsForThePlayer()
{
    Timeline t(1018);
    t.slider->setPeriod(Media::TimecodePeriod(tc(0), tc(1000)));
    t.slider->setCurrentTimecode(tc(0));
    // An invalid out time makes a marker with an in point only.
    t.slider->addMarker(3, tc(200), Media::Timecode(), QImage(), QString(), Qt::green);
    QSignalSpy in(t.slider, &AbstractTimelineInterface::inChanged);
    QSignalSpy logs(t.slider, &AbstractTimelineInterface::logSelected);
    // Dropping the marker selects its log entry but announces no in point yet.
    t.drag(t.at(200, 32), t.at(240, 32));
    QCOMPARE(logs.first().at(0).toInt(), 3);
    QCOMPARE(in.count(), 0);
    // The player answers with the frame it shows; that time is the in point.
    t.slider->setCurrentTimecode(tc(241));
    // The in point is the 241 the player reported, not the 240 of the drop. The wait ends with
    // that first answer: the later time of 250 is ordinary playback and must not move the marker
    // again.
    QCOMPARE(in.count(), 1);
    QCOMPARE(in.first().at(0).value<Media::Timecode>(), tc(241));
    QCOMPARE(in.first().at(1).toInt(), 3);
    t.slider->setCurrentTimecode(tc(250));
    QCOMPARE(in.count(), 1);
}

// The hub hears which marker the pointer is over: its id as the pointer comes
// onto it, -1 as it leaves or the marker goes; nothing while it stays.
void tst_TimelineSlider::markerUnderThePointerIsAnnounced()
{
    Timeline t(1018);
    t.slider->setPeriod(Media::TimecodePeriod(tc(0), tc(1000)));
    t.slider->addMarker(3, tc(200), Media::Timecode(), QImage(), QString(), Qt::green);
    t.slider->addMarker(4, tc(600), Media::Timecode(), QImage(), QString(), Qt::red);
    QSignalSpy near(KelmSignals::instance(), &KelmSignals::signalMarkerInProximity);
    // Moves with no button held, which makes it a hover and not a drag.
    const auto hover = [&t](const QPoint &pos) { t.send(QEvent::MouseMove, pos, Qt::NoButton, Qt::NoButton); };
    const auto heard = [&near] {
        QList<int> ids;
        // qAsConst keeps the range loop from detaching the spy's list.
        for (const QList<QVariant> &call : qAsConst(near))
            ids << call.at(0).toInt();
        return ids;
    };

    hover(t.at(400, 32));
    QCOMPARE(heard(), QList<int>());
    hover(t.at(200, 32));
    // One pixel further down is still the same marker, so 3 is heard once only.
    hover(t.at(200, 33));
    QCOMPARE(heard(), QList<int>({ 3 }));
    // Going straight from one marker to the other announces the leaving before the arrival.
    hover(t.at(600, 32));
    QCOMPARE(heard(), QList<int>({ 3, -1, 4 }));
    hover(t.at(400, 32));
    QCOMPARE(heard(), QList<int>({ 3, -1, 4, -1 }));

    // A marker removed under the pointer is no longer near it.
    hover(t.at(600, 32));
    // The pointer does not move here: removing the marker has to send the -1 itself, and so does
    // clearMarkers below.
    t.slider->removeMarker(4);
    QCOMPARE(heard(), QList<int>({ 3, -1, 4, -1, 4, -1 }));
    hover(t.at(200, 32));
    t.slider->clearMarkers();
    QCOMPARE(heard(), QList<int>({ 3, -1, 4, -1, 4, -1, 3, -1 }));
}

void tst_TimelineSlider::trimDragStopsBeforeOtherTrim()
{
    Timeline t(1018);
    t.slider->setPeriod(Media::TimecodePeriod(tc(0), tc(1000)));
    t.slider->setTrimVisible(true);
    t.slider->setTrim(tc(100), tc(400));
    QSignalSpy trimIn(t.slider, &AbstractTimelineInterface::trimInChanged);
    // Grabs the trim mark 3 pixels left of its frame. Both ends carry the same offset, so the drag
    // is still worth 800 frames, from 100 to 900, and is stopped at 399, one frame before the trim
    // out.
    t.drag(t.at(100, 20) - QPoint(3, 0), t.at(900, 20) - QPoint(3, 0));
    QVERIFY(!trimIn.isEmpty());
    QCOMPARE(trimIn.last().at(0).value<Media::Timecode>(), tc(399));
    QCOMPARE(t.slider->trimIn(), tc(399));
}

void tst_TimelineSlider::trimOutReadsItsOwnMark()
{
    Timeline t(600);
    t.slider->setPeriod(Media::TimecodePeriod(tc(0), tc(1000)));
    // Each call sets both sides, and an invalid time clears its side. Reading one mark for the
    // other would show up as a valid time on the cleared side.
    t.slider->setTrim(tc(100), Media::Timecode());
    QCOMPARE(t.slider->trimIn(), tc(100));
    QVERIFY(!t.slider->trimOut().isValid());
    t.slider->setTrim(Media::Timecode(), tc(500));
    QVERIFY(!t.slider->trimIn().isValid());
    QCOMPARE(t.slider->trimOut(), tc(500));
}

void tst_TimelineSlider::sequenceEdgeDragsReportHandles()
{
    Timeline t(1018);
    t.slider->setPeriod(Media::TimecodePeriod(tc(0), tc(1000)));
    // The second value is the entry's whole period, the third the part in use. Entry 1 uses 20 to
    // 399, which is 380 frames, so it covers 0 to 380 on the ruler with 20 spare frames before and
    // 500 - 399 = 101 after.
    SequenceEntrySpan a{1, Media::TimecodePeriod(tc(0), tc(500)), Media::TimecodePeriod(tc(20), tc(399))};
    SequenceEntrySpan b{2, Media::TimecodePeriod(tc(1000), tc(1600)), Media::TimecodePeriod(tc(1100), tc(1590))};
    t.slider->setSequenceEntries({&a, &b}, {}, false);
    t.slider->setSelectedSequenceEntries({1});
    QCOMPARE(t.slider->selectedSequenceEntries(), QList<int>{1});
    QSignalSpy breaks(t.slider, &AbstractTimelineInterface::breakChanged);

    // Start edge left by far more than the 20 frames of head: no step reports more than -20.
    t.drag(t.at(0, 45) + QPoint(2, 0), t.at(0, 45) + QPoint(-400, 0));
    QVERIFY(!breaks.isEmpty());
    int head = 0;
    // The signal carries the change at the head, the change at the tail and the entry's id. Taking
    // the smallest value over all calls catches any step that goes past the limit, not just the
    // last.
    for (const auto &call : breaks) {
        QCOMPARE(call.at(2).toInt(), 1);
        head = qMin(head, call.at(0).toInt());
    }
    QCOMPARE(head, -20);

    // End edge right by more than its 101 frames of tail (399 to 500) reports -101.
    breaks.clear();
    t.slider->setSelectedSequenceEntries({1});
    // A single move of 501 pixels takes the edge past its limit at once, with no step in between
    // to stop it gradually.
    t.drag(t.at(380, 45) - QPoint(1, 0), t.at(380, 45) + QPoint(500, 0), 1);
    QVERIFY(!breaks.isEmpty());
    int tail = 0;
    for (const auto &call : breaks)
        tail = qMin(tail, call.at(1).toInt());
    QCOMPARE(tail, -101);
}

void tst_TimelineSlider::pressOnRangeLineReachesTheSlider()
{
    Timeline t(1018);
    t.slider->setPeriod(Media::TimecodePeriod(tc(0), tc(1000)));
    t.slider->addMarker(9, tc(100), tc(600), QImage(), QString(), Qt::blue);
    t.slider->selectMarker(9);
    QSignalSpy current(t.slider, &AbstractTimelineInterface::currentChanged);
    // Halfway along the line between the marker's ends at 100 and 600. The line must not swallow
    // the press.
    const QPoint middle = t.at(350, 25);
    t.press(middle);
    t.release(middle);
    QCOMPARE(current.count(), 1);
    // A press and its release ask for one new time together. One frame of slack covers rounding to
    // pixels.
    QVERIFY(qAbs(current.first().at(0).value<Media::Timecode>().frames() - 350) <= 1);
}

void tst_TimelineSlider::additiveSelectionToggles()
{
    Timeline t(1018);
    t.slider->setPeriod(Media::TimecodePeriod(tc(0), tc(1000)));
    // Both entries use 500 frames of their own material from zero, but they lie one after the
    // other on the ruler. Frames 700 and 710 therefore belong to entry 2.
    SequenceEntrySpan a{1, Media::TimecodePeriod(tc(0), tc(500)), Media::TimecodePeriod(tc(0), tc(499))};
    SequenceEntrySpan b{2, Media::TimecodePeriod(tc(0), tc(500)), Media::TimecodePeriod(tc(0), tc(499))};
    t.slider->setSequenceEntries({&a, &b}, {}, false);
    QSignalSpy selection(KelmSignals::instance(), &KelmSignals::signalSequenceSelectionChanged);
    t.slider->setCurrentTimecode(tc(100));
    QCOMPARE(selection.last().at(0).value<QList<int>>(), QList<int>{1});
    t.slider->setSelectedSequenceEntries({1});
    // Ctrl and a click over entry 2 adds it; again removes it.
    t.press(t.at(700, 45), Qt::ControlModifier);
    t.release(t.at(700, 45));
    // Hands back the clicked time as the player would, before the selection is read.
    t.slider->setCurrentTimecode(tc(700));
    QCOMPARE(selection.last().at(0).value<QList<int>>(), (QList<int>{1, 2}));
    t.press(t.at(710, 45), Qt::ControlModifier);
    t.release(t.at(710, 45));
    t.slider->setCurrentTimecode(tc(710));
    // The head still stands over entry 2, yet the second click has to leave it unselected.
    QCOMPARE(selection.last().at(0).value<QList<int>>(), QList<int>{1});
}

void tst_TimelineSlider::stepKeysAskThePlayer()
{
    // Declared before the Timeline, so the shortcuts outlive the slider that looks them up.
    StepKeys keys;
    ShortCutActions::setInstance(&keys);
    Timeline t(1018);
    t.slider->setPeriod(Media::TimecodePeriod(tc(0), tc(1000)));
    t.slider->setCurrentTimecode(tc(100));
    QSignalSpy current(t.slider, &AbstractTimelineInterface::currentChanged);
    t.press(t.at(100, 45));
    t.release(t.at(100, 45));
    // Drops what the click announced, leaving only the key steps to count.
    current.clear();
    // Key events reach the slider through two focuses: the view's among widgets and the item's
    // within the scene.
    t.view.setFocus();
    t.scene.setFocusItem(t.slider);
    QTest::keyClick(t.view.viewport(), Qt::Key_Right);
    QTest::keyClick(t.view.viewport(), Qt::Key_Left, Qt::ShiftModifier);
    // Reset before the checks, because a failing QCOMPARE returns at once and would leave the
    // global pointer on a destroyed object.
    ShortCutActions::setInstance(nullptr);
    QCOMPARE(current.count(), 2);
    QCOMPARE(current.at(0).at(0).value<Media::Timecode>(), tc(101));
    // Twelve back from 100, not from 101: the first step only asked for a new time, and the head
    // has not moved.
    QCOMPARE(current.at(1).at(0).value<Media::Timecode>(), tc(88));
    QCOMPARE(t.slider->currentFrame(), 100); // the player moves the head
}

void tst_TimelineSlider::popupCommitsOnEscape()
{
    Timeline t(600);
    t.slider->setPeriod(Media::TimecodePeriod(tc(0), tc(1000)));
    t.slider->addMarker(5, tc(10), Media::Timecode(), QImage(), QStringLiteral("old"), Qt::red);
    QSignalSpy comments(t.slider, &AbstractTimelineInterface::markerCommentChanged);
    QSignalSpy colours(t.slider, &AbstractTimelineInterface::markerColorChanged);
    auto *popup = new MarkerPopup(nullptr, t.slider, 5, Qt::red, QStringLiteral("old"));
    popup->show();
    popup->lineEdit()->setText(QStringLiteral("new <b>text</b>"));
    popup->colorGrid()->setCurrentColor(Qt::blue);
    QTest::keyClick(popup, Qt::Key_Escape);
    QCOMPARE(comments.count(), 1);
    // The text arrives as typed, with its markup characters neither stripped nor escaped.
    QCOMPARE(comments.first().at(0).toString(), QStringLiteral("new <b>text</b>"));
    QCOMPARE(colours.count(), 1);
    QCOMPARE(colours.first().at(0).value<QColor>(), QColor(Qt::blue));
}

void tst_TimelineSlider::rubberBandInRulerCancels()
{
    Timeline t(1018);
    t.slider->setPeriod(Media::TimecodePeriod(tc(0), tc(1000)));
    // The band ends at y = 10, still within the ruler, so no zoom animation may start.
    t.drag(t.at(100, 5), t.at(300, 10));
    QVERIFY(t.slider->findChildren<QVariantAnimation *>().isEmpty());
    QCOMPARE(t.slider->zoom(), 1.0);
    t.drag(t.at(100, 5), t.at(300, 40));
    // A band of 200 out of 1000 frames is about a fivefold zoom. The check retries because the
    // zoom is reached through an animation.
    QTRY_VERIFY(t.slider->zoom() > 4.0);
}

// The timeline as the window shows it, with the time display above, kept in the
// build's test-artefacts folder to be looked at: marks, ranges, trims, entries.
void tst_TimelineSlider::keepsAPicture()
{
    QWidget window;
    window.setStyleSheet(QStringLiteral("background: #111; color: #d7d9db;"));
    auto *layout = new QVBoxLayout(&window);
    auto *display = new TimeDisplayWidget(&window, 2);
    QFont big = display->font();
    big.setPointSize(16);
    display->setFont(big);
    layout->addWidget(display);
    Timeline t(900);
    // The view is a member and not on the heap, so the window must not get to delete it as a
    // child. The Timeline is declared after the window, so it is destroyed first and takes the
    // view out of the window.
    t.view.setParent(&window);
    t.view.setFixedHeight(55);
    t.view.setBackgroundBrush(Qt::black);
    layout->addWidget(&t.view);
    window.resize(900, 140);
    window.show();
    QVERIFY(TestSupport::exposed(&window));
    t.slider->setPeriod(Media::TimecodePeriod(Media::Timecode(10, 0, 0, 0, pal), Media::Timecode(10, 0, 40, 0, pal)));
    t.slider->setTrimVisible(true);
    t.slider->setTrim(Media::Timecode(10, 0, 2, 0, pal), Media::Timecode(10, 0, 36, 0, pal));
    t.slider->addMarker(1, Media::Timecode(10, 0, 5, 0, pal), Media::Timecode(), QImage(), QStringLiteral("a"), Qt::red);
    t.slider->addMarker(2, Media::Timecode(10, 0, 12, 0, pal), Media::Timecode(10, 0, 20, 0, pal), QImage(),
                        QStringLiteral("b"), Qt::cyan);
    t.slider->addMarker(3, Media::Timecode(10, 0, 25, 0, pal), Media::Timecode(), QImage(), QString(), Qt::black);
    t.slider->selectMarker(2);
    t.slider->setCurrentTimecode(Media::Timecode(10, 0, 15, 10, pal));
    // The display gets marker 2's range and the slider's current time, so that both parts of the
    // picture agree.
    display->setInTime(Media::Timecode(10, 0, 12, 0, pal));
    display->setOutTime(Media::Timecode(10, 0, 20, 0, pal));
    display->setCurrentTimecode(Media::Timecode(10, 0, 15, 10, pal));
    QCoreApplication::processEvents();
    const QImage picture = window.grab().toImage();
    QVERIFY(!picture.isNull());
    // Not blank: the ruler, the marks and the digits put many colours on it.
    QSet<QRgb> colours;
    // Every third pixel each way is enough: a window of 900 by 140 gives about 14,000 samples.
    for (int y = 0; y < picture.height(); y += 3)
        for (int x = 0; x < picture.width(); x += 3)
            colours.insert(picture.pixel(x, y));
    QVERIFY2(colours.size() > 20, qPrintable(QString::number(colours.size())));
    const QDir folder(QStringLiteral(KELM_BINARY_DIR "/test-artefacts"));
    // Creates the folder with its parents, and also succeeds if it is already there.
    QVERIFY(folder.mkpath(QStringLiteral(".")));
    QVERIFY(picture.save(folder.filePath(QStringLiteral("preview-timeline.png"))));
}

QTEST_MAIN(tst_TimelineSlider)
#include "tst_timelineslider.moc"
