#include "../assets/assetsfixture.h"
#include "support/windowwait.h"
#include "preview_fakes.h"

#include "assets/clip.h"
#include "assets/sequence.h"
#include "preview/mark.h"
#include "preview/timeline.h"
#include "preview/timelineloglist.h"
#include "preview/timelineslider.h"
#include "support/daylongcaptures.h"
#include "support/eventloopgap.h"
#include "support/heldpictures.h"
#include "widgets/kelmsignals.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QtTest>

namespace {

Media::Timecode at(int seconds, int frames = 0)
{
    return Media::Timecode(10, 0, seconds, frames, pal);
}

// The window's timeline: the slider in a view of the main window's shape.
struct SliderView
{
    SliderView()
    {
        view.setFrameShape(QFrame::NoFrame);
        view.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        view.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        view.setAlignment(Qt::AlignLeft | Qt::AlignTop);
        view.setScene(&scene);
        slider = new TimelineSlider(&scene);
        scene.addItem(slider);
        view.resize(1018, 55);
        view.show();
        if (!TestSupport::exposed(&view))
            qWarning("the view was never shown");
        QCoreApplication::processEvents();
    }
    QPoint x(const Media::Timecode &time, int y) const
    {
        return QPoint(int(std::lround(slider->viewXOfFrame(slider->frameOf(time)))), y);
    }
    void send(QEvent::Type type, const QPoint &pos, Qt::MouseButton button, Qt::MouseButtons buttons)
    {
        QMouseEvent event(type, pos, view.viewport()->mapToGlobal(pos), button, buttons, {});
        QApplication::sendEvent(view.viewport(), &event);
    }
    void drag(const QPoint &from, const QPoint &to)
    {
        send(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
        for (int i = 1; i <= 8; ++i)
            send(QEvent::MouseMove, from + (to - from) * i / 8, Qt::NoButton, Qt::LeftButton);
        send(QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
    }

    QGraphicsScene scene;
    QGraphicsView view;
    TimelineSlider *slider = nullptr;
};

// The log list as the logging panel gives it: each change is applied and
// announced the way its undo commands do, and recorded.
class FakeLogList : public TimelineLogList
{
public:
    int entryCount() override
    {
        ++counted;
        return entries.size();
    }
    TimelineLogEntry entryAt(int row) override { return entries.value(row); }
    TimelineLogEntry entry(int id) override
    {
        for (const TimelineLogEntry &e : entries) {
            if (e.id == id)
                return e;
        }
        return TimelineLogEntry();
    }
    QList<TimelineLogEntry> selectedEntries() override
    {
        const TimelineLogEntry e = entry(selected);
        return e.isValid() ? QList<TimelineLogEntry>{ e } : QList<TimelineLogEntry>();
    }
    void selectEntry(int id) override
    {
        selected = id;
        emit entriesSelected();
    }
    void nextEntry(bool) override { pushes << QStringLiteral("next"); }
    void previousEntry() override { pushes << QStringLiteral("previous"); }
    void addLog(const Media::Timecode &in) override
    {
        TimelineLogEntry e;
        e.id = ++lastId;
        e.in = in;
        entries.append(e);
        pushes << QStringLiteral("add %1").arg(in.toString());
        emit KelmSignals::instance()->signalLogAdded(e.id);
        selectEntry(e.id);
    }
    void addLog(const TimelineLogEntry &e) override { addLog(e.in); }
    void removeLog(int id) override
    {
        pushes << QStringLiteral("remove %1").arg(id);
        for (int i = 0; i < entries.size(); ++i) {
            if (entries[i].id == id)
                entries.removeAt(i--);
        }
        emit KelmSignals::instance()->signalLogRemoved(id);
    }
    void updateTimes(int id, const Media::Timecode &in, const Media::Timecode &out, const QImage &thumbnail) override
    {
        pushes << QStringLiteral("times %1 %2 %3 %4").arg(id).arg(in.toString(), out.toString()).arg(thumbnail.width());
        for (TimelineLogEntry &e : entries) {
            if (e.id == id) {
                e.in = in;
                e.out = out;
                e.thumbnail = thumbnail;
            }
        }
        emit KelmSignals::instance()->signalLogUpdated(id);
    }
    void updateComment(int id, const QString &comment) override
    {
        pushes << QStringLiteral("comment %1 %2").arg(id).arg(comment);
    }
    void updateRatingAndColour(int id, int rating, const QColor &colour) override
    {
        pushes << QStringLiteral("colour %1 %2 %3").arg(id).arg(rating).arg(colour.name());
    }

    QList<TimelineLogEntry> entries;
    QStringList pushes;
    //! How often the whole list was read.
    int counted = 0;
    int selected = -1;
    int lastId = 0;

    void add(const Media::Timecode &in, const Media::Timecode &out)
    {
        TimelineLogEntry e;
        e.id = ++lastId;
        e.in = in;
        e.out = out;
        e.rating = 3;
        e.colour = Qt::red;
        e.thumbnail = QImage(40, 20, QImage::Format_RGB32);
        entries.append(e);
    }
};

} // namespace

class TestTimeline : public QObject
{
    Q_OBJECT

private:
    AssetsFixture m_assets;
    int m_nextId = 700;

    // A clip of ten seconds from 10:00:00:00 with metadata in and out.
    Kelm::ClipPtr makeClip(const Media::Timecode &in, const Media::Timecode &out)
    {
        Kelm::ClipData record = clipWithVideo(++m_nextId, QStringLiteral("clip"), QStringLiteral("/nowhere.mov"));
        record.metadata().setTimecodeIn(in);
        record.metadata().setTimecodeOut(out);
        record.clearModified();
        return Kelm::Clip::fromData(record);
    }

private slots:
    void initTestCase() { QVERIFY(m_assets.start()); }

    // What a bound clip puts on the timeline: its whole period, its in-out
    // period as trim points, and the player's start.
    void clipBinding_data()
    {
        QTest::addColumn<Media::Timecode>("metaIn");
        QTest::addColumn<Media::Timecode>("metaOut");
        QTest::addColumn<Media::Timecode>("trimIn");
        QTest::addColumn<Media::Timecode>("trimOut");
        QTest::newRow("inside") << at(2) << at(5, 12) << at(2) << at(5, 12);
        QTest::newRow("in outside the clip") << Media::Timecode(9, 0, 0, 0, pal) << at(5) << at(0) << at(5);
        QTest::newRow("out before in") << at(5) << at(4) << at(5) << at(9, 24);
        QTest::newRow("none") << Media::Timecode() << Media::Timecode() << at(0) << at(9, 24);
    }

    void clipBinding()
    {
        QFETCH(Media::Timecode, metaIn);
        QFETCH(Media::Timecode, metaOut);
        QFETCH(Media::Timecode, trimIn);
        QFETCH(Media::Timecode, trimOut);
        SliderView view;
        ::Timeline timeline(view.slider);
        PreviewFakes::RecordingPlayer player;
        timeline.setPreviewInterface(&player);
        QSignalSpy in(&timeline, &::Timeline::inChanged);
        QSignalSpy out(&timeline, &::Timeline::outChanged);
        timeline.setClip(makeClip(metaIn, metaOut));
        QCOMPARE(view.slider->period(), Media::TimecodePeriod(at(0), at(9, 24)));
        QCOMPARE(player.start, at(0));
        QCOMPARE(view.slider->trimIn(), trimIn);
        QCOMPARE(view.slider->trimOut(), trimOut);
        QCOMPARE(in.last().at(0).value<Media::Timecode>(), trimIn);
        QCOMPARE(out.last().at(0).value<Media::Timecode>(), trimOut);

        timeline.setClip(Kelm::ClipPtr());
        QVERIFY(!view.slider->trimIn().isValid());
        QVERIFY(!in.last().at(0).value<Media::Timecode>().isValid());
    }

    // One mark per log entry, kept equal to the list through its changes.
    void marksFollowTheLogList()
    {
        SliderView view;
        ::Timeline timeline(view.slider);
        FakeLogList log;
        log.add(at(1), at(2));
        log.add(at(4), at(6));
        timeline.setClip(makeClip(Media::Timecode(), Media::Timecode()));
        timeline.setLoggingPanel(&log);
        PreviewFakes::RecordingPlayer player;
        player.now = at(7);
        timeline.setPreviewInterface(&player);
        QCOMPARE(view.slider->selectedMarker(), -1);

        // Selecting an entry gives the player its loop range and the timeline its mark.
        QSignalSpy in(&timeline, &::Timeline::inChanged);
        log.selectEntry(2);
        QCOMPARE(player.in, at(4));
        QCOMPARE(player.out, at(6));
        QCOMPARE(in.last().at(0).value<Media::Timecode>(), at(4));
        QCOMPARE(view.slider->selectedMarker(), 2);

        // A new entry at the player's time becomes a mark that the slider hits there.
        timeline.addMarker();
        QCOMPARE(log.pushes.last(), QStringLiteral("add ") + at(7).toString());
        log.pushes.clear();
        timeline.clearInOutPoints();
        QCOMPARE(log.pushes, QStringList{ QStringLiteral("remove 3") });
    }

    // The logger hands its list to the timeline again as the clip changes:
    // a reload of the list still reads it once, and the marks stay one each.
    void aListHandedAgainIsReadOncePerReload()
    {
        SliderView view;
        ::Timeline timeline(view.slider);
        FakeLogList log;
        log.add(at(1), at(2));
        timeline.setClip(makeClip(Media::Timecode(), Media::Timecode()));
        timeline.setLoggingPanel(&log);
        timeline.setLoggingPanel(&log);
        log.add(at(4), at(6));
        log.counted = 0;
        emit log.entriesReloaded();
        QCOMPARE(log.counted, 1);
        log.selectEntry(2);
        QCOMPARE(view.slider->selectedMarker(), 2);
    }

    // The IN and OUT actions at the player's time, and what they refuse.
    void inAndOutPoints_data()
    {
        QTest::addColumn<bool>("select");
        QTest::addColumn<bool>("in");
        QTest::addColumn<Media::Timecode>("now");
        QTest::addColumn<QStringList>("pushes");
        const QString a = at(1).toString(), b = at(3).toString(), c = at(5).toString();
        QTest::newRow("in with nothing selected adds an entry")
            << false << true << at(5) << QStringList{ QStringLiteral("add ") + c };
        QTest::newRow("in before out") << true << true << at(2)
                                       << QStringList{ QStringLiteral("times 1 %1 %2 300").arg(at(2).toString(), b) };
        QTest::newRow("in at out is ignored") << true << true << at(3) << QStringList();
        QTest::newRow("in after out is ignored") << true << true << at(5) << QStringList();
        QTest::newRow("out after in") << true << false << at(5)
                                      << QStringList{ QStringLiteral("times 1 %1 %2 40").arg(a, c) };
        QTest::newRow("out before in is ignored") << true << false << at(0, 5) << QStringList();
        QTest::newRow("out at the same out pushes nothing") << true << false << at(3) << QStringList();
    }

    void inAndOutPoints()
    {
        QFETCH(bool, select);
        QFETCH(bool, in);
        QFETCH(Media::Timecode, now);
        QFETCH(QStringList, pushes);
        SliderView view;
        ::Timeline timeline(view.slider);
        FakeLogList log;
        log.add(at(1), at(3));
        timeline.setClip(makeClip(Media::Timecode(), Media::Timecode()));
        timeline.setLoggingPanel(&log);
        PreviewFakes::RecordingPlayer player;
        player.now = now;
        player.picture = QImage(1920, 1080, QImage::Format_RGB32);
        timeline.setPreviewInterface(&player);
        if (select)
            log.selectEntry(1);
        if (in)
            timeline.setInPoint();
        else
            timeline.setOutPoint();
        QCOMPARE(log.pushes, pushes);
    }

    // Drags on the slider end as log edits of the mark's entry, on the frame
    // the mark was dropped on; an in point takes a new thumbnail.
    void dragsBecomeLogEdits()
    {
        SliderView view;
        ::Timeline timeline(view.slider);
        FakeLogList log;
        log.add(at(2), at(6));
        timeline.setClip(makeClip(Media::Timecode(), Media::Timecode()));
        timeline.setLoggingPanel(&log);
        PreviewFakes::RecordingPlayer player;
        player.picture = QImage(640, 360, QImage::Format_RGB32);
        timeline.setPreviewInterface(&player);
        log.selectEntry(1);

        view.drag(view.x(at(6), 25), view.x(at(8), 25));
        QVERIFY(!log.pushes.isEmpty());
        QCOMPARE(log.pushes.last(), QStringLiteral("times 1 %1 %2 40").arg(at(2).toString(), at(8).toString()));
        QCOMPARE(log.entries.first().out, at(8));

        // The in point lands where the player shows the frame it seeked to.
        log.pushes.clear();
        view.drag(view.x(at(2), 25), view.x(at(1), 25));
        view.slider->setCurrentTimecode(at(1, 3));
        QCOMPARE(log.pushes, QStringList{ QStringLiteral("times 1 %1 %2 300")
                                              .arg(at(1, 3).toString(), at(8).toString()) });
    }

    // Trim points go to the clip's metadata in and out.
    void trimPointsReachTheClip()
    {
        SliderView view;
        ::Timeline timeline(view.slider);
        const Kelm::ClipPtr clip = makeClip(at(2), at(6));
        timeline.setClip(clip);
        QSignalSpy trimOut(&timeline, &::Timeline::trimOutChanged);

        // A trim in at or after the trim out keeps the trim's length, clipped to the end.
        timeline.setTrimInPoint(at(7));
        QCOMPARE(view.slider->trimIn(), at(7));
        QCOMPARE(view.slider->trimOut(), at(9, 24));
        QCOMPARE(clip->metadataTimecodeIn(), at(7));
        QCOMPARE(clip->metadataTimecodeOut(), at(9, 24));
        QCOMPARE(trimOut.last().at(0).value<Media::Timecode>(), at(9, 24));

        timeline.setTrimInPoint(at(1));
        timeline.setTrimOutPoint(at(3, 10));
        QCOMPARE(clip->metadataTimecodeIn(), at(1));
        QCOMPARE(clip->metadataTimecodeOut(), at(3, 10));

        // A typed trim lands on its exact frame; clearing returns to the period's bound.
        timeline.clearTrimInPoint();
        QCOMPARE(clip->metadataTimecodeIn(), at(0));
    }

    void aDayLongTrimKeepsItsLength_data()
    {
        TestSupport::addDayLongCaptureStarts({ Media::FrameRate(25, 1, false), Media::FrameRate(30000, 1001, true),
                                                Media::FrameRate(50, 1, false), Media::FrameRate(60000, 1001, true) });
    }

    // A live capture of 13 hours trimmed to its first twelve and a half: a
    // trim in moved past the trim out takes the trim out along by the trim's
    // length, to the end here, and never before the trim in.
    void aDayLongTrimKeepsItsLength()
    {
        QFETCH(Media::Timecode, start);
        const Media::FrameRate rate = start.frameRate();
        Kelm::ClipData record =
            clipWithVideo(++m_nextId, QStringLiteral("day"), QStringLiteral("/nowhere.mov"));
        const Media::Timecode end = start.addSeconds(13 * 3600) - 1;
        record.video()[0].setFrameRate(rate);
        record.video()[0].setTimecodeStart(start);
        record.video()[0].setTimecodeEnd(end);
        record.clearModified();
        const Kelm::ClipPtr clip = Kelm::Clip::fromData(record);
        SliderView view;
        ::Timeline timeline(view.slider);
        timeline.setClip(clip);
        QCOMPARE(view.slider->period(), Media::TimecodePeriod(start, end));
        timeline.setTrimInPoint(start);
        timeline.setTrimOutPoint(start.addSeconds(12 * 3600 + 1800));
        QCOMPARE(clip->metadataTimecodeOut(), start.addSeconds(12 * 3600 + 1800));

        const Media::Timecode later = start.addSeconds(12 * 3600 + 2700);
        timeline.setTrimInPoint(later);
        QCOMPARE(view.slider->trimIn(), later);
        QCOMPARE(view.slider->trimOut(), end);
        QCOMPARE(clip->metadataTimecodeIn(), later);
        QCOMPARE(clip->metadataTimecodeOut(), end);
    }

    // A capture still recording has a start and no end: its timeline shows the
    // first 30 seconds at first and grows with the player's time, and an entry
    // logged past its end gets its mark there.
    void aRecordingCaptureGrowsOnTheTimeline()
    {
        SliderView view;
        ::Timeline timeline(view.slider);
        FakeLogList log;
        log.add(at(50), at(52));
        const Kelm::SequencePtr live(new Kelm::Sequence(QList<int>{ 901 }, Kelm::Sequence::SEQUENCE_LOGGING));
        live->setTimecodeStart(at(0));
        timeline.setSequence(live);
        timeline.setLoggingPanel(&log);
        QCOMPARE(view.slider->period().start(), at(0));
        QVERIFY2(view.slider->period().contains(at(52)), qPrintable(view.slider->period().end().toString()));
        QVERIFY(view.slider->frameOf(at(52)) <= view.slider->period().frameCount());

        // The live picture's time runs on, minutes past the start.
        const Media::Timecode later(10, 3, 0, 0, pal);
        for (int tries = 0; tries < 3 && view.slider->currentFrame() != view.slider->frameOf(later); ++tries)
            view.slider->setCurrentTimecode(later);
        QVERIFY2(view.slider->period().contains(later), qPrintable(view.slider->period().end().toString()));
        QCOMPARE(view.slider->period().start(), at(0));
        QCOMPARE(view.slider->currentFrame(), view.slider->frameOf(later));
        // The mark logged earlier stays where it was logged.
        QCOMPARE(view.slider->frameOf(at(50)), 50 * 25);

        // A clip's period does not grow.
        timeline.setClip(makeClip(Media::Timecode(), Media::Timecode()));
        view.slider->setCurrentTimecode(later);
        QCOMPARE(view.slider->period(), Media::TimecodePeriod(at(0), at(9, 24)));
    }

    // A clip's picture comes from the files service: the sequence is on the
    // timeline at once, its entry's mark with the placeholder until the picture
    // arrives.
    void entryPicturesArriveLater()
    {
        TestSupport::HeldPictures files(Qt::cyan);
        QVERIFY(files.start());
        Kelm::ClipData record = clipWithVideo(++m_nextId, QStringLiteral("clip"), QStringLiteral("/nowhere.mov"));
        record.asset().setThumbnail(QStringLiteral("held-back.png"));
        record.clearModified();
        const Kelm::SequencePtr chain(
            new Kelm::Sequence(Kelm::ClipPtrList{ Kelm::Clip::fromData(record) }, Kelm::Sequence::SEQUENCE_CAPTURE_CHAIN));
        SliderView view;
        ::Timeline timeline(view.slider);
        const auto entryPicture = [&view] {
            for (QGraphicsItem *item : view.slider->childItems()) {
                const auto *mark = dynamic_cast<const Mark *>(item);
                if (mark && mark->kind() == Mark::SequenceEntry) {
                    const QImage picture = mark->thumbnail().toImage();
                    return picture.pixelColor(picture.width() / 2, picture.height() / 2);
                }
            }
            return QColor();
        };
        TestSupport::EventLoopGap gap;
        QElapsedTimer clock;
        clock.start();
        timeline.setSequence(chain);
        const qint64 took = clock.elapsed();
        QVERIFY2(took < TestSupport::guiStallLimitMs, qPrintable(QStringLiteral("the timeline waited %1 ms").arg(took)));
        QTRY_COMPARE(files.asked(), 1);
        QVERIFY(entryPicture().isValid());
        QVERIFY(entryPicture() != QColor(Qt::cyan));
        files.release();
        QTRY_COMPARE(entryPicture(), QColor(Qt::cyan));
        QVERIFY(gap.longest() < TestSupport::guiStallLimitMs);
    }

    void captureChainTrims()
    {
        SliderView view;
        ::Timeline timeline(view.slider);
        const Kelm::SequencePtr chain(new Kelm::Sequence(
            Kelm::ClipPtrList{ makeClip(Media::Timecode(), Media::Timecode()) },
            Kelm::Sequence::SEQUENCE_CAPTURE_CHAIN));
        timeline.setSequence(chain);
        QVERIFY(chain->isValid());
        QCOMPARE(view.slider->period(), Media::TimecodePeriod(chain->startTimecode(), chain->endTimecode()));
        timeline.setTrimInPoint(at(1));
        QCOMPARE(chain->markIn(), at(1));
    }
};

QTEST_MAIN(TestTimeline)

#include "tst_timeline.moc"
