// Calendar time intervals: text form with carrying, invalid forms, stream form.

#include "support/messagelog.h"
#include "util/timeinterval.h"

#include <QTest>

using TestSupport::MessageLog;

// Each row gives the text, the six parts expected after carrying, and the printed form. An empty
// printed form marks the interval as invalid.
class TestTimeInterval : public QObject
{
    Q_OBJECT

private slots:
    void fromString_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<TimeInterval>("interval");
        QTest::addColumn<QString>("printed");
        QTest::newRow("plain") << "00-00-01T02:30:00" << TimeInterval(0, 0, 1, 2, 30, 0) << "00-00-01T02:30:00";
        // 61 s leaves 1 s and carries a minute; 62 min leaves 2 and carries an hour; 26 h leaves 2
        // and carries a day, giving day 2.
        QTest::newRow("carried") << "00-00-01T25:61:61" << TimeInterval(0, 0, 2, 2, 2, 1) << "00-00-02T02:02:01";
        // -30 s becomes 30 s by borrowing a minute, which borrows an hour and then a day. Days end
        // at -1, so the interval is invalid.
        QTest::newRow("borrowed") << "00-00-00T00:00:-30" << TimeInterval(0, 0, -1, 23, 59, 30) << "";
        // Without exactly one T all six parts count as -1 and are then normalised: -1 s becomes
        // 59, minutes drop to -2 and become 58, hours drop to -2 and become 22, and days end at
        // -2.
        QTest::newRow("no T") << "1-2-3" << TimeInterval(-1, -1, -2, 22, 58, 59) << "";
        QTest::newRow("two Ts") << "1-2-3T4:5:6T" << TimeInterval(-1, -1, -2, 22, 58, 59) << "";
        // A part that is not a number becomes -1 on its own; the other parts are kept.
        QTest::newRow("word") << "00-xx-01T01:00:00" << TimeInterval(0, -1, 1, 1, 0, 0) << "";
        QTest::newRow("wide") << "10-11-12T13:14:15" << TimeInterval(10, 11, 12, 13, 14, 15) << "10-11-12T13:14:15";
        // Carries out of parts at the ends of the int range stay exact.
        QTest::newRow("minutes carried past int") << "00-00-00T00:2147483647:60" << TimeInterval(0, 0, 1491308, 2, 8, 0)
                                                  << "00-00-1491308T02:08:00";
        // Rounding goes towards minus infinity: the seconds leave 52 and borrow 35791395 minutes,
        // the minutes leave 37 and borrow 36387918 hours, and the hours leave 10 and borrow
        // 90994649 days.
        QTest::newRow("lowest parts borrowed") << "00-00-00T-2147483648:-2147483648:-2147483648"
                                               << TimeInterval(0, 0, -90994649, 10, 37, 52) << "";
    }
    void fromString()
    {
        QFETCH(QString, text);
        QFETCH(TimeInterval, interval);
        QFETCH(QString, printed);
        MessageLog log;
        const TimeInterval read = TimeInterval::fromString(text);
        QCOMPARE(read, interval);
        QCOMPARE(read.toString(), printed);
        QCOMPARE(read.isInvalid(), printed.isEmpty());
        // Malformed text is reported through isInvalid() alone, without a warning.
        QVERIFY(log.texts(QtWarningMsg).isEmpty());
    }

    // Days have nothing to carry into: an interval whose days would leave the int
    // range is refused as a whole.
    void daysOutOfRange()
    {
        MessageLog log;
        // The 24 hours carry one day onto the largest int, so the result falls back to a default
        // interval and one warning is logged.
        const TimeInterval read = TimeInterval::fromString("00-00-2147483647T24:00:00");
        QCOMPARE(read, TimeInterval());
        QCOMPARE(log.texts(QtWarningMsg).size(), 1);
        QVERIFY(log.texts(QtWarningMsg).first().startsWith("TimeInterval::normalise - interval out of range:"));
    }

    void defaultIsInvalid()
    {
        QVERIFY(TimeInterval().isInvalid());
        QCOMPARE(TimeInterval().toString(), QString());
    }
};

QTEST_GUILESS_MAIN(TestTimeInterval)
#include "tst_timeinterval.moc"
