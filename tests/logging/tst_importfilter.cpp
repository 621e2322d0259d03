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
    const FrameRate noRate(100, 1, false);
    const FrameRate ms(1000, 1, false);
    const FrameRate r50(50, 1, false);
    QTest::addColumn<Timecode>("read");
    QTest::addColumn<quint16>("options");
    QTest::addColumn<Timecode>("stored");
    QTest::addColumn<int>("warnings");
    QTest::newRow("written without a rate") << Timecode(10, 0, 10, 12, noRate) << quint16(0x100)
                                            << Timecode(10, 0, 10, 12, r25) << 0;
    QTest::newRow("milliseconds") << Timecode(10, 0, 10, 40, ms) << quint16(0x100) << Timecode(10, 0, 10, 1, r25) << 0;
    QTest::newRow("another video rate") << Timecode(10, 0, 10, 30, r50) << quint16(0x100)
                                        << Timecode(10, 0, 10, 15, r25) << 0;
    QTest::newRow("the target's rate") << Timecode(10, 0, 10, 24, r25) << quint16(0x100)
                                       << Timecode(10, 0, 10, 24, r25) << 0;
    QTest::newRow("counted from the start") << Timecode(0, 0, 5, 12, noRate) << quint16(0)
                                            << Timecode(10, 0, 5, 12, r25) << 0;
    QTest::newRow("frame past the last of a second")
        << Timecode(10, 0, 10, 99, noRate) << quint16(0x100) << Timecode(10, 0, 10, 24, r25) << 1;
}

void TestImportFilter::timesOnTheTargetsRate()
{
    QFETCH(Timecode, read);
    QFETCH(quint16, options);
    QFETCH(Timecode, stored);
    QFETCH(int, warnings);
    const FrameRate r25(25, 1, false);
    const Media::TimecodePeriod capture(Timecode(10, 0, 0, 0, r25), Timecode(11, 0, 0, 0, r25));
    Kelm::LogEntryData entry(read, QStringLiteral("imported"), QColor(Qt::red));
    entry.setOutTime(read);
    TestSupport::MessageLog log;
    const QList<Kelm::LogEntryData> taken =
        Logging::filterImported({ entry }, options, capture, [](const Kelm::LogEntryData &) { return false; });
    QCOMPARE(taken.size(), 1);
    QCOMPARE(taken.first().inTime(), stored);
    QCOMPARE(taken.first().outTime(), stored);
    QCOMPARE(log.warnings().size(), 2 * warnings);
}

QTEST_GUILESS_MAIN(TestImportFilter)
#include "tst_importfilter.moc"
