/*
 * Checks how TimecodePeriod is built, searched, measured, combined, ordered and printed. Most
 * tests are tables: Qt Test runs the slot ending in _data first, then calls the slot of the same
 * name once per row, which fetches the columns by name. Times come from the short helpers at the
 * top, at 25 frames a second unless a rate is given. Expected warnings are read back through
 * MessageLog, which therefore has to exist before the call that logs them. Many rows use a period
 * whose end is earlier in the day than its start, which means that it runs across midnight.
 */
#include "media/timecodeperiod.h"
#include "support/messagelog.h"

#include <QTest>

using Media::FrameRate;
using Media::Timecode;
using Media::TimecodePeriod;
using TestSupport::MessageLog;

namespace {

// The two 30000/1001 rates differ in the drop-frame flag alone, so a row can provoke the flag
// mismatch without a mismatch of the numbers.
const FrameRate r25(25, 1, false);
const FrameRate df(30000, 1001, true);
const FrameRate ndf(30000, 1001, false);

Timecode t(int h, int m = 0, int s = 0, int f = 0, const FrameRate &rate = r25)
{
    return Timecode(h, m, s, f, rate);
}

TimecodePeriod p(const Timecode &a, const Timecode &b)
{
    return TimecodePeriod(a, b);
}

} // namespace

namespace QTest {
// QCOMPARE prints both values through this when they differ. Qt Test frees the result with
// delete[], hence the copy made by qstrdup().
template<>
char *toString(const TimecodePeriod &period)
{
    // The pointer from qPrintable() lives only until the end of this expression, so the copy must
    // be made inside it.
    return qstrdup(qPrintable(period.start().toString(3) + " - " + period.end().toString(3)));
}
} // namespace QTest

class TestTimecodePeriod : public QObject
{
    Q_OBJECT

private slots:
    void construction_data();
    void construction();
    void containsTime_data();
    void containsTime();
    void durations_data();
    void durations();
    void setOperations_data();
    void setOperations();
    void compare();
    void texts();
};

void TestTimecodePeriod::construction_data()
{
    QTest::addColumn<Timecode>("start");
    QTest::addColumn<Timecode>("end");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<bool>("null");
    QTest::addColumn<QString>("warning");
    QTest::newRow("default") << Timecode() << Timecode() << false << true << QString();
    QTest::newRow("same rate") << t(10) << t(11) << true << false << QString();
    // A single null end makes the whole period null and is warned about, whereas two null ends, as
    // in the default row, stay quiet.
    QTest::newRow("one null") << t(10) << Timecode() << false << true
                              << "TimecodePeriod::CTOR: invalid start or end times:";
    // A mismatch gives a period that is invalid but not null: both ends are real times that cannot
    // be measured together.
    QTest::newRow("rates differ") << t(10) << t(11, 0, 0, 0, ndf) << false << false
                                  << "TimecodePeriod::CTOR: framerate mismatch:";
    QTest::newRow("drop flag differs") << t(10, 0, 0, 0, df) << t(11, 0, 0, 0, ndf) << false << false
                                       << "TimecodePeriod::CTOR: drop frame flag mismatch:";
}

void TestTimecodePeriod::construction()
{
    QFETCH(Timecode, start);
    QFETCH(Timecode, end);
    QFETCH(bool, valid);
    QFETCH(bool, null);
    QFETCH(QString, warning);
    MessageLog log;
    const TimecodePeriod period(start, end);
    // The ends come back as they were given, even when the period is invalid.
    QCOMPARE(period.start(), start);
    QCOMPARE(period.end(), end);
    QCOMPARE(period.isValid(), valid);
    QCOMPARE(period.isNull(), null);
    if (warning.isEmpty()) {
        QVERIFY2(log.warnings().isEmpty(), qPrintable(log.warnings().join(QLatin1Char('\n'))));
    } else {
        // Exactly one warning may appear, and only its beginning is compared, so the values
        // printed after it are left open.
        QCOMPARE(log.warnings().size(), 1);
        QVERIFY2(log.warnings().first().startsWith(warning), qPrintable(log.warnings().join(QLatin1Char('\n'))));
    }
}

void TestTimecodePeriod::containsTime_data()
{
    QTest::addColumn<TimecodePeriod>("period");
    QTest::addColumn<Timecode>("time");
    QTest::addColumn<bool>("contained");
    // Two hours, from 23:00 to 01:00 of the next day. Both ends belong to the period, so the first
    // frame outside is 01:00:00:01.
    const TimecodePeriod night = p(t(23), t(1));
    QTest::newRow("night before midnight") << night << t(23, 30) << true;
    QTest::newRow("night after midnight") << night << t(0, 30) << true;
    QTest::newRow("night at end") << night << t(1) << true;
    QTest::newRow("night just after end") << night << t(1, 0, 0, 1) << false;
    QTest::newRow("night noon") << night << t(12) << false;
    const TimecodePeriod day = p(t(10), t(11));
    QTest::newRow("day start") << day << t(10) << true;
    QTest::newRow("day end") << day << t(11) << true;
    // At 25 frames a second, frame 24 is the last of its second, so this is the frame directly
    // before the start.
    QTest::newRow("day before") << day << t(9, 59, 59, 24) << false;
    QTest::newRow("day after") << day << t(11, 0, 0, 1) << false;
    // The rates are not compared: the frame counts are.
    QTest::newRow("other rate counts frames") << day << Timecode::fromFrames(t(10, 30).frames(), FrameRate(24, 1, false))
                                              << true;
    // Wrapped round by a day, minus one hour would be 23:00 and inside the night. The row demands
    // that it is not wrapped.
    QTest::newRow("negative time in night") << night << Timecode(-1, 0, 0, 0, r25) << false;
}

void TestTimecodePeriod::containsTime()
{
    QFETCH(TimecodePeriod, period);
    QFETCH(Timecode, time);
    QFETCH(bool, contained);
    QCOMPARE(period.contains(time), contained);
}

void TestTimecodePeriod::durations_data()
{
    QTest::addColumn<TimecodePeriod>("period");
    QTest::addColumn<qint64>("duration");
    // Two hours of 3600 seconds at 25 frames: 2 * 3600 * 25 = 180000.
    QTest::newRow("across midnight") << p(t(23), t(1)) << qint64(180000);
    // The duration is the distance from start to end, so a period of a single frame has duration 0
    // and frame count 1.
    QTest::newRow("one frame") << p(t(10), t(10)) << qint64(0);
    QTest::newRow("hour") << p(t(10), t(11)) << qint64(90000);
    // Drop-frame counting skips the labels 00 and 01 at this minute, so 00:01:00:02 directly
    // follows 00:00:59:29.
    QTest::newRow("drop-frame minute") << p(t(0, 0, 59, 29, df), t(0, 1, 0, 2, df)) << qint64(1);
    QTest::newRow("drop-frame across midnight") << p(t(23, 59, 59, 29, df), t(0, 0, 0, 0, df)) << qint64(1);
    // A day at 25 frames a second has 2160000 frames. From frame 1 round to frame 0 is one step
    // less, and the frame count is then the full day.
    QTest::newRow("whole day but one") << p(t(0, 0, 0, 1), t(0)) << qint64(2159999);
}

void TestTimecodePeriod::durations()
{
    QFETCH(TimecodePeriod, period);
    QFETCH(qint64, duration);
    QCOMPARE(period.duration(), duration);
    QCOMPARE(period.frameCount(), duration + 1);
    QCOMPARE(TimecodePeriod::framesBetween(period.start(), period.end()), duration);
}

void TestTimecodePeriod::setOperations_data()
{
    QTest::addColumn<TimecodePeriod>("a");
    QTest::addColumn<TimecodePeriod>("b");
    QTest::addColumn<bool>("overlaps");
    QTest::addColumn<TimecodePeriod>("intersection");
    QTest::addColumn<TimecodePeriod>("unionPeriod");
    const TimecodePeriod none;
    // The periods share no frame, so they neither overlap nor intersect, but 10:00:01:00 directly
    // follows 10:00:00:24 and the union closes up.
    QTest::newRow("adjacent") << p(t(10, 0, 0, 0), t(10, 0, 0, 24)) << p(t(10, 0, 1, 0), t(10, 0, 1, 24)) << false
                              << none << p(t(10), t(10, 0, 1, 24));
    QTest::newRow("adjacent reversed") << p(t(10, 0, 1, 0), t(10, 0, 1, 24)) << p(t(10), t(10, 0, 0, 24)) << false
                                       << none << p(t(10), t(10, 0, 1, 24));
    // A gap between the periods leaves the union null; it is not filled.
    QTest::newRow("an hour apart") << p(t(10), t(10, 30)) << p(t(11, 30), t(12)) << false << none << none;
    QTest::newRow("overlapping") << p(t(10), t(11)) << p(t(10, 30), t(12)) << true << p(t(10, 30), t(11))
                                 << p(t(10), t(12));
    QTest::newRow("overlapping reversed") << p(t(10, 30), t(12)) << p(t(10), t(11)) << true << p(t(10, 30), t(11))
                                          << p(t(10), t(12));
    QTest::newRow("inside") << p(t(10), t(12)) << p(t(10, 30), t(11)) << true << p(t(10, 30), t(11))
                            << p(t(10), t(12));
    QTest::newRow("around") << p(t(10, 30), t(11)) << p(t(10), t(12)) << true << p(t(10, 30), t(11))
                            << p(t(10), t(12));
    QTest::newRow("across midnight") << p(t(23), t(1)) << p(t(0, 30), t(2)) << true << p(t(0, 30), t(1))
                                     << p(t(23), t(2));
    QTest::newRow("before and after midnight") << p(t(22), t(23, 30)) << p(t(23), t(1)) << true
                                               << p(t(23), t(23, 30)) << p(t(22), t(1));
    // Adjacency does not reach over midnight: the frames follow one another, yet the union is
    // null, unlike in the first row.
    QTest::newRow("adjacent at midnight") << p(t(23), t(23, 59, 59, 24)) << p(t(0), t(1)) << false << none << none;
    QTest::newRow("rates differ") << p(t(10), t(11)) << p(t(10, 0, 0, 0, ndf), t(11, 0, 0, 0, ndf)) << false
                                  << none << none;
    QTest::newRow("invalid") << p(t(10), t(11)) << none << false << none << none;
}

void TestTimecodePeriod::setOperations()
{
    QFETCH(TimecodePeriod, a);
    QFETCH(TimecodePeriod, b);
    QFETCH(bool, overlaps);
    QFETCH(TimecodePeriod, intersection);
    QFETCH(TimecodePeriod, unionPeriod);
    // The calls go from a to b only, which is why the table holds reversed rows too.
    QCOMPARE(a.overlaps(b), overlaps);
    QCOMPARE(a.intersected(b), intersection);
    QCOMPARE(a.united(b), unionPeriod);
}

void TestTimecodePeriod::compare()
{
    const TimecodePeriod night = p(t(23), t(1));
    MessageLog log;
    // The order is that within the period, not that of the clock: 23:30 comes before 00:30. It is
    // strict, so equal times give false.
    QVERIFY(night.compare(t(23, 30), t(0, 30)));
    QVERIFY(!night.compare(t(0, 30), t(23, 30)));
    QVERIFY(!night.compare(t(0, 30), t(0, 30)));
    QVERIFY(log.warnings().isEmpty());

    QVERIFY(!night.compare(t(12), t(0, 30)));
    QCOMPARE(log.warnings().size(), 1);
    QCOMPARE(log.warnings().first(), QString("TimecodePeriod::compare: time is not in this period.  Can't compare "
                                             "Start: \"23:00:00:00\" End:: \"01:00:00:00\" a: \"12:00:00:00\""));
    // Without clearing, first() would still return the previous warning.
    log.clear();
    QVERIFY(!night.compare(t(0, 30), t(12)));
    QVERIFY(log.warnings().first().endsWith("b:: \"12:00:00:00\""));
    log.clear();
    QVERIFY(!night.compare(t(23, 30), t(0, 30, 0, 0, ndf)));
    QVERIFY(log.warnings().first().startsWith("TimecodePeriod::compare: framerate mismatch: FrameRate:"));
}

void TestTimecodePeriod::texts()
{
    QCOMPARE(p(t(23), t(1)).toString(), QString("23:00:00:00 - 01:00:00:00"));
    QCOMPARE(TimecodePeriod().toString(), QString("--:--:--:-- - --:--:--:--"));
    MessageLog log;
    qDebug() << p(t(23), t(1));
    QVERIFY(log.texts(QtDebugMsg).first().startsWith("TimecodPeriod [ Timecode [ \"23:00:00:00\""));
    // The lookup by name succeeds only if the type is registered under its fully qualified name.
    QVERIFY(QMetaType::type("Media::TimecodePeriod") != QMetaType::UnknownType);
}

QTEST_GUILESS_MAIN(TestTimecodePeriod)
#include "tst_timecodeperiod.moc"
