/*
 * Checks how filterImported() turns the times of an imported entry into timecodes of the target's
 * rate. Each data row gives a target rate, the time as read, the options, the time expected and
 * the number of warnings for one time. The test function passes a single entry through the filter,
 * with the same in and out time, and compares both with the expected one.
 */
#include "logging/importfilter.h"

#include "media/timecodeperiod.h"
#include "support/messagelog.h"

#include <QtTest>

using Media::FrameRate;
using Media::Timecode;

// Imported times reach the target's time line: a list written without a rate
// names the frame as written, one written with milliseconds or at another
// video rate names the same moment on the target's frames.
class TestImportFilter : public QObject
{
    Q_OBJECT

private slots:
    void timesOnTheTargetsRate_data();
    void timesOnTheTargetsRate();
};

void TestImportFilter::timesOnTheTargetsRate_data()
{
    const FrameRate r25(25, 1, false);
    // Stands for a list without a rate; at 100 frames a second, any two-digit frame number can be
    // held as written.
    const FrameRate noRate(100, 1, false);
    const FrameRate ms(1000, 1, false);
    const FrameRate r50(50, 1, false);
    const FrameRate df2997(30000, 1001, true);
    const FrameRate df5994(60000, 1001, true);
    QTest::addColumn<FrameRate>("target");
    QTest::addColumn<Timecode>("read");
    QTest::addColumn<quint16>("options");
    QTest::addColumn<Timecode>("stored");
    QTest::addColumn<int>("warnings");
    QTest::newRow("written without a rate") << r25 << Timecode(10, 0, 10, 12, noRate) << quint16(0x100)
                                            << Timecode(10, 0, 10, 12, r25) << 0;
    // 40 ms at 25 frames a second is 0.04 × 25 = frame 1; in the next row, frame 30 of 50 is 0.6
    // s, frame 15.
    QTest::newRow("milliseconds") << r25 << Timecode(10, 0, 10, 40, ms) << quint16(0x100) << Timecode(10, 0, 10, 1, r25) << 0;
    QTest::newRow("another video rate") << r25 << Timecode(10, 0, 10, 30, r50) << quint16(0x100)
                                        << Timecode(10, 0, 10, 15, r25) << 0;
    QTest::newRow("the target's rate") << r25 << Timecode(10, 0, 10, 24, r25) << quint16(0x100)
                                       << Timecode(10, 0, 10, 24, r25) << 0;
    // With these options the time read is an offset: 5 s and 12 frames after the capture's start
    // at 10:00:00:00.
    QTest::newRow("counted from the start") << r25 << Timecode(0, 0, 5, 12, noRate) << quint16(0)
                                            << Timecode(10, 0, 5, 12, r25) << 0;
    // Frame 99 does not exist at 25, so the entry gets the second's last frame, 24, and a warning
    // is logged.
    QTest::newRow("frame past the last of a second")
        << r25 << Timecode(10, 0, 10, 99, noRate) << quint16(0x100) << Timecode(10, 0, 10, 24, r25) << 1;
    // A list written without drop-frame counting names labels a drop-frame
    // clip does not have (the first of most minutes): the entry takes the
    // label that follows them, the frame after the minute's last.
    QTest::newRow("29.97 drop-frame, written without a rate")
        << df2997 << Timecode(10, 1, 0, 0, noRate) << quint16(0x100) << Timecode(10, 1, 0, 2, df2997) << 0;
    QTest::newRow("29.97 drop-frame, the second skipped label")
        << df2997 << Timecode(10, 1, 0, 1, noRate) << quint16(0x100) << Timecode(10, 1, 0, 2, df2997) << 0;
    QTest::newRow("29.97 drop-frame, a tenth minute keeps its labels")
        << df2997 << Timecode(10, 10, 0, 0, noRate) << quint16(0x100) << Timecode(10, 10, 0, 0, df2997) << 0;
    // Frame 1 of 25 is 2.4 at 60 labels a second, so label 2; minute 1 skips labels 0 to 3, which
    // leads to 4. In the next row 4.8 gives 4, the fraction being dropped.
    QTest::newRow("59.94 drop-frame, written at 25")
        << df5994 << Timecode(10, 1, 0, 1, r25) << quint16(0x100) << Timecode(10, 1, 0, 4, df5994) << 0;
    QTest::newRow("59.94 drop-frame, the first label kept")
        << df5994 << Timecode(10, 1, 0, 2, r25) << quint16(0x100) << Timecode(10, 1, 0, 4, df5994) << 0;
}

void TestImportFilter::timesOnTheTargetsRate()
{
    QFETCH(FrameRate, target);
    QFETCH(Timecode, read);
    QFETCH(quint16, options);
    QFETCH(Timecode, stored);
    QFETCH(int, warnings);
    const Media::TimecodePeriod capture(Timecode(10, 0, 0, 0, target), Timecode(11, 0, 0, 0, target));
    Kelm::LogEntryData entry(read, QStringLiteral("imported"), QColor(Qt::red));
    entry.setOutTime(read);
    // Created before the filter runs, so that it catches the warnings logged meanwhile.
    TestSupport::MessageLog log;
    const QList<Kelm::LogEntryData> taken =
        Logging::filterImported({ entry }, options, capture, [](const Kelm::LogEntryData &) { return false; });
    QCOMPARE(taken.size(), 1);
    QVERIFY(taken.first().inTime().isValid());
    QCOMPARE(taken.first().inTime(), stored);
    QCOMPARE(taken.first().outTime(), stored);
    // The in time and the out time are converted separately, so a frame out of range warns twice.
    QCOMPARE(log.warnings().size(), 2 * warnings);
}

QTEST_GUILESS_MAIN(TestImportFilter)
#include "tst_importfilter.moc"
