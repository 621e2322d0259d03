/*
 * Checks how log entries and sequence records become markers for a drag, and how interchange
 * fields are collected. Both conversions fill two lists from the same input: interchange markers
 * with a frame number, and FCP markers that carry times and texts. The cases concentrate on order,
 * the ends of the range, midnight and captures longer than half a day.
 */
#include "nle/dragdata.h"
#include "support/daylongcaptures.h"

#include <QtTest>

using Media::FrameRate;
using Media::Timecode;

class tst_DragData : public QObject
{
    Q_OBJECT

private slots:
    void markersFromEntries();
    void sequenceMarkersOverMidnight();
    void dayLongCaptures_data();
    void dayLongCaptures();
    void fields();
};

// Builds an entry that starts the given number of frames after 10:00:00:00 and ends five frames
// later. At 25 frames a second the base is frame 900000, so entryAt(30, "a") starts at frame
// 900030, which is 10:00:01:05.
static Kelm::LogEntryData entryAt(int frame, const QString &comment)
{
    const FrameRate r25(25, 1, false);
    const Timecode in = Timecode::fromFrames(Timecode(10, 0, 0, 0, r25).frames() + frame, r25);
    return Kelm::LogEntryData(QImage(), comment + " name", in, in + 5, comment, 3);
}

void tst_DragData::markersFromEntries()
{
    const FrameRate r25(25, 1, false);
    const Media::TimecodePeriod period(Timecode(10, 0, 0, 0, r25), Timecode(10, 0, 1, 15, r25));
    // Frame 40 is the period's last frame; 41 is past it.
    const QList<Kelm::LogEntryData> entries{entryAt(30, "a"), entryAt(10, "b"), entryAt(20, "c"),
                                            entryAt(20, "d"), entryAt(40, "end"), entryAt(41, "past")};
    QList<Kelm::InterchangeMarker> markers;
    QList<NLE::FCP::FCPMarkerData> fcp;
    // The third argument is where the period's start lands: four seconds at 25 frames a second are
    // 100 frames, so the entry at offset 30 becomes frame 130.
    markersFromLogEntries(entries, period, Timecode(0, 0, 4, 0, r25), markers, fcp);
    QStringList order;
    QList<qint32> frames;
    for (const Kelm::InterchangeMarker &m : markers) {
        order << m.text;
        frames << m.frame;
    }
    // Interchange markers are sorted by frame; "c" and "d" share a frame and keep their input
    // order.
    QCOMPARE(order, QStringList({"b", "c", "d", "a", "end"}));
    QCOMPARE(frames, QList<qint32>({110, 120, 120, 130, 140}));
    QStringList fcpOrder;
    for (const NLE::FCP::FCPMarkerData &m : fcp)
        fcpOrder << m.comment;
    // The FCP list keeps the order of the entries instead, and also drops the one past the period.
    QCOMPARE(fcpOrder, QStringList({"a", "b", "c", "d", "end"}));
    QCOMPARE(fcp.first().name, QString("a name"));
    QCOMPARE(fcp.first().out, entries.first().outTime());

    QList<Kelm::InterchangeMarker> none;
    QList<NLE::FCP::FCPMarkerData> noFcp;
    // Zero as the first argument yields no markers of either kind.
    clipMarkersForDrag(0, period, Timecode(), none, noFcp);
    QVERIFY(none.isEmpty() && noFcp.isEmpty());
}

// A sequence of a 59.94 drop-frame camera clip recorded over midnight: its
// markers are offsets from its start on either side of midnight.
void tst_DragData::sequenceMarkersOverMidnight()
{
    const FrameRate df5994(60000, 1001, true);
    QList<Kelm::SequenceMarkerData> records;
    // The later time comes first, so the result also shows that the markers are sorted by offset
    // and not by clock time.
    for (const Timecode &time : {Timecode(0, 0, 0, 10, df5994), Timecode(23, 59, 59, 58, df5994)}) {
        Kelm::SequenceMarkerData record;
        record.setInTime(time);
        records << record;
    }
    QList<Kelm::InterchangeMarker> markers;
    QList<NLE::FCP::FCPMarkerData> fcp;
    sequenceMarkersFromRecords(records, Timecode(23, 59, 59, 50, df5994), 30, markers, fcp);
    QCOMPARE(markers.size(), 2);
    // From frame 50 to 58 is 8. To 00:00:00:10 it is 10 frames up to midnight plus 10 after it, so
    // 20, which lies inside the length of 30.
    QCOMPARE(markers.at(0).frame, 8);
    QCOMPARE(markers.at(1).frame, 20);
}

// The shared helper supplies the rows; the test fetches their Timecode column "start".
void tst_DragData::dayLongCaptures_data()
{
    TestSupport::addDayLongCaptureStarts();
}

// A live capture of 13 hours: its log entries and its sequence's markers past
// half a day are offsets after its start, not before it.
void tst_DragData::dayLongCaptures()
{
    QFETCH(Timecode, start);
    const FrameRate rate = start.frameRate();
    const Timecode last = start.addSeconds(13 * 3600) - 1;
    const Media::TimecodePeriod period(start, last);
    const qint64 length = period.frameCount();
    // Deliberately unsorted, with one offset past twelve hours. At 25 frames a second 12:30:00:00
    // is 1125000 frames; taken as the shorter way round a day of 2160000 it would come out as
    // -1035000.
    const QList<qint64> offsets{length - 1, 0, Timecode(0, 30, 0, 0, rate).frames(),
                                Timecode(12, 30, 0, 0, rate).frames()};
    QList<Kelm::LogEntryData> entries;
    QList<Kelm::SequenceMarkerData> records;
    for (const qint64 offset : offsets) {
        const Timecode time = Timecode::fromFrames(start.frames() + offset, rate);
        entries << Kelm::LogEntryData(QImage(), "name", time, time, "entry", 3);
        Kelm::SequenceMarkerData record;
        record.setInTime(time);
        records << record;
    }
    const QList<qint32> expected{0, qint32(offsets.at(2)), qint32(offsets.at(3)), qint32(length - 1)};

    QList<Kelm::InterchangeMarker> markers;
    QList<NLE::FCP::FCPMarkerData> fcp;
    // A default Timecode adds nothing, so the marker frames are the bare offsets.
    markersFromLogEntries(entries, period, Timecode(), markers, fcp);
    QList<qint32> frames;
    for (const Kelm::InterchangeMarker &m : markers)
        frames << m.frame;
    QCOMPARE(frames, expected);

    markers.clear();
    fcp.clear();
    sequenceMarkersFromRecords(records, start, length, markers, fcp);
    frames.clear();
    for (const Kelm::InterchangeMarker &m : markers)
        frames << m.frame;
    QCOMPARE(frames, expected);
}

// The first non-empty value of a name wins: "13" does not replace "12", and the empty "Take" adds
// nothing, which leaves room for "2".
void tst_DragData::fields()
{
    QList<Kelm::InterchangeField> list;
    addInterchangeField("Scene", list, "12");
    addInterchangeField("Scene", list, "13");
    addInterchangeField("Take", list, "");
    addInterchangeField("Take", list, "2");
    QCOMPARE(list.size(), 2);
    QCOMPARE(list.at(0).value, QString("12"));
    QCOMPARE(list.at(1).name, QString("Take"));
}

QTEST_MAIN(tst_DragData)
#include "tst_dragdata.moc"
