/*
 * Checks how imported times are brought onto a clip and filtered there. Text becomes a Timecode in
 * timecodeFromString, timeOnTargetRate puts it on the clip's rate, and filterMarkers and
 * filterLogEntries then sort out duplicates and times outside the clip's bounds. Conversions from
 * milliseconds are compared with libavutil, which computes frame and label independently. Warnings
 * and debug output count as results too, so several tests hold a MessageLog while they call the
 * import code.
 */
#include "assetio/importfilters.h"
#include "assetio/logentryimport.h"
#include "assetio/timecodetext.h"
#include "support/messagelog.h"

#include <QtTest>

extern "C" {
#include <libavutil/mathematics.h>
#include <libavutil/timecode.h>
}

using Kelm::LogEntryData;
using Kelm::OldCaptureMarker;
using Media::FrameRate;
using Media::Timecode;
using Media::TimecodePeriod;
using TestSupport::MessageLog;

namespace {

const FrameRate r25(25, 1, false);
// Rate of imported times that carry none of their own. Their fields are expected to be taken over
// as they stand: frame 10 at this rate becomes frame 10 at r25, not the frame that lies a tenth of
// a second in.
const FrameRate placeholder(100, 1, false);

TimecodePeriod period(const Timecode &start, const Timecode &end) { return TimecodePeriod(start, end); }

// All markers get the same text and an invalid colour, so the time is what tells them apart in the
// filter.
QList<OldCaptureMarker> markersAt(const QList<Timecode> &times)
{
    QList<OldCaptureMarker> markers;
    for (const Timecode &time : times)
        markers.append(OldCaptureMarker(time, "m", QColor()));
    return markers;
}

QList<Timecode> timesOf(const QList<OldCaptureMarker> &markers)
{
    QList<Timecode> times;
    for (const OldCaptureMarker &marker : markers)
        times.append(marker.time());
    return times;
}

// Labels a real frame number with libavutil, counting from frame 0. With drop set, the rate is
// 30000/1001 whatever fps says, and libavutil itself skips the dropped labels while formatting.
QString avLabel(int fps, bool drop, qint64 frames)
{
    AVTimecode tc;
    av_timecode_init(&tc, AVRational{drop ? 30000 : fps, drop ? 1001 : 1}, drop ? AV_TIMECODE_FLAG_DROPFRAME : 0, 0,
                     nullptr);
    char buffer[AV_TIMECODE_STR_SIZE];
    return QString::fromLatin1(av_timecode_make_string(&tc, buffer, int(frames)));
}

} // namespace

class TestImportFilters : public QObject
{
    Q_OBJECT

private slots:
    void markers_data();
    void markers();
    void logEntryDuplicatesNeedBothTimes();
    void relativeLogEntries();
    void placeholderKeepsFields();
    void framesStayInsideTheTarget_data();
    void framesStayInsideTheTarget();
    void millisecondsAgainstLibavutil_data();
    void millisecondsAgainstLibavutil();
    void otherVideoRateNamesTheSameMoment();
    void invalidBounds();
};

void TestImportFilters::markers_data()
{
    QTest::addColumn<QList<Timecode>>("imported");
    QTest::addColumn<QList<Timecode>>("existing");
    QTest::addColumn<bool>("replace");
    QTest::addColumn<bool>("absolute");
    QTest::addColumn<TimecodePeriod>("bounds");
    QTest::addColumn<QList<Timecode>>("expected");
    const TimecodePeriod tenToEleven = period(Timecode(10, 0, 0, 0, r25), Timecode(11, 0, 0, 0, r25));
    // On the placeholder rate, while the existing marker is on r25: a match is found only if times
    // are compared after the move to the clip's rate.
    const Timecode t5 = Timecode(10, 0, 5, 0, placeholder);
    QTest::newRow("duplicate dropped") << QList<Timecode>{t5} << QList<Timecode>{Timecode(10, 0, 5, 0, r25)} << false
                                       << true << tenToEleven << QList<Timecode>{};
    // With replace set, the imported marker survives the match and comes back on the clip's rate.
    QTest::newRow("duplicate replaced") << QList<Timecode>{t5} << QList<Timecode>{Timecode(10, 0, 5, 0, r25)} << true
                                        << true << tenToEleven << QList<Timecode>{Timecode(10, 0, 5, 0, r25)};
    // A relative time is an offset from the start of the bounds: 00:00:05 plus 10:00:00 gives
    // 10:00:05.
    QTest::newRow("relative") << QList<Timecode>{Timecode(0, 0, 5, 0, placeholder)} << QList<Timecode>{} << false
                              << false << tenToEleven << QList<Timecode>{Timecode(10, 0, 5, 0, r25)};
    // Both ends of the bounds belong to the clip; a single frame past the end, 11:00:00:01, is
    // left out.
    QTest::newRow("edges") << QList<Timecode>{Timecode(10, 0, 0, 0, placeholder), Timecode(11, 0, 0, 0, placeholder),
                                              Timecode(11, 0, 0, 1, placeholder)}
                           << QList<Timecode>{} << false << true << tenToEleven
                           << QList<Timecode>{Timecode(10, 0, 0, 0, r25), Timecode(11, 0, 0, 0, r25)};
    // Bounds that end at a smaller time than they start cross midnight. 23:30 and 00:30 lie
    // inside, 12:00 does not, and the result keeps the order of the import instead of sorting by
    // clock time.
    QTest::newRow("midnight") << QList<Timecode>{Timecode(23, 30, 0, 0, placeholder), Timecode(0, 30, 0, 0, placeholder),
                                                 Timecode(12, 0, 0, 0, placeholder)}
                              << QList<Timecode>{} << false << true
                              << period(Timecode(23, 0, 0, 0, r25), Timecode(1, 0, 0, 0, r25))
                              << QList<Timecode>{Timecode(23, 30, 0, 0, r25), Timecode(0, 30, 0, 0, r25)};
    // The existing marker does not turn up in the result: the filter hands back imported markers
    // only.
    QTest::newRow("empty") << QList<Timecode>{} << QList<Timecode>{t5} << false << true << tenToEleven
                           << QList<Timecode>{};
}

void TestImportFilters::markers()
{
    QFETCH(QList<Timecode>, imported);
    QFETCH(QList<Timecode>, existing);
    QFETCH(bool, replace);
    QFETCH(bool, absolute);
    QFETCH(TimecodePeriod, bounds);
    QFETCH(QList<Timecode>, expected);
    MessageLog log;
    // The options are filled by position, replace first and absolute second. Both are bool, so
    // swapping them would compile and quietly test something else.
    const QList<OldCaptureMarker> result =
        AssetIO::filterMarkers(markersAt(imported), markersAt(existing), {replace, absolute}, bounds);
    QCOMPARE(timesOf(result), expected);
    // Moving a marker to another rate must not leave it flagged as modified.
    for (const OldCaptureMarker &marker : result)
        QVERIFY(!marker.isModified());
}

void TestImportFilters::logEntryDuplicatesNeedBothTimes()
{
    const TimecodePeriod bounds = period(Timecode(10, 0, 0, 0, r25), Timecode(11, 0, 0, 0, r25));
    const QList<LogEntryData> existing{
        LogEntryData(QImage(), "", Timecode(10, 0, 5, 0, r25), Timecode(10, 0, 6, 0, r25), "", 3)};
    // The first entry equals the existing one in both times and is dropped. The second shares only
    // the in time and stays. The third has no out time, which must neither exclude it nor be
    // filled in.
    const QList<LogEntryData> imported{
        LogEntryData(QImage(), "same", Timecode(10, 0, 5, 0, placeholder), Timecode(10, 0, 6, 0, placeholder), "", 3),
        LogEntryData(QImage(), "other out", Timecode(10, 0, 5, 0, placeholder), Timecode(10, 0, 7, 0, placeholder), "", 3),
        LogEntryData(QImage(), "no out", Timecode(10, 0, 8, 0, placeholder), Timecode(), "", 3)};
    MessageLog log;
    // Default options mean absolute times and no replacing. Read as offsets, these entries would
    // land past 20:00:00 and fall out of the bounds.
    const QList<LogEntryData> result = AssetIO::filterLogEntries(imported, existing, {}, bounds);
    // QCOMPARE leaves the test on a mismatch, so at(0) and at(1) are reached only with two entries
    // present.
    QCOMPARE(result.size(), 2);
    QCOMPARE(result.at(0).name(), QString("other out"));
    QVERIFY(result.at(1).outTime().isNull());
    QVERIFY(log.contains(QtDebugMsg, "as it is matched an existing entry time"));
}

// Both ends of an entry are shifted by the start of the bounds, and frames survive the shift:
// 00:00:06:10 becomes 10:00:06:10.
void TestImportFilters::relativeLogEntries()
{
    const TimecodePeriod bounds = period(Timecode(10, 0, 0, 0, r25), Timecode(11, 0, 0, 0, r25));
    const QList<LogEntryData> imported{
        LogEntryData(QImage(), "", Timecode(0, 0, 5, 0, placeholder), Timecode(0, 0, 6, 10, placeholder), "", 3)};
    const QList<LogEntryData> result = AssetIO::filterLogEntries(imported, {}, {false, false}, bounds);
    QCOMPARE(result.size(), 1);
    QCOMPARE(result.at(0).inTime(), Timecode(10, 0, 5, 0, r25));
    QCOMPARE(result.at(0).outTime(), Timecode(10, 0, 6, 10, r25));
}

void TestImportFilters::placeholderKeepsFields()
{
    // A time read without a rate names frames of the clip: its fields stay.
    const FrameRate df(30000, 1001, true);
    // The semicolon does not tie the time to drop-frame: the same value lands on frame 12 of the
    // 25 rate as well.
    const Timecode read = AssetIO::timecodeFromString("10:00:00;12");
    QCOMPARE(AssetIO::timeOnTargetRate(read, df), Timecode(10, 0, 0, 12, df));
    QCOMPARE(AssetIO::timeOnTargetRate(read, r25), Timecode(10, 0, 0, 12, r25));
}

void TestImportFilters::framesStayInsideTheTarget_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<Timecode>("onTarget");
    QTest::addColumn<QString>("warning");
    // A label its own rate cannot show says no time (read as the null time)...
    QTest::newRow("frame equal to its rate") << "10:00:00:25:25/1" << Timecode() << "no time at its rate";
    QTest::newRow("frame past its rate") << "10:00:00:30:25/1" << Timecode() << "no time at its rate";
    // Leniency covers frames only: a minute of 75 gives the null time even when no rate is
    // written.
    QTest::newRow("minute past the hour") << "10:75:00:00" << Timecode() << "no time at its rate";
    QTest::newRow("second past the minute") << "10:00:61:00:25/1" << Timecode() << "no time at its rate";
    // ...while a frame written without a rate, past the clip's, takes the
    // second's last frame: the entry stays where it was meant.
    QTest::newRow("no rate, frame past the target") << "10:00:00:30" << Timecode(10, 0, 0, 24, r25)
                                                    << "lies past the last frame";
    QTest::newRow("no rate, last frame") << "10:00:00:24" << Timecode(10, 0, 0, 24, r25) << QString();
    QTest::newRow("last frame at its rate") << "10:00:00:24:25/1" << Timecode(10, 0, 0, 24, r25) << QString();
    // Here the moment counts, not the number: 29 * 1001 / 30000 is about 0.968 s, which lies in
    // frame 24 at 25 per second, so no warning is due.
    QTest::newRow("last frame at another rate")
        << "10:00:00:29:30000/1001" << Timecode(10, 0, 0, 24, r25) << QString();
}

void TestImportFilters::framesStayInsideTheTarget()
{
    QFETCH(QString, text);
    QFETCH(Timecode, onTarget);
    QFETCH(QString, warning);
    // Must exist before the text is read, as the warning can come from the reading or from the
    // conversion.
    MessageLog log;
    const Timecode read = AssetIO::timecodeFromString(text);
    // A null expectation is checked on the reading step itself; timeOnTargetRate is not called for
    // those rows.
    if (onTarget.isNull())
        QVERIFY2(read.isNull(), qPrintable(read.toString(Timecode::FormatWithRate)));
    else
        QCOMPARE(AssetIO::timeOnTargetRate(read, r25), onTarget);
    if (warning.isEmpty())
        QVERIFY2(log.texts(QtWarningMsg).isEmpty(), qPrintable(log.texts().join('\n')));
    else
        QVERIFY2(log.contains(QtWarningMsg, warning), qPrintable(log.texts().join('\n')));
}

void TestImportFilters::millisecondsAgainstLibavutil_data()
{
    QTest::addColumn<int>("fps");
    QTest::addColumn<bool>("drop");
    QTest::newRow("25") << 25 << false;
    QTest::newRow("24") << 24 << false;
    // Drop-frame labels count 30 frames to a second, so fps is 30 here although the rate is
    // 30000/1001.
    QTest::newRow("29.97 drop") << 30 << true;
    QTest::newRow("50") << 50 << false;
}

void TestImportFilters::millisecondsAgainstLibavutil()
{
    // A subtitle time in milliseconds must become the frame that holds that
    // moment, not a frame number of 40 at 25 frames per second. libavutil
    // gives the frame (av_rescale_rnd) and its label (av_timecode_make_string).
    QFETCH(int, fps);
    QFETCH(bool, drop);
    const FrameRate target = drop ? FrameRate(30000, 1001, true) : FrameRate(fps, 1, false);
    // 12307 seconds. Second 7 stays clear of the labels that drop-frame leaves out, which are
    // frames 0 and 1 at second 0 of a minute not divisible by ten.
    const int seconds = 3 * 3600 + 25 * 60 + 7;
    for (int ms = 0; ms < 1000; ++ms) {
        const QString text = QString::asprintf("03:25:07,%03d", ms);
        const Timecode onTarget = AssetIO::timeOnTargetRate(AssetIO::timecodeFromString(text), target);
        // Rounds down to the frame that holds the moment: at 25 per second, 39 ms is frame 0, 40
        // ms is frame 1 and 999 ms is frame 24.
        const qint64 frameInSecond = av_rescale_rnd(ms, fps, 1000, AV_ROUND_DOWN);
        // libavutil counts drop-frame labels from real frames: the label of
        // second s, frame f is frame number s*30+f less the dropped labels.
        qint64 frameNumber = qint64(seconds) * fps + frameInSecond;
        if (drop) {
            // Two labels are dropped each minute except every tenth. 205 minutes give 205 - 20 =
            // 185 such minutes, so 370 is taken off 12307 * 30 = 369210 and the second starts at
            // real frame 368840.
            const qint64 minutes = seconds / 60;
            frameNumber -= 2 * (minutes - minutes / 10);
        }
        // Drop-frame labels may use ';' before the frames, so both sides are brought to ':' and
        // only the numbers are compared.
        QCOMPARE(onTarget.toString(Media::Timecode::FormatColons).replace(';', ':'),
                 avLabel(fps, drop, frameNumber).replace(';', ':'));
        QVERIFY(onTarget.isValid());
    }
}

void TestImportFilters::otherVideoRateNamesTheSameMoment()
{
    const FrameRate r50(50, 1, false);
    const Timecode read = AssetIO::timecodeFromString("10:00:00:12:25/1");
    // Frame 12 at 25 per second starts at 0.48 s, which is frame 24 at 50.
    QCOMPARE(AssetIO::timeOnTargetRate(read, r50), Timecode(10, 0, 0, 24, r50));
    // Frame 49 of 50 would be 24.5 at 25 per second. It goes down to 24, as rounding up would give
    // frame 25, which that second does not have.
    QCOMPARE(AssetIO::timeOnTargetRate(Timecode(10, 0, 0, 49, r50), r25), Timecode(10, 0, 0, 24, r25));
    QCOMPARE(AssetIO::timeOnTargetRate(read, r25), read);
}

void TestImportFilters::invalidBounds()
{
    // Without a rate nothing is shifted, every time counts as zero frames and
    // only duplicates are dropped.
    const TimecodePeriod bounds;
    // The options ask for relative times, but default bounds offer no start to add, so hour 5
    // stays hour 5.
    const QList<OldCaptureMarker> result = AssetIO::filterMarkers(
        markersAt({Timecode(5, 0, 0, 0, placeholder), Timecode(6, 0, 0, 0, placeholder)}), {}, {false, false}, bounds);
    QCOMPARE(result.size(), 2);
    QCOMPARE(result.at(0).time().hours(), 5);
    // The result takes the null rate of the bounds and does not keep the placeholder.
    QVERIFY(result.at(0).time().frameRate().isNull());
}

QTEST_GUILESS_MAIN(TestImportFilters)
#include "tst_importfilters.moc"
