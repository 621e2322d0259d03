/*
 * Checks how Version parses, prints, compares and streams its four fields, and what BuildInfo
 * reports about the running build. A field that was not given is stored as -1, and much of what is
 * tested follows from that: printing, counting parts, comparing and the streamed bytes. The
 * parsing and comparison slots run once for each row of their _data tables. Log output is captured
 * by a MessageLog that has to exist before the Version under test is made.
 */
#include <QtTest>

#include "support/messagelog.h"
#include "util/buildinfo.h"
#include "util/version.h"

using TestSupport::MessageLog;

class TestVersion : public QObject
{
    Q_OBJECT

private slots:
    void fromString_data();
    void fromString();
    void compare_data();
    void compare();
    void matches();
    void negativeMajorWarnsButKeepsFields();
    void streamRoundTrip();
    void currentAndBuildInfo();
};

void TestVersion::fromString_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QVector<int>>("fields");
    QTest::addColumn<QString>("printed");
    QTest::addColumn<int>("parts");
    QTest::addColumn<QString>("message");

    QTest::newRow("two") << "2023.1" << QVector<int>{2023, 1, -1, -1} << "2023.1" << 2 << "";
    QTest::newRow("three") << "3.3.3" << QVector<int>{3, 3, 3, -1} << "3.3.3" << 3 << "";
    // Parts after the fourth are dropped without a message, and the version stays valid.
    QTest::newRow("five parts") << "1.2.3.4.5" << QVector<int>{1, 2, 3, 4} << "1.2.3.4" << 4 << "";
    // Empty pieces between dots are skipped, so the 2 becomes the minor version and not the
    // revision.
    QTest::newRow("double dot") << "1..2" << QVector<int>{1, 2, -1, -1} << "1.2" << 2 << "";
    // An empty text is invalid but logs nothing, unlike the single part in the next row. Major and
    // minor are printed even when unset, hence "-1.-1".
    QTest::newRow("empty") << "" << QVector<int>{-1, -1, -1, -1} << "-1.-1" << 0 << "";
    QTest::newRow("one part") << "5" << QVector<int>{-1, -1, -1, -1} << "-1.-1" << 0
                              << "Version::fromString; could not parse string:";
    QTest::newRow("bad minor") << "5.x" << QVector<int>{-1, -1, -1, -1} << "-1.-1" << 0
                               << "Version::fromString; could not parse minor:";
    QTest::newRow("bad major") << "a.1" << QVector<int>{-1, -1, -1, -1} << "-1.-1" << 0
                               << "Version::fromString; could not parse major:";
    // A failure in the last part discards the three already read, so a caller never gets half a
    // version.
    QTest::newRow("bad sub-revision") << "1.2.3.b" << QVector<int>{-1, -1, -1, -1} << "-1.-1" << 0
                                      << "Version::fromString; could not parse sub-revision:";
}

void TestVersion::fromString()
{
    QFETCH(QString, text);
    QFETCH(QVector<int>, fields);
    QFETCH(QString, printed);
    QFETCH(int, parts);
    QFETCH(QString, message);

    MessageLog capture;
    const Version version = Version::fromString(text);
    QCOMPARE((QVector<int>{version.majorVersion(), version.minorVersion(), version.revision(),
                           version.subRevision()}),
             fields);
    QCOMPARE(version.toString(), printed);
    QCOMPARE(version.numParts(), parts);
    QCOMPARE(version.isValid(), parts > 0);
    // An empty message column means that nothing at all may be logged, at any level.
    if (message.isEmpty())
        QVERIFY(capture.texts().isEmpty());
    else
        QVERIFY2(capture.contains(QtDebugMsg, message), qPrintable(capture.texts().join('|')));
}

void TestVersion::compare_data()
{
    QTest::addColumn<QString>("left");
    QTest::addColumn<QString>("right");
    QTest::addColumn<int>("order"); // -1 left is lower, 0 equal, 1 left is greater

    // Only the sub-revision treats absent as 0. An absent revision remains -1 and sorts below 0,
    // which is why 2023.1.0 is greater than 2023.1 two rows down.
    QTest::newRow("missing sub-revision is 0") << "3.3.3" << "3.3.3.0" << 0;
    QTest::newRow("missing revision is not 0") << "3.3.3" << "3.3" << 1;
    QTest::newRow("2023.1.0 differs from 2023.1") << "2023.1.0" << "2023.1" << 1;
    // Fields compare as numbers: 10 is above 9, though as text "3.10" would sort before "3.9".
    QTest::newRow("minor decides") << "3.10" << "3.9" << 1;
    QTest::newRow("major decides") << "2.99.99" << "3.0" << -1;
    QTest::newRow("sub-revision decides") << "1.2.3.4" << "1.2.3.5" << -1;
    QTest::newRow("equal") << "2023.1" << "2023.1" << 0;
}

void TestVersion::compare()
{
    QFETCH(QString, left);
    QFETCH(QString, right);
    QFETCH(int, order);
    const Version a = Version::fromString(left);
    const Version b = Version::fromString(right);
    QCOMPARE(a == b, order == 0);
    QCOMPARE(a != b, order != 0);
    QCOMPARE(a > b, order > 0);
    QCOMPARE(b > a, order < 0);
    QCOMPARE(a < b, order < 0);
}

void TestVersion::matches()
{
    const Version a(3, 2, 1);
    // Only the fields named in the mask count, so revisions 1 and 0 do not matter here but do with
    // AllFields below.
    QVERIFY(a.matches(Version(3, 2, 0), Version::Major | Version::Minor));
    QVERIFY(!a.matches(Version(3, 2, 0), Version::AllFields));
    QVERIFY(!Version(3, 2, 0).matches(Version(3, 2, 0, 0), Version::SubRevision)); // -1 vs 0 as stored
    QCOMPARE(Version(3, 2, 1, 7).toString(Version::Major | Version::Revision), QStringLiteral("3.1"));
    QCOMPARE(Version(3, -1).toString(Version::Major | Version::Minor), QStringLiteral("3.-1"));
}

void TestVersion::negativeMajorWarnsButKeepsFields()
{
    MessageLog capture;
    const Version version(-2, 4);
    // The constructor warns and does not reset: the version is invalid, yet minor 4 can still be
    // read.
    QVERIFY(capture.contains(QtWarningMsg, QStringLiteral("Invalid version:")));
    QVERIFY(!version.isValid());
    QCOMPARE(version.minorVersion(), 4);
}

void TestVersion::streamRoundTrip()
{
    QByteArray bytes;
    {
        QDataStream out(&bytes, QIODevice::WriteOnly);
        out << Version(3, 3, 3);
    }
    // The stream format is four big-endian 32-bit integers: 3, 3, 3 and -1 as ffffffff. Data
    // already stored depends on this layout, so the bytes themselves are compared and not just the
    // round trip.
    QCOMPARE(bytes.toHex(), QByteArray("000000030000000300000003ffffffff"));
    QDataStream in(bytes);
    Version back;
    in >> back;
    QCOMPARE(back.toString(), QStringLiteral("3.3.3"));
    // The absent field must come back as -1, not 0, or numParts() and toString() would change
    // after a reload.
    QCOMPARE(back.subRevision(), -1);

    const int type = Version::registerMetaType();
    QCOMPARE(QMetaType::typeName(type), "Version");
    const QVariant held = QVariant::fromValue(Version(1, 2));
    QCOMPARE(held.value<Version>(), Version(1, 2));
}

void TestVersion::currentAndBuildInfo()
{
    // Has to be raised together with the application's version, as does the literal in
    // applicationVersion() below.
    QCOMPARE(Version::current().toString(), QStringLiteral("2023.1"));
    // The build's own time and id (cmake/BuildInfo.cmake), not the constants of an old build.
    QVERIFY(BuildInfo::buildDateTime().isValid());
    QVERIFY(BuildInfo::buildDateTime() > QDateTime(QDate(2023, 10, 12), QTime(16, 45)));
    QCOMPARE(BuildInfo::applicationVersion(),
             QStringLiteral("2023.1 - ") + BuildInfo::buildDateTime().toString(Qt::TextDate));
    // The id is eight digits, six digits and seven lower-case hex digits, parted by dots. Digits
    // alone prove little: 99999999 matches the pattern, so the captured parts are also parsed as a
    // date and a time.
    const QRegularExpressionMatch id =
        QRegularExpression(QStringLiteral("^(\\d{8})\\.(\\d{6})\\.[0-9a-f]{7}$")).match(BuildInfo::buildId());
    QVERIFY2(id.hasMatch(), qPrintable(BuildInfo::buildId()));
    QVERIFY(QDate::fromString(id.captured(1), QStringLiteral("yyyyMMdd")).isValid());
    QVERIFY(QTime::fromString(id.captured(2), QStringLiteral("hhmmss")).isValid());
    QCOMPARE(BuildInfo::releaseDate(), QDate(2023, 3, 6));
    QVERIFY(!BuildInfo::buildKind().contains(QLatin1Char('_')));
}

QTEST_GUILESS_MAIN(TestVersion)
#include "tst_version.moc"
