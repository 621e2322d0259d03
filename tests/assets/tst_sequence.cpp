#include "assets/sequence.h"
#include "data/userdata.h"
#include "sequencefixture.h"
#include "support/daylongcaptures.h"
#include "support/messagelog.h"

#include <QSignalSpy>
#include <QtTest>

using Kelm::Clip;
using Kelm::ClipPtr;
using Kelm::Sequence;
using Kelm::SequenceEntry;
using Kelm::SequencePtr;
using TestSupport::MessageLog;

class TestSequence : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void timelineLookups_data();
    void timelineLookups();
    void lookupsOverMidnight_data();
    void lookupsOverMidnight();
    void lookupsInADayLongCapture_data();
    void lookupsInADayLongCapture();
    void storedEntryTimesPlaceOnTheTimeline_data();
    void storedEntryTimesPlaceOnTheTimeline();
    void kindsKeepTheirOwnStartAndIds();
    void nameComesFromTheFirstClip_data();
    void nameComesFromTheFirstClip();
    void editLockDecidesReadOnly();
    void entryEditsAnnounceTimelineSpans_data();
    void entryEditsAnnounceTimelineSpans();
    void clipChangesReachTheirEntries();

private:
    AssetsFixture m_fixture;
    ClipPtr m_clip;
};

void TestSequence::initTestCase()
{
    QVERIFY(m_fixture.start());
    Kelm::UserData::setCurrentLogin(QStringLiteral("ann"), QStringLiteral("pw"));
    m_clip = Clip::fromData(clipOf(1, "shot", Util::FileType::mov()));
    QVERIFY(m_clip && m_clip->isValid());
}

// A database sequence of 10 and 5 frames: its timeline runs from 00:00:00:00 to
// frame 14; entry 1 plays clip frames 10 to 14.
void TestSequence::timelineLookups_data()
{
    QTest::addColumn<int>("at");
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("clipFrame");
    QTest::newRow("first frame") << 0 << 0 << 0;
    QTest::newRow("last of entry 0") << 9 << 0 << 9;
    QTest::newRow("boundary goes to the later entry") << 10 << 1 << 10;
    QTest::newRow("last frame of the sequence") << 14 << 1 << 14;
    QTest::newRow("one frame past the end") << 15 << -1 << -1;
}

void TestSequence::timelineLookups()
{
    QFETCH(int, at);
    QFETCH(int, index);
    QFETCH(int, clipFrame);
    SequencePtr sequence = databaseSequence(m_clip, { 10, 5 });
    QCOMPARE(sequence->startTimecode(), seqTime(0));
    QCOMPARE(sequence->endTimecode(), seqTime(14));
    QCOMPARE(sequence->frameRate(), pal);

    Media::Timecode inEntry;
    const SequenceEntry found = sequence->findTimeInSequence(seqTime(at), &inEntry);
    if (index < 0) {
        QVERIFY(!found.isValid());
        QVERIFY(inEntry.isNull());
        return;
    }
    QCOMPARE(sequence->indexOf(found), index);
    QCOMPARE(inEntry, clipTime(clipFrame));
    // And back: the clip time of the entry is where the lookup started.
    QCOMPARE(sequence->toSequenceTime(found, inEntry), seqTime(at));
    QVERIFY(sequence->toSequenceTime(found, clipTime(clipFrame + 100)).isNull());
}

// A camera clip recorded over midnight, 50p from 23:59:59:40 for 40 frames,
// as the logger's sequence of it: every label of the clip finds its frame,
// after midnight too.
void TestSequence::lookupsOverMidnight_data()
{
    const Media::FrameRate p50(50, 1, false);
    QTest::addColumn<Media::Timecode>("time");
    QTest::addColumn<bool>("found");
    QTest::newRow("first frame") << Media::Timecode(23, 59, 59, 40, p50) << true;
    QTest::newRow("last frame of the day") << Media::Timecode(23, 59, 59, 49, p50) << true;
    QTest::newRow("midnight") << Media::Timecode(0, 0, 0, 0, p50) << true;
    QTest::newRow("last frame") << Media::Timecode(0, 0, 0, 29, p50) << true;
    QTest::newRow("one frame past the end") << Media::Timecode(0, 0, 0, 30, p50) << false;
    QTest::newRow("one frame before the start") << Media::Timecode(23, 59, 59, 39, p50) << false;
}

void TestSequence::lookupsOverMidnight()
{
    QFETCH(Media::Timecode, time);
    QFETCH(bool, found);
    const Media::FrameRate p50(50, 1, false);
    const Media::Timecode start(23, 59, 59, 40, p50);
    const ClipPtr clip = clipFrom(3, "night", start, 40);
    QVERIFY(clip && clip->isValid());
    Sequence chain(Kelm::ClipPtrList{ clip }, Sequence::SEQUENCE_CAPTURE_CHAIN);
    QCOMPARE(chain.startTimecode(), start);
    QCOMPARE(chain.endTimecode(), Media::Timecode(0, 0, 0, 29, p50));

    Media::Timecode inEntry;
    const SequenceEntry entry = chain.findTimeInSequence(time, &inEntry);
    QCOMPARE(entry.isValid(), found);
    if (!found)
        return;
    // The sequence starts at the clip's first frame: a label of the
    // sequence is the same label of the clip.
    QCOMPARE(inEntry, time);
    QCOMPARE(chain.toSequenceTime(entry, inEntry), time);
}

void TestSequence::lookupsInADayLongCapture_data()
{
    TestSupport::addDayLongCaptureStarts();
}

// The logger's sequence of a live capture of 13 hours: a label past half a day
// finds its frame as one in the first hours does.
void TestSequence::lookupsInADayLongCapture()
{
    QFETCH(Media::Timecode, start);
    const int frames = int(Media::TimecodePeriod::framesBetween(start, start.addSeconds(13 * 3600)));
    const ClipPtr clip = clipFrom(4, "day", start, frames);
    QVERIFY(clip && clip->isValid());
    Sequence chain(Kelm::ClipPtrList{clip}, Sequence::SEQUENCE_CAPTURE_CHAIN);
    QCOMPARE(chain.startTimecode(), start);
    const Media::Timecode last = start + (frames - 1);
    QCOMPARE(chain.endTimecode(), last);
    for (const Media::Timecode &time :
         {start, start.addSeconds(1800), start.addSeconds(12 * 3600 + 1800), last}) {
        Media::Timecode inEntry;
        const SequenceEntry entry = chain.findTimeInSequence(time, &inEntry);
        QVERIFY2(entry.isValid(), qPrintable(time.toString()));
        QCOMPARE(inEntry, time);
        QCOMPARE(chain.toSequenceTime(entry, inEntry), time);
    }
    for (const Media::Timecode &time : {start - 1, last + 1, start.addSeconds(-1800)})
        QVERIFY2(!chain.findTimeInSequence(time, nullptr).isValid(), qPrintable(time.toString()));
}

// Points kept against stored entries, as markers are: entry 101 plays clip
// frames 0-9 (timeline 0-9), entry 102 is trimmed to clip frames 30-34
// (timeline 10-14).
void TestSequence::storedEntryTimesPlaceOnTheTimeline_data()
{
    QTest::addColumn<int>("entryId");
    QTest::addColumn<Media::Timecode>("inEntry");
    QTest::addColumn<int>("at"); // -1: no place
    QTest::addColumn<bool>("entryKnown");
    QTest::newRow("first entry") << 101 << clipTime(4) << 4 << true;
    QTest::newRow("trimmed entry's in point") << 102 << clipTime(30) << 10 << true;
    QTest::newRow("trimmed entry's out point") << 102 << clipTime(34) << 14 << true;
    QTest::newRow("trimmed away before") << 102 << clipTime(29) << -1 << true;
    QTest::newRow("trimmed away after") << 102 << clipTime(35) << -1 << true;
    QTest::newRow("no entry of that id") << 103 << clipTime(4) << -1 << false;
    QTest::newRow("no stored id") << -1 << clipTime(4) << -1 << false;
    QTest::newRow("no time") << 101 << Media::Timecode() << -1 << true;
    QTest::newRow("another rate") << 101 << Media::Timecode(10, 0, 0, 4, Media::FrameRate(30, 1, false)) << -1 << true;
}

void TestSequence::storedEntryTimesPlaceOnTheTimeline()
{
    QFETCH(int, entryId);
    QFETCH(Media::Timecode, inEntry);
    QFETCH(int, at);
    QFETCH(bool, entryKnown);
    SequencePtr sequence(new Sequence(Sequence::SEQUENCE_DATABASE, 40));
    const int ranges[][3] = { { 101, 0, 9 }, { 102, 30, 34 } };
    for (const auto &range : ranges) {
        SequenceEntry entry(m_clip, clipTime(range[1]), clipTime(range[2]));
        entry.record().setSequenceEntryID(range[0]);
        sequence->insertEntry(entry, -1);
    }
    int key = -1;
    const Media::Timecode placed = sequence->toSequenceTime(entryId, inEntry, &key);
    QCOMPARE(placed, at < 0 ? Media::Timecode() : seqTime(at));
    QCOMPARE(key, entryKnown ? sequence->entryById(entryId).key() : 0);
}

void TestSequence::kindsKeepTheirOwnStartAndIds()
{
    ClipPtr second = Clip::fromData(clipOf(2, "next", Util::FileType::mov()));
    Sequence chain(Kelm::ClipPtrList{ m_clip, second }, Sequence::SEQUENCE_CAPTURE_CHAIN);
    QVERIFY(chain.isValid());
    QCOMPARE(chain.logID(), m_clip->captureData().captureID());
    QCOMPARE(chain.startTimecode(), clipTime(0));
    QCOMPARE(chain.endTimecode(), clipTime(2 * 250 - 1));
    QCOMPARE(chain.entryCount(), 2);

    MessageLog log;
    Sequence logging(QList<int>{ 7 }, Sequence::SEQUENCE_LOGGING);
    logging.setTimecodeStart(Media::Timecode(11, 0, 0, 0, pal));
    QCOMPARE(logging.startTimecode(), Media::Timecode(11, 0, 0, 0, pal));
    QCOMPARE(logging.frameRate(), pal);
    QVERIFY(logging.endTimecode().isNull());
    QCOMPARE(logging.logID(), 7);
    // Without an end, every time after the start lies in the timeline, but there
    // is no entry to play it.
    QVERIFY(!logging.findTimeInSequence(Media::Timecode(23, 0, 0, 0, pal), nullptr).isValid());

    Sequence ganged(QList<int>{ 7, 8 }, Sequence::SEQUENCE_LOGGING);
    QCOMPARE(ganged.logID(), -1);
    QVERIFY(log.contains(QtWarningMsg, "Sequence::logID - called on ganged log sequence"));
    QCOMPARE(ganged.logIDs(), QList<int>({ 7, 8 }));

    SequencePtr stored = databaseSequence(m_clip, { 10 });
    stored->setTimecodeStart(Media::Timecode(11, 0, 0, 0, pal));
    QVERIFY(log.contains(QtWarningMsg, "only allowed for sequences of type SEQUENCE_LOGGING"));
    QCOMPARE(stored->startTimecode(), seqTime(0));
    QCOMPARE(stored->logID(), -1);

    Sequence odd(Sequence::Type(9), 3);
    QVERIFY(log.contains(QtWarningMsg, "Unsupported sequence type"));
    QVERIFY(odd.isValid());
}

void TestSequence::nameComesFromTheFirstClip_data()
{
    QTest::addColumn<QString>("clipName");
    QTest::addColumn<QString>("expected");
    QTest::newRow("numbered") << "Interview-0003.mov" << "Interview";
    QTest::newRow("last dash") << "Day-2-Take-A.mov" << "Day-2-Take";
    QTest::newRow("no dash") << "Interview" << "Interview";
}

void TestSequence::nameComesFromTheFirstClip()
{
    QFETCH(QString, clipName);
    QFETCH(QString, expected);
    static int nextId = 100;
    ClipPtr clip = Clip::fromData(clipOf(++nextId, clipName, Util::FileType::mov()));
    SequencePtr sequence = databaseSequence(clip, { 10 });
    QCOMPARE(sequence->sequenceName(), expected);
    QSignalSpy renamed(sequence.data(), &Sequence::nameChanged);
    sequence->setName(QStringLiteral("Cut"), true);
    QCOMPARE(sequence->sequenceName(), QString("Cut"));
    QCOMPARE(renamed.count(), 1);
}

void TestSequence::editLockDecidesReadOnly()
{
    SequencePtr sequence = databaseSequence(m_clip, { 10 });
    QSignalSpy readOnly(sequence.data(), &Sequence::readOnlyChanged);
    const struct
    {
        QString owner;
        int state;
        bool readOnly;
    } steps[] = { { "ann", Sequence::LockedByMe, false },
                  { "bob", Sequence::LockedByOther, true },
                  { "", Sequence::Unlocked, true } };
    for (const auto &step : steps) {
        sequence->setLockedBy(step.owner);
        QCOMPARE(sequence->lockState(), step.state);
        QCOMPARE(sequence->isReadOnly(), step.readOnly);
        QCOMPARE(readOnly.takeLast().at(0).toBool(), step.readOnly);
    }
    sequence->setLockedBy(QString());
    QCOMPARE(readOnly.count(), 0);
}

// Spans are positions on the timeline of a database sequence (from 00:00:00:00),
// whichever entry changes and however many there are.
void TestSequence::entryEditsAnnounceTimelineSpans_data()
{
    QTest::addColumn<QList<int>>("lengths");
    QTest::addColumn<QString>("edit");
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("clipFrame");
    QTest::addColumn<QString>("announced");
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("last");
    QTest::addColumn<QString>("warning");
    const QString none;
    QTest::newRow("insert inside") << QList<int>{ 10, 10, 10 } << "insert" << 1 << 0 << "added" << 10 << 19 << none;
    QTest::newRow("append") << QList<int>{ 10 } << "insert" << -1 << 0 << "added" << -1 << -1 << none;
    QTest::newRow("single entry shortened") << QList<int>{ 10 } << "end" << 0 << 4 << "removed" << 5 << 9 << none;
    QTest::newRow("later entry lengthened") << QList<int>{ 10, 5 } << "end" << 1 << 17 << "added" << 15 << 17 << none;
    QTest::newRow("later entry's head trimmed") << QList<int>{ 10, 5 } << "start" << 1 << 12 << "removed" << 10 << 11
                                                << none;
    QTest::newRow("same start") << QList<int>{ 10, 5 } << "start" << 0 << 0 << "none" << 0 << 0 << none;
    QTest::newRow("end beyond the clip") << QList<int>{ 10 } << "end" << 0 << 300 << "none" << 0 << 0
                                         << "SequenceImpl::setEntryEnd: timecode is outside bounds of file:";
    QTest::newRow("end before the in time") << QList<int>{ 10, 5 } << "end" << 1 << 9 << "none" << 0 << 0
                                            << "SequenceImpl::setEntryEnd: timecode is before entry end:";
    QTest::newRow("start after the out time") << QList<int>{ 10 } << "start" << 0 << 9 << "none" << 0 << 0
                                              << "SequenceImpl::setEntryStart: timecode is before entry end:";
    QTest::newRow("same end") << QList<int>{ 10 } << "end" << 0 << 9 << "none" << 0 << 0 << none;
}

void TestSequence::entryEditsAnnounceTimelineSpans()
{
    QFETCH(QList<int>, lengths);
    QFETCH(QString, edit);
    QFETCH(int, index);
    QFETCH(int, clipFrame);
    QFETCH(QString, announced);
    QFETCH(int, first);
    QFETCH(int, last);
    QFETCH(QString, warning);
    SequencePtr sequence = databaseSequence(m_clip, lengths);
    QSignalSpy added(sequence.data(), &Sequence::timeAdded);
    QSignalSpy removed(sequence.data(), &Sequence::timeRemoved);
    QSignalSpy changed(sequence.data(), &Sequence::entryChanged);
    QSignalSpy entryAdded(sequence.data(), &Sequence::entryAdded);
    MessageLog log;
    if (edit == "insert") {
        sequence->addEntry(m_clip, clipTime(100), clipTime(109), index);
        QCOMPARE(entryAdded.count(), 1);
        QCOMPARE(entryAdded.at(0).at(1).toInt(), index);
    } else if (edit == "end") {
        sequence->setEntryEnd(sequence->entry(index), clipTime(clipFrame), true);
    } else {
        sequence->setEntryStart(sequence->entry(index), clipTime(clipFrame), true);
    }
    QSignalSpy *expected = announced == "added" ? &added : announced == "removed" ? &removed : nullptr;
    QCOMPARE(added.count(), expected == &added ? 1 : 0);
    QCOMPARE(removed.count(), expected == &removed ? 1 : 0);
    if (expected) {
        const auto span = expected->at(0).at(0).value<Media::TimecodePeriod>();
        if (first < 0)
            QVERIFY(!span.isValid());
        else
            QCOMPARE(span, seqFrames(first, last));
    }
    if (edit != "insert")
        QCOMPARE(changed.count(), expected ? 1 : 0);
    if (!warning.isEmpty())
        QVERIFY2(log.contains(QtWarningMsg, warning), qPrintable(log.warningText()));
    else
        QVERIFY2(!log.contains(QtWarningMsg, "SequenceImpl"), qPrintable(log.warningText()));
}

void TestSequence::clipChangesReachTheirEntries()
{
    ClipPtr other = Clip::fromData(clipOf(3, "other", Util::FileType::mov()));
    SequencePtr sequence = databaseSequence(m_clip, { 10, 10 });
    sequence->addEntry(other, clipTime(0), clipTime(9), -1);
    QSignalSpy changed(sequence.data(), &Sequence::entryChanged);
    // The clip plays two entries and was added twice: one announcement per entry.
    m_clip->notifyValueChanged(Kelm::StatusFlagsField);
    QCOMPARE(changed.count(), 2);
    QList<int> keys;
    for (const QList<QVariant> &signal : changed) {
        const SequenceEntry announced = signal.at(0).value<SequenceEntry>();
        QVERIFY(!announced.clip());
        QVERIFY(sequence->entryByKey(announced.key()).clip() == m_clip);
        keys << announced.key();
    }
    QCOMPARE(keys, QList<int>({ sequence->entry(0).key(), sequence->entry(1).key() }));

    // A growing clip moves the out time of the chain's entry with it.
    ClipPtr growing = Clip::fromData(clipOf(4, "growing", Util::FileType::mov()));
    Sequence chain(Kelm::ClipPtrList{ growing }, Sequence::SEQUENCE_CAPTURE_CHAIN);
    growing->setTimecodeEnd(clipTime(400));
    QCOMPARE(chain.entry(0).outTimecode(), clipTime(400));
    QCOMPARE(chain.endTimecode(), clipTime(400));
}

QTEST_GUILESS_MAIN(TestSequence)
#include "tst_sequence.moc"
