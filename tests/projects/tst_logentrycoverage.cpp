// Which clips of its capture a log entry of the project tree stands for: the
// capture's clips are laid end to end in chunk order and the entry's range is
// cut into the parts that fall on each.

#include "data/essencedata.h"
#include "projects/projectdroppayload.h"
#include "projects/projectlevel.h"
#include "projects/projecttreeitems_p.h"

#include <QtTest>

using ProjectTree::LogEntryCoverage;

namespace {

const Media::FrameRate kRate(25, 1, false);

Media::Timecode tc(int minutes, int seconds, int frames = 0)
{
    return Media::Timecode(10, minutes, seconds, frames, kRate);
}

//! A chunk of a capture: its id, its chunk index and its own timecodes.
Kelm::ClipData chunk(int id, int index, const Media::Timecode &start, const Media::Timecode &end)
{
    Kelm::ClipData clip;
    clip.setClipID(id);
    clip.capture().setChunkGroupIndex(index);
    Kelm::VideoEssenceData video;
    video.setTimecodeStart(start);
    video.setTimecodeEnd(end);
    clip.setVideo({ video });
    return clip;
}

} // namespace

class TestLogEntryCoverage : public QObject
{
    Q_OBJECT

private slots:
    void cutsTheRangeAlongTheChunks_data();
    void cutsTheRangeAlongTheChunks();
    void aLogEntryRowStandsForItsFirstCoveredClip_data();
    void aLogEntryRowStandsForItsFirstCoveredClip();
};

using Parts = QList<QPair<int, Media::TimecodePeriod>>;
using Clips = QList<Kelm::ClipData>;
Q_DECLARE_METATYPE(Parts)
Q_DECLARE_METATYPE(Clips)

void TestLogEntryCoverage::cutsTheRangeAlongTheChunks_data()
{
    QTest::addColumn<Clips>("clips");
    QTest::addColumn<Media::Timecode>("in");
    QTest::addColumn<Media::Timecode>("out");
    QTest::addColumn<Parts>("expected");

    // Two one-minute chunks; the second one's own timecodes start again, but it
    // follows the first on the capture's timeline.
    const Clips two{ chunk(71, 1, tc(1, 0), tc(1, 59, 24)), chunk(70, 0, tc(0, 0), tc(0, 59, 24)) };
    QTest::newRow("inside the first chunk")
        << two << tc(0, 10) << tc(0, 20) << Parts{ { 70, Media::TimecodePeriod(tc(0, 10), tc(0, 20)) } };
    QTest::newRow("across both chunks")
        << two << tc(0, 50) << tc(1, 10)
        << Parts{ { 70, Media::TimecodePeriod(tc(0, 50), tc(0, 59, 24)) },
                  { 71, Media::TimecodePeriod(tc(1, 0), tc(1, 10)) } };
    QTest::newRow("past every chunk") << two << tc(5, 0) << tc(5, 10) << Parts{};
    QTest::newRow("no capture clips") << Clips() << tc(0, 10) << tc(0, 20) << Parts{};
    QTest::newRow("no out point") << two << tc(0, 10) << Media::Timecode() << Parts{};

    // A chunk whose own timecodes restart at 00:00 is laid after the one before.
    const Clips restarting{ chunk(80, 0, tc(0, 0), tc(0, 9, 24)),
                                            chunk(81, 1, Media::Timecode(0, 0, 0, 0, kRate),
                                                  Media::Timecode(0, 0, 9, 24, kRate)) };
    QTest::newRow("second chunk's own timecodes restart")
        << restarting << tc(0, 5) << tc(0, 15)
        << Parts{ { 80, Media::TimecodePeriod(tc(0, 5), tc(0, 9, 24)) },
                  { 81, Media::TimecodePeriod(tc(0, 10), tc(0, 15)) } };

    // Of two clips with one chunk index, the one read last stands.
    const Clips twice{ chunk(90, 0, tc(0, 0), tc(0, 59, 24)), chunk(91, 0, tc(0, 0), tc(0, 59, 24)) };
    QTest::newRow("one chunk index twice")
        << twice << tc(0, 10) << tc(0, 20) << Parts{ { 91, Media::TimecodePeriod(tc(0, 10), tc(0, 20)) } };
}

void TestLogEntryCoverage::cutsTheRangeAlongTheChunks()
{
    QFETCH(Clips, clips);
    QFETCH(Media::Timecode, in);
    QFETCH(Media::Timecode, out);
    QFETCH(Parts, expected);

    Kelm::LogEntryData entry;
    entry.setName(QStringLiteral("goal"));
    entry.setInTime(in);
    entry.setOutTime(out);
    Parts parts;
    for (const LogEntryCoverage &part : ProjectTree::logEntryCoverage(entry, clips))
        parts.append({ part.clip.clipID(), part.period });
    QCOMPARE(parts, expected);
}

void TestLogEntryCoverage::aLogEntryRowStandsForItsFirstCoveredClip_data()
{
    QTest::addColumn<int>("captureId");
    QTest::addColumn<int>("clipId");
    QTest::addColumn<Media::TimecodePeriod>("range");

    QTest::newRow("capture read") << 9 << 70 << Media::TimecodePeriod(tc(0, 50), tc(0, 59, 24));
    QTest::newRow("no capture") << -1 << -1 << Media::TimecodePeriod(tc(0, 50), tc(1, 10));
}

// What a log entry row hands on when it is dragged or opened: the clip its range
// starts on, not the project entry's own (log entry rows carry none).
void TestLogEntryCoverage::aLogEntryRowStandsForItsFirstCoveredClip()
{
    QFETCH(int, captureId);
    QFETCH(int, clipId);
    QFETCH(Media::TimecodePeriod, range);

    Kelm::ProjectEntryData entry;
    entry.setLogEntryID(500);
    ProjectTree::EntryRecords records;
    records.logEntry.setName(QStringLiteral("goal"));
    records.logEntry.setInTime(tc(0, 50));
    records.logEntry.setOutTime(tc(1, 10));
    records.logEntry.setCaptureID(captureId);
    if (captureId != -1)
        records.captureClips = { chunk(71, 1, tc(1, 0), tc(1, 59, 24)), chunk(70, 0, tc(0, 0), tc(0, 59, 24)) };

    ProjectTree::LogEntryItem item(entry, records, nullptr);
    DroppedRange dragged;
    QVERIFY(item.dragRange(&dragged));
    QCOMPARE(dragged.clipId, clipId);
    QCOMPARE(Media::TimecodePeriod(dragged.in, dragged.out), range);
    QCOMPARE(dragged.logEntryId, 500);
    const AssetEntry opened = item.assetEntry();
    QCOMPARE(Media::TimecodePeriod(opened.startTimecode(), opened.endTimecode()), range);
    QCOMPARE(opened.logEntryId(), 500);
}

QTEST_MAIN(TestLogEntryCoverage)
#include "tst_logentrycoverage.moc"
