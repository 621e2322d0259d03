/*
 * Checks how a KELMPackageVersion is built from a Version and a dotted build string, ordered
 * against others and streamed. The parse and order tests are table-driven: each _data slot fills
 * the rows its partner fetches by column name. Parts that fail to parse are reported through the
 * log, so those tests hold a MessageLog while they construct versions. The expected texts rest on
 * toString(), which the stream test also uses to compare values.
 */
#include "session/packageversion.h"
#include "support/messagelog.h"

#include <QtTest>

class TestPackageVersion : public QObject
{
    Q_OBJECT

private slots:
    // Stays first, since Qt Test runs the slots in declaration order and later ones use the type
    // in a QVariant, which would register it by itself.
    void knownToVariantsFromTheStart();
    void parse_data();
    void parse();
    void order_data();
    void order();
    void streamRoundTripAndTruncation();
};

// Another process's data stream may carry a version before anything here has
// asked for the type: the name and its stream operators are known from the start.
void TestPackageVersion::knownToVariantsFromTheStart()
{
    // The lookup by name registers nothing, so it has to come before qMetaTypeId, which registers
    // the type on first use and would hide a missing registration.
    const int type = QMetaType::type("KELMPackageVersion");
    QVERIFY(type != QMetaType::UnknownType);
    QCOMPARE(type, qMetaTypeId<KELMPackageVersion>());
    const KELMPackageVersion version(Version(2023, 1), QStringLiteral("20230412.153012.abc1234"));
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    // Saving by type id succeeds only if stream operators are registered for the type as well as
    // its name.
    QVERIFY(QMetaType::save(out, type, &version));
}

void TestPackageVersion::parse_data()
{
    QTest::addColumn<QString>("build");
    QTest::addColumn<bool>("wellFormed");
    QTest::addColumn<QString>("text");    // all parts
    QTest::addColumn<QString>("message"); // a line of the log contains it; empty: none

    QTest::newRow("whole") << "20230412.153012.abc1234" << true << "2023.1.20230412.153012.abc1234" << "";
    QTest::newRow("empty parts skipped") << "20230412..153012.abc1234" << true << "2023.1.20230412.153012.abc1234"
                                         << "";
    QTest::newRow("ten-character hash") << "20230412.153012.abcdef1234" << true
                                        << "2023.1.20230412.153012.abcdef1234" << "";
    // With fewer than three parts none is taken: even the valid date is absent from the text, yet
    // the version still counts as well formed.
    QTest::newRow("two parts") << "20230412.153012" << true << "2023.1" << "Invalid kelm package version: \"2023.1\"";
    QTest::newRow("empty") << "" << true << "2023.1" << "Invalid kelm package version:";
    // Month 13, day 32: parsing stops at the date, so the valid time and hash after it are dropped
    // too.
    QTest::newRow("bad date") << "20231332.153012.abc1234" << true << "2023.1" << "could not parse date:";
    // Hour 25, minute 60: the date read before it stays, the hash after it is dropped.
    QTest::newRow("bad time") << "20230412.256012.abc1234" << true << "2023.1.20230412" << "could not parse time:";
    // Seven and ten characters pass above, six and eleven fail. A hash of the wrong length stays
    // in the text and is what makes isWellFormed() false.
    QTest::newRow("six-character hash") << "20230412.153012.abc123" << false << "2023.1.20230412.153012.abc123"
                                        << "could not parse git hash:";
    QTest::newRow("eleven-character hash") << "20230412.153012.abcdef12345" << false
                                           << "2023.1.20230412.153012.abcdef12345" << "could not parse git hash:";
}

void TestPackageVersion::parse()
{
    QFETCH(QString, build);
    QFETCH(bool, wellFormed);
    QFETCH(QString, text);
    QFETCH(QString, message);
    // Must exist before the version below, whose constructor writes the messages.
    TestSupport::MessageLog log;
    const KELMPackageVersion version(Version(2023, 1), build);
    QCOMPARE(version.isWellFormed(), wellFormed);
    QCOMPARE(version.toString(), text);
    if (message.isEmpty())
        QVERIFY2(log.texts().isEmpty(), qPrintable(log.texts().join('\n')));
    else
        QVERIFY2(log.contains(message), qPrintable(log.texts().join('\n')));
}

void TestPackageVersion::order_data()
{
    QTest::addColumn<QString>("lower");
    QTest::addColumn<QString>("higher");
    QTest::newRow("later the same day") << "2023.1:20230412.100000.abc1234" << "2023.1:20230412.100001.abc1234";
    QTest::newRow("next day") << "2023.1:20230412.235959.abc1234" << "2023.1:20230413.000000.abc1234";
    QTest::newRow("minor before date") << "2023.1:20240101.000000.abc1234" << "2023.2:20230101.000000.abc1234";
    // The text after the colon is empty, so split still yields two parts and parts.at(1) is valid
    // in order().
    QTest::newRow("no date sorts first") << "2023.1:" << "2023.1:20230101.000000.abc1234";
}

void TestPackageVersion::order()
{
    QFETCH(QString, lower);
    QFETCH(QString, higher);
    const auto make = [](const QString &text) {
        const QStringList parts = text.split(':');
        const QStringList numbers = parts.at(0).split('.');
        return KELMPackageVersion(Version(numbers.at(0).toInt(), numbers.at(1).toInt()), parts.at(1));
    };
    TestSupport::MessageLog log; // the build-less versions warn
    QVERIFY(make(lower) < make(higher));
    QVERIFY(make(higher) > make(lower));
    QVERIFY(!(make(higher) < make(lower)));
    // The revision does not take part.
    const KELMPackageVersion a(Version(2023, 1), QStringLiteral("20230412.100000.abc1234"));
    const KELMPackageVersion b(Version(2023, 1), QStringLiteral("20230412.100000.fff9999"));
    QVERIFY(!(a < b) && !(b < a));
}

void TestPackageVersion::streamRoundTripAndTruncation()
{
    const KELMPackageVersion version(Version(2023, 1), QStringLiteral("20230412.153012.abc1234"));
    QByteArray bytes;
    {
        QDataStream out(&bytes, QIODevice::WriteOnly);
        out << QVariant::fromValue(version);
    }
    QDataStream in(bytes);
    QVariant read;
    in >> read;
    QCOMPARE(read.value<KELMPackageVersion>().toString(), version.toString());

    // A stream cut short leaves the target as it was.
    QByteArray plain;
    {
        QDataStream out(&plain, QIODevice::WriteOnly);
        out << version;
    }
    // Tries every proper prefix, from no bytes to one byte short; the full length is left out
    // because it would read successfully.
    for (int length = 0; length < plain.size(); ++length) {
        QDataStream shortIn(plain.left(length));
        // Differs from the streamed version in every part, so a partial assignment would show in
        // the text.
        KELMPackageVersion target(Version(1, 2), QStringLiteral("20200101.000000.abcdefg"));
        shortIn >> target;
        QVERIFY(shortIn.status() != QDataStream::Ok);
        QCOMPARE(target.toString(), QStringLiteral("1.2.20200101.000000.abcdefg"));
    }
}

QTEST_GUILESS_MAIN(TestPackageVersion)
#include "tst_packageversion.moc"
