#include "support/messagelog.h"
#include "util/json.h"

#include <QtTest>

#include <random>

using TestSupport::MessageLog;

class TestJson : public QObject
{
    Q_OBJECT

private slots:
    void toVariantScalarsAndDocuments_data();
    void toVariantScalarsAndDocuments();
    void parseErrorsWarnWithCallersText_data();
    void parseErrorsWarnWithCallersText();
    void cutReplyLogsPositionAndMaskedExcerpt_data();
    void cutReplyLogsPositionAndMaskedExcerpt();
    void rawControlBytesInStringsAreRefused_data();
    void rawControlBytesInStringsAreRefused();
    void controlBytesOutsideStringsAndEscapesAreKept_data();
    void controlBytesOutsideStringsAndEscapesAreKept();
    void controlByteScanAgreesWithBytewiseReading();
    void nullIsInvalidAtEveryDepth();
    void fromStringIsUtf8();
    void toJsonCompact_data();
    void toJsonCompact();
    void toJsonStringIndented_data();
    void toJsonStringIndented();
    void roundTripOfNestedValue();
};

void TestJson::toVariantScalarsAndDocuments_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QVariant>("expected");

    QTest::newRow("empty") << QByteArray() << QVariant();
    QTest::newRow("blanks") << QByteArray("   \n ") << QVariant();
    QTest::newRow("number") << QByteArray("42") << QVariant(42.0);
    QTest::newRow("string") << QByteArray("\"abc\"") << QVariant(QStringLiteral("abc"));
    QTest::newRow("true") << QByteArray("true") << QVariant(true);
    QTest::newRow("null") << QByteArray("null") << QVariant();
    QTest::newRow("first of several") << QByteArray("1,2") << QVariant(1.0);
    QTest::newRow("object") << QByteArray("{\"a\":1,\"b\":[true,\"x\"]}")
                            << QVariant(QVariantMap{{"a", 1.0}, {"b", QVariantList{true, "x"}}});
    QTest::newRow("blank before object")
        << QByteArray(" {\"a\":\"b\"}") << QVariant(QVariantMap{{"a", QStringLiteral("b")}});
    QTest::newRow("array") << QByteArray("[1,\"two\"]") << QVariant(QVariantList{1.0, QStringLiteral("two")});
    QTest::newRow("empty array") << QByteArray("[]") << QVariant(QVariantList());
}

void TestJson::toVariantScalarsAndDocuments()
{
    QFETCH(QByteArray, text);
    QFETCH(QVariant, expected);
    MessageLog log;
    const QVariant value = Util::JSON::toVariant(text);
    QCOMPARE(value.isValid(), expected.isValid());
    if (expected.isValid()) {
        QCOMPARE(value.userType(), expected.userType());
        QCOMPARE(value, expected);
    }
    QVERIFY2(log.texts(QtWarningMsg).isEmpty(), qPrintable(log.texts(QtWarningMsg).join('\n')));
}

void TestJson::parseErrorsWarnWithCallersText_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::newRow("bare word") << QByteArray("abc");
    QTest::newRow("garbage after object") << QByteArray("{\"a\":1}x");
    QTest::newRow("truncated object") << QByteArray("{\"a\":");
    QTest::newRow("truncated array") << QByteArray("[1,2");
    QTest::newRow("unterminated string") << QByteArray("\"abc");
}

void TestJson::parseErrorsWarnWithCallersText()
{
    QFETCH(QByteArray, text);
    MessageLog log;
    QVERIFY(!Util::JSON::toVariant(text).isValid());
    const QStringList warnings = log.texts(QtWarningMsg);
    QCOMPARE(warnings.size(), 1);
    QVERIFY(warnings.first().startsWith("JSON - parse error:"));
    // The text is logged in its quoted debug form, so quotes and line breaks in
    // a reply body cannot forge log lines.
    QString callers;
    QDebug(&callers) << text;
    QVERIFY2(warnings.first().contains(callers.trimmed()), qPrintable(warnings.first()));
    // The bracketed text is an internal detail and must not show in the log.
    QString bracketed;
    QDebug(&bracketed) << '[' + text + ']';
    QVERIFY(!warnings.first().contains(bracketed.trimmed()));
}

void TestJson::cutReplyLogsPositionAndMaskedExcerpt_data()
{
    const QByteArray filler = "\"comment\":\"" + QByteArray(300, 'x') + "\",";
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("position");
    // A media-space reply cut short: the password lies far before the break.
    QTest::newRow("secret long before the break")
        << QByteArray("{\"credentials\":{\"smb_user\":\"ann\",\"smb_pass\":\"hunter2\"}," + filler + "\"name\":")
        << "at 375 of 375";
    // The break right after the secret: it is inside the excerpt, masked.
    QTest::newRow("secret beside the break")
        << QByteArray("{\"name\":\"x\",\"smb_pass\":\"hunter2\" \"token\":[\"t1\",\"t2\"]}") << "at 34 of";
    QTest::newRow("secret cut inside its value") << QByteArray("{\"password\":\"hunter2") << "at 20 of 20";
}

void TestJson::cutReplyLogsPositionAndMaskedExcerpt()
{
    QFETCH(QByteArray, text);
    QFETCH(QString, position);
    MessageLog log;
    QVERIFY(!Util::JSON::toVariant(text).isValid());
    const QStringList warnings = log.texts(QtWarningMsg);
    QCOMPARE(warnings.size(), 1);
    const QString warning = warnings.first();
    QVERIFY2(warning.contains(position), qPrintable(warning));
    QVERIFY2(!warning.contains("hunter2") && !warning.contains("t1"), qPrintable(warning));
    QVERIFY2(warning.size() < 200, qPrintable(warning));
}

void TestJson::rawControlBytesInStringsAreRefused_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("offset");
    // JSON forbids them; Qt's parser takes them and loses memory on each text.
    QTest::newRow("tab in value") << QByteArray("{\"a\":\"x\ty\"}") << 7;
    QTest::newRow("line feed in bare string") << QByteArray("\"ab\ncd\"") << 3;
    QTest::newRow("nul in value") << QByteArray("{\"a\":\"\0\"}", 8) << 6;
    QTest::newRow("in member name") << QByteArray("{\"a\x01\":1}") << 3;
    QTest::newRow("after escaped quote") << QByteArray("[\"\\\"\x02\"]") << 4;
    QTest::newRow("after escaped backslash") << QByteArray("[\"\\\\\x1f\"]") << 4;
    QTest::newRow("deep in a long string")
        << QByteArray("{\"password\":\"hunter2\",\"note\":\"" + QByteArray(61, 'x') + "\x1f\"}") << 91;
}

void TestJson::rawControlBytesInStringsAreRefused()
{
    QFETCH(QByteArray, text);
    QFETCH(int, offset);
    QCOMPARE(Util::JSON::rawControlByteInString(text), offset);
    MessageLog log;
    QVERIFY(!Util::JSON::toVariant(text).isValid());
    const QStringList warnings = log.texts(QtWarningMsg);
    QCOMPARE(warnings.size(), 1);
    QVERIFY2(warnings.first().startsWith("JSON - parse error: \"raw control character in a string\" at "
                                         + QString::number(offset) + " of " + QString::number(text.size())),
             qPrintable(warnings.first()));
    QVERIFY2(!warnings.first().contains("hunter2"), qPrintable(warnings.first()));
}

void TestJson::controlBytesOutsideStringsAndEscapesAreKept_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QVariant>("expected");
    QTest::newRow("blanks between tokens")
        << QByteArray("{\r\n\t\"a\" :\n [1,\t\"b\"]\r\n}\n")
        << QVariant(QVariantMap{{"a", QVariantList{1.0, QStringLiteral("b")}}});
    QTest::newRow("escaped controls") << QByteArray("[\"a\\n\\t\\u0001\\\"\"]")
                                      << QVariant(QVariantList{QString::fromLatin1("a\n\t\x01\"")});
    QTest::newRow("escaped backslash before the quote")
        << QByteArray("{\"a\":\"x\\\\\",\n\"b\":2}")
        << QVariant(QVariantMap{{"a", QStringLiteral("x\\")}, {"b", 2.0}});
    QTest::newRow("utf-8 text") << QByteArray("[\"caf\xC3\xA9 \xE6\x97\xA5\xE6\x9C\xAC and more bytes\"]")
                                << QVariant(QVariantList{QString::fromUtf8("caf\xC3\xA9 \xE6\x97\xA5\xE6\x9C\xAC and more bytes")});
}

void TestJson::controlBytesOutsideStringsAndEscapesAreKept()
{
    QFETCH(QByteArray, text);
    QFETCH(QVariant, expected);
    QCOMPARE(Util::JSON::rawControlByteInString(text), -1);
    MessageLog log;
    QCOMPARE(Util::JSON::toVariant(text), expected);
    QVERIFY(log.texts(QtWarningMsg).isEmpty());
}

void TestJson::controlByteScanAgreesWithBytewiseReading()
{
    // The scan passes eight bytes at a time: random texts of the bytes that
    // matter, at every alignment, against a reading one byte at a time.
    const auto bytewise = [](const QByteArray &text) {
        bool inString = false;
        for (int i = 0; i < text.size(); ++i) {
            const uchar c = uchar(text.at(i));
            if (!inString)
                inString = c == '"';
            else if (c == '"')
                inString = false;
            else if (c == '\\')
                ++i;
            else if (c < 0x20)
                return i;
        }
        return -1;
    };
    const char alphabet[] = {'"', '\\', 'a', ' ', '\n', '\x01', '\x1f', '\x20', '\x7f', '\x80', '\xC3', '\xff', '{'};
    std::mt19937 random(7);
    std::uniform_int_distribution<int> pick(0, int(sizeof alphabet) - 1);
    std::uniform_int_distribution<int> length(0, 40);
    std::bernoulli_distribution plain(0.8);
    for (int round = 0; round < 20000; ++round) {
        QByteArray text;
        for (int n = length(random); n > 0; --n)
            text += plain(random) ? 'x' : alphabet[pick(random)];
        QCOMPARE(Util::JSON::rawControlByteInString(text), bytewise(text));
    }
}

void TestJson::nullIsInvalidAtEveryDepth()
{
    const QVariantMap map = Util::JSON::toVariant("{\"a\":null,\"b\":[null,{\"c\":null}]}").toMap();
    QVERIFY(map.contains("a"));
    QVERIFY(!map.value("a").isValid());
    const QVariantList list = map.value("b").toList();
    QCOMPARE(list.size(), 2);
    QVERIFY(!list.at(0).isValid());
    QVERIFY(!list.at(1).toMap().value("c").isValid());
    QCOMPARE(Util::JSON::toJson(map), QByteArray("{\"a\":null,\"b\":[null,{\"c\":null}]}"));
}

void TestJson::fromStringIsUtf8()
{
    const QString text = QString::fromUtf8("{\"name\":\"Zo\xC3\xAB \xE6\x97\xA5\xE6\x9C\xAC\"}");
    QCOMPARE(Util::JSON::fromString(text).toMap().value("name").toString(),
             QString::fromUtf8("Zo\xC3\xAB \xE6\x97\xA5\xE6\x9C\xAC"));
    QCOMPARE(Util::JSON::fromString(QStringLiteral("7")), QVariant(7.0));
}

void TestJson::toJsonCompact_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QByteArray>("expected");

    QTest::newRow("invalid") << QVariant() << QByteArray("null");
    QTest::newRow("string") << QVariant(QStringLiteral("abc")) << QByteArray("\"abc\"");
    QTest::newRow("string with quote") << QVariant(QStringLiteral("a\"b\n")) << QByteArray("\"a\\\"b\\n\"");
    QTest::newRow("int") << QVariant(5) << QByteArray("5");
    QTest::newRow("double") << QVariant(2.5) << QByteArray("2.5");
    QTest::newRow("bool") << QVariant(false) << QByteArray("false");
    QTest::newRow("empty map") << QVariant(QVariantMap()) << QByteArray("{}");
    QTest::newRow("empty list") << QVariant(QVariantList()) << QByteArray("[]");
    QTest::newRow("string list") << QVariant(QStringList{"a", "b"}) << QByteArray("[\"a\",\"b\"]");
    QTest::newRow("map") << QVariant(QVariantMap{{"k", QVariantList{1, "x"}}})
                         << QByteArray("{\"k\":[1,\"x\"]}");
}

void TestJson::toJsonCompact()
{
    QFETCH(QVariant, value);
    QFETCH(QByteArray, expected);
    QCOMPARE(Util::JSON::toJson(value), expected);
}

void TestJson::toJsonStringIndented_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("expected");

    QTest::newRow("invalid") << QVariant() << QStringLiteral("null");
    QTest::newRow("number") << QVariant(5) << QStringLiteral("5\n");
    QTest::newRow("string") << QVariant(QStringLiteral("abc")) << QStringLiteral("\"abc\"\n");
    QTest::newRow("map") << QVariant(QVariantMap{{"a", 1}, {"b", QVariantList{true}}})
                         << QStringLiteral("{\n    \"a\": 1,\n    \"b\": [\n        true\n    ]\n}\n");
}

void TestJson::toJsonStringIndented()
{
    QFETCH(QVariant, value);
    QFETCH(QString, expected);
    QCOMPARE(Util::JSON::toJsonString(value), expected);
}

void TestJson::roundTripOfNestedValue()
{
    const QVariantMap value{{"name", QString::fromUtf8("caf\xC3\xA9")},
                            {"tags", QStringList{"a", "b"}},
                            {"in", 1.5},
                            {"nested", QVariantMap{{"empty", QVariantList()}, {"flag", true}}}};
    const QVariant back = Util::JSON::toVariant(Util::JSON::toJson(value));
    QCOMPARE(back.toMap().value("name"), value.value("name"));
    QCOMPARE(back.toMap().value("tags").toStringList(), QStringList({"a", "b"}));
    QCOMPARE(back.toMap().value("in"), QVariant(1.5));
    QCOMPARE(back.toMap().value("nested"), value.value("nested"));
    QCOMPARE(Util::JSON::toVariant(Util::JSON::toJsonString(value).toUtf8()), back);
}

QTEST_GUILESS_MAIN(TestJson)
#include "tst_json.moc"
