/*
 * Checks the conversions in Util::JSON between JSON text and QVariant, and the two scans that find
 * texts toVariant must refuse. Table-driven slots take their rows from the _data slot of the same
 * name, and the remaining slots build their own input. Where logging matters, a MessageLog is
 * created before the call under test and then asked for its warnings, so both the result and the
 * log output are checked. The two scans are also run on random texts, one against a simple loop
 * and the other against Python's json module, which needs a shell and a Python interpreter at run
 * time.
 */
#include "support/messagelog.h"
#include "support/testsupport.h"
#include "util/json.h"

#include <QJsonDocument>
#include <QtTest>

#include <functional>

#include <random>

using TestSupport::MessageLog;

// QtTest finds the private slots through the meta-object and pairs a test with its rows by name:
// X_data fills the table, then X runs once for each row. Renaming one without the other breaks the
// pair, and QFETCH then has no data to read.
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
    void namesRepeatedAfterContainersAreRefused_data();
    void namesRepeatedAfterContainersAreRefused();
    void otherRepeatsAndLikeNamesAreKept_data();
    void otherRepeatsAndLikeNamesAreKept();
    void repeatScanAgreesWithPython();
    void quietFormReportsWithoutWarning();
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

    // Empty and blank texts give the same invalid QVariant as a JSON null. None of them counts as
    // a parse error, so the test also expects no warning for them.
    QTest::newRow("empty") << QByteArray() << QVariant();
    QTest::newRow("blanks") << QByteArray("   \n ") << QVariant();
    // Numbers arrive as double even when the text has no fraction, hence 42.0 here and not the int
    // 42.
    QTest::newRow("number") << QByteArray("42") << QVariant(42.0);
    QTest::newRow("string") << QByteArray("\"abc\"") << QVariant(QStringLiteral("abc"));
    QTest::newRow("true") << QByteArray("true") << QVariant(true);
    QTest::newRow("null") << QByteArray("null") << QVariant();
    // The text 1,2 is not one JSON value, yet it is accepted and yields the first value, 1.0. The
    // rest is dropped without a warning.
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
    // The log has to exist before toVariant runs, or a warning raised by the call would be missed.
    MessageLog log;
    const QVariant value = Util::JSON::toVariant(text);
    QCOMPARE(value.isValid(), expected.isValid());
    if (expected.isValid()) {
        // The type is compared first because QVariant's own comparison treats equal numbers of
        // different types as equal: an int 42 would pass for the double 42.0.
        QCOMPARE(value.userType(), expected.userType());
        QCOMPARE(value, expected);
    }
    QVERIFY2(log.texts(QtWarningMsg).isEmpty(), qPrintable(log.texts(QtWarningMsg).join('\n')));
}

void TestJson::parseErrorsWarnWithCallersText_data()
{
    // The rows fail in different ways: an unknown word, bytes after a complete value, and
    // containers or a string left open. There is no column for the expected result, since each row
    // must give an invalid value and one warning.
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
    // The temporary QDebug writes into the string and is destroyed at the end of the statement, so
    // the string is complete on the next line. QDebug puts a space after each item, which is why
    // the result is trimmed before the search.
    QDebug(&callers) << text;
    QVERIFY2(warnings.first().contains(callers.trimmed()), qPrintable(warnings.first()));
    // The bracketed text is an internal detail and must not show in the log.
    QString bracketed;
    // For the text abc the callers' form is "abc" with its quotes, and the bracketed form is
    // "[abc]". As the quotes are part of both search strings, neither form can be mistaken for the
    // other.
    QDebug(&bracketed) << '[' + text + ']';
    QVERIFY(!warnings.first().contains(bracketed.trimmed()));
}

void TestJson::cutReplyLogsPositionAndMaskedExcerpt_data()
{
    // The filler is 313 bytes long: 11 up to the opening quote of the value, 300 times x, and 2 to
    // close it. It pushes the break far from the password and makes the text longer than a whole
    // warning may be.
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
    // The string never closes, so masking cannot depend on finding the end quote. The text is 1 +
    // 10 + 1 + 8 = 20 bytes long and the break is at its end.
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
    // The value t1 stands in an array after the break, so this also covers a secret that is a list
    // and one that follows the error position.
    QVERIFY2(!warning.contains("hunter2") && !warning.contains("t1"), qPrintable(warning));
    // The first row alone is 375 bytes, so a warning that quoted the whole body would fail here.
    QVERIFY2(warning.size() < 200, qPrintable(warning));
}

void TestJson::rawControlBytesInStringsAreRefused_data()
{
    // The offset counts bytes from 0 in the caller's text and points at the control byte itself.
    // In {"a":"x, followed by a tab, the opening quote of the value is byte 5, x is byte 6 and the
    // tab is byte 7.
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("offset");
    // JSON forbids them; Qt's parser takes them and loses memory on each text.
    QTest::newRow("tab in value") << QByteArray("{\"a\":\"x\ty\"}") << 7;
    QTest::newRow("line feed in bare string") << QByteArray("\"ab\ncd\"") << 3;
    QTest::newRow("nul in value") << QByteArray("{\"a\":\"\0\"}", 8) << 6;
    QTest::newRow("in member name") << QByteArray("{\"a\x01\":1}") << 3;
    // The escaped quote at bytes 2 and 3 must not end the string. If it did, the control byte at 4
    // would look as if it stood outside and would be let through.
    QTest::newRow("after escaped quote") << QByteArray("[\"\\\"\x02\"]") << 4;
    // Here the backslash at byte 2 escapes the one at byte 3, so the string is still open at byte
    // 4.
    QTest::newRow("after escaped backslash") << QByteArray("[\"\\\\\x1f\"]") << 4;
    // There are 30 bytes before the first x and 61 of them, so the control byte is at 91, well
    // past the first eight-byte steps of the scan. The password is there for the check that the
    // warning does not show it.
    QTest::newRow("deep in a long string")
        << QByteArray("{\"password\":\"hunter2\",\"note\":\"" + QByteArray(61, 'x') + "\x1f\"}") << 91;
}

void TestJson::rawControlBytesInStringsAreRefused()
{
    QFETCH(QByteArray, text);
    QFETCH(int, offset);
    // The scan is called directly first, then through toVariant, whose warning must carry the same
    // offset. A failure thus shows whether the scan or its use in the parser is at fault.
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
    // Carriage returns, line feeds and tabs are legal blanks between tokens, so the scan has to
    // know whether it is inside a string.
    QTest::newRow("blanks between tokens")
        << QByteArray("{\r\n\t\"a\" :\n [1,\t\"b\"]\r\n}\n")
        << QVariant(QVariantMap{{"a", QVariantList{1.0, QStringLiteral("b")}}});
    QTest::newRow("escaped controls") << QByteArray("[\"a\\n\\t\\u0001\\\"\"]")
                                      << QVariant(QVariantList{QString::fromLatin1("a\n\t\x01\"")});
    // The value is x followed by one backslash, and its closing quote comes right after the
    // escaped backslash. A scan that took that quote as escaped would still be in the string at
    // the line feed and refuse a valid text.
    QTest::newRow("escaped backslash before the quote")
        << QByteArray("{\"a\":\"x\\\\\",\n\"b\":2}")
        << QVariant(QVariantMap{{"a", QStringLiteral("x\\")}, {"b", 2.0}});
    // Bytes from 0x80 up are negative where char is signed, so a signed comparison with 0x20 would
    // wrongly report them as control bytes.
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
    // The values lie on both sides of the limits that matter: 0x1f and 0x20, 0x7f and 0x80, with
    // the quote and backslash that change the state. The array has no terminating nul, so sizeof
    // gives the number of entries.
    const char alphabet[] = {'"', '\\', 'a', ' ', '\n', '\x01', '\x1f', '\x20', '\x7f', '\x80', '\xC3', '\xff', '{'};
    // The fixed seed makes the engine give the same numbers on each run, so a failure can be
    // repeated.
    std::mt19937 random(7);
    std::uniform_int_distribution<int> pick(0, int(sizeof alphabet) - 1);
    std::uniform_int_distribution<int> length(0, 40);
    // About four bytes in five are a plain x. This leaves runs long enough for whole eight-byte
    // steps, with the special bytes scattered among them.
    std::bernoulli_distribution plain(0.8);
    for (int round = 0; round < 20000; ++round) {
        QByteArray text;
        for (int n = length(random); n > 0; --n)
            text += plain(random) ? 'x' : alphabet[pick(random)];
        QCOMPARE(Util::JSON::rawControlByteInString(text), bytewise(text));
    }
}

void TestJson::namesRepeatedAfterContainersAreRefused_data()
{
    QTest::addColumn<QByteArray>("text");
    // The offset is that of the opening quote of the repeated name, not of its value. In
    // {"a":[1],"a":"x"} the array takes bytes 5 to 7 and the comma byte 8, so the answer is 9.
    QTest::addColumn<int>("offset");
    // Qt's parser keeps the last value of a repeated name and loses the memory
    // of an earlier object or array value, about 144 bytes a text.
    QTest::newRow("object twice") << QByteArray(R"({"a":{"n":"x"},"a":{"n":"x"}})") << 15;
    QTest::newRow("array, then a string") << QByteArray(R"({"a":[1],"a":"x"})") << 9;
    // The second "a", at 7, is allowed because the value before it is a number. Its own value is
    // an array, so the third "a", at 15, is the one reported.
    QTest::newRow("number, array, number") << QByteArray(R"({"a":1,"a":[1],"a":2})") << 15;
    QTest::newRow("empty object first") << QByteArray(R"({"a":{},"a":1})") << 8;
    QTest::newRow("other name between") << QByteArray(R"({"a":[1],"b":[1],"a":[1]})") << 17;
    QTest::newRow("inside an array") << QByteArray(R"([{"b":[1],"b":2}])") << 10;
    QTest::newRow("inside an object") << QByteArray(R"({"a":{"b":[1],"b":2}})") << 14;
    // The first object must leave nothing behind when it closes, and the nested object must not
    // hide that "c" belongs to the outer one.
    QTest::newRow("after a complete sibling") << QByteArray(R"([{"a":1},{"c":{"d":1},"c":2}])") << 22;
    QTest::newRow("bare text before it") << QByteArray(R"(1,{"a":[1],"a":2})") << 11;
    // Names compare as decoded.
    QTest::newRow("escaped letter") << QByteArray(R"({"\u0061":[1],"a":2})") << 14;
    QTest::newRow("escaped slash") << QByteArray(R"({"a\/":[1],"a/":2})") << 11;
    // Offsets count bytes, not characters: the accented letter takes two, which puts the second
    // name at 10.
    QTest::newRow("escaped beyond ascii") << QByteArray("{\"\xC3\xA9\":[1],\"\\u00e9\":2}") << 10;
    QTest::newRow("surrogate pair") << QByteArray("{\"\\ud83d\\ude00\":[1],\"\xF0\x9F\x98\x80\":2}") << 20;
    QTest::newRow("lone surrogate twice") << QByteArray(R"({"\ud800":[1],"\ud800":2})") << 14;
    QTest::newRow("escaped nul twice") << QByteArray(R"({"\u0000":[1],"\u0000":2})") << 14;
    // Past the few names kept in a list: the set takes over.
    QByteArray many = "{";
    for (int i = 0; i < 100; ++i)
        many += "\"n" + QByteArray::number(i) + "\":[" + QByteArray::number(i) + "],";
    const int repeat = many.size();
    many += "\"n3\":0}";
    QTest::newRow("one of many names") << many << repeat;
}

void TestJson::namesRepeatedAfterContainersAreRefused()
{
    QFETCH(QByteArray, text);
    QFETCH(int, offset);
    QCOMPARE(Util::JSON::repeatedNameAfterContainer(text), offset);
    MessageLog log;
    QVERIFY(!Util::JSON::toVariant(text).isValid());
    const QStringList warnings = log.texts(QtWarningMsg);
    QCOMPARE(warnings.size(), 1);
    QVERIFY2(warnings.first().startsWith("JSON - parse error: \"a name repeated after an object or array value\" at "
                                         + QString::number(offset) + " of " + QString::number(text.size())),
             qPrintable(warnings.first()));
}

void TestJson::otherRepeatsAndLikeNamesAreKept_data()
{
    QTest::addColumn<QByteArray>("text");
    // Qt's parser loses nothing on these: they read as Qt reads them.
    QTest::newRow("plain values repeated") << QByteArray(R"({"a":1,"a":2})");
    // Order decides: the earlier value is a string, so the array that follows replaces nothing
    // that would be lost. With the two values swapped the text would be refused.
    QTest::newRow("container last") << QByteArray(R"({"a":"x","a":[1]})");
    QTest::newRow("different names") << QByteArray(R"({"a":[1],"b":[1]})");
    // Names are compared within one object. The inner "a" repeats neither the outer one nor the
    // "a" in the sibling object.
    QTest::newRow("one name in two objects") << QByteArray(R"({"a":{"a":[1]},"b":{"a":[2]}})");
    QTest::newRow("siblings in an array") << QByteArray(R"([{"a":[1]},{"a":[1]}])");
    QTest::newRow("name inside a string value") << QByteArray(R"({"a":"{\"a\":[1],\"a\":2}","b":1})");
    // The first name decodes to an a and a backslash, so it differs from the second.
    QTest::newRow("escaped backslash ends the name") << QByteArray(R"({"a\\":[1],"a":2})");
    // Two different lone halves must stay different names. Decoding both to one replacement
    // character would make them look equal.
    QTest::newRow("two lone surrogates") << QByteArray(R"({"\ud800":[1],"\udc00":2})");
    // The pairs stand for U+10000 and U+10001 and share their first half, so a comparison has to
    // take in the second half as well.
    QTest::newRow("two pairs") << QByteArray(R"({"\ud800\udc00":[1],"\ud800\udc01":2})");
    QTest::newRow("name like a value") << QByteArray(R"({"a":[1],"b":"a","c":"a"})");
}

void TestJson::otherRepeatsAndLikeNamesAreKept()
{
    QFETCH(QByteArray, text);
    QCOMPARE(Util::JSON::repeatedNameAfterContainer(text), -1);
    MessageLog log;
    // Qt's own reading serves as the expected value, so the rows keep to objects and arrays at the
    // top level, the forms QJsonDocument holds.
    QCOMPARE(Util::JSON::toVariant(text), QJsonDocument::fromJson(text).toVariant());
    QVERIFY2(log.texts(QtWarningMsg).isEmpty(), qPrintable(log.texts().join('\n')));
}

void TestJson::repeatScanAgreesWithPython()
{
    // Random objects of a few names (plain, escaped, beyond ASCII), values of
    // every kind, nested, some cut short; Python's json module, reading each
    // object's pairs in order, says which texts repeat a name after an object
    // or array value. Texts Python refuses are left out.
    const QByteArray names[] = {R"("a")", R"("\u0061")", R"("b")", "\"\xC3\xA9\"", R"("\u00e9")", R"("a\/")",
                                R"("a/")", R"("\ud800")", "\"\xF0\x9F\x98\x80\"", R"("\ud83d\ude00")"};
    std::mt19937 random(11);
    // The lambda calls itself for nested values, which needs a std::function with a declared type.
    // Below depth 3 only cases 0 to 2 can be drawn, so nesting always ends. Otherwise the default
    // case takes both 4 and 5, which makes objects twice as likely as arrays.
    std::function<QByteArray(int)> value = [&](int depth) -> QByteArray {
        switch (std::uniform_int_distribution<int>(0, depth > 3 ? 2 : 5)(random)) {
        case 0:
            return "1";
        case 1:
            return R"("s")";
        case 2:
            return "null";
        case 3: {
            QByteArray array = "[";
            for (int n = std::uniform_int_distribution<int>(0, 2)(random); n > 0; --n)
                array += value(depth + 1) + (n > 1 ? "," : "");
            return array + "]";
        }
        default: {
            QByteArray object = "{";
            for (int n = std::uniform_int_distribution<int>(0, 4)(random); n > 0; --n)
                object += names[std::uniform_int_distribution<int>(0, 9)(random)] + " : " + value(depth + 1)
                        + (n > 1 ? ", " : "");
            return object + "}";
        }
        }
    };
    QList<QByteArray> texts;
    QByteArray lines;
    for (int i = 0; i < 3000; ++i) {
        QByteArray text = value(0);
        // One text in ten loses between none and all of its bytes, so an empty text is possible.
        // It becomes an empty line, which Python refuses, and the lines stay in step with the
        // list.
        if (i % 10 == 0)
            text.chop(std::uniform_int_distribution<int>(0, text.size())(random));
        texts.append(text);
        // Base64 keeps each text on one line and carries a character cut in half by the chop
        // unchanged.
        lines += text.toBase64() + '\n';
    }
    // A name joins the set only when its value is a dict or list, and is looked up before that,
    // which is the rule the scan follows. The hook runs as each object closes, so a cut text can
    // still be a repeat if the repeat is in a finished inner object. Broken UTF-8 and broken JSON
    // both raise a ValueError and count as refused.
    const QString script = QStringLiteral(
        "import base64, json, sys\n"
        "class Repeat(Exception): pass\n"
        "def pairs(items):\n"
        "    seen = set()\n"
        "    for name, value in items:\n"
        "        if name in seen: raise Repeat()\n"
        "        if isinstance(value, (dict, list)): seen.add(name)\n"
        "    return dict(items)\n"
        "for line in sys.stdin.buffer:\n"
        "    try:\n"
        "        json.loads(base64.b64decode(line).decode('utf-8', 'surrogatepass'), object_pairs_hook=pairs)\n"
        "        print('kept')\n"
        "    except Repeat:\n"
        "        print('repeat')\n"
        "    except ValueError:\n"
        "        print('refused')\n");
    QTemporaryFile input;
    QVERIFY(input.open());
    input.write(lines);
    // The file stays open while the child process reads it by name, so the data must be flushed
    // first.
    input.flush();
    QByteArray out;
    // After -c and the command, sh assigns the remaining arguments to $0, $1 and $2: the
    // interpreter, the script and the input file. Passing them this way spares the script any
    // shell quoting.
    QVERIFY(TestSupport::runProgram(QStringLiteral("sh"),
                                    {QStringLiteral("-c"), QStringLiteral("\"$0\" -c \"$1\" < \"$2\""),
                                     TestSupport::python(), script, input.fileName()},
                                    &out) == 0);
    const QList<QByteArray> verdicts = out.trimmed().split('\n');
    // Verdicts and texts are matched by index, so a missing line would shift all the later ones.
    QCOMPARE(verdicts.size(), texts.size());
    int repeats = 0;
    for (int i = 0; i < texts.size(); ++i) {
        if (verdicts.at(i) == "refused")
            continue;
        const bool repeat = verdicts.at(i) == "repeat";
        repeats += repeat;
        QVERIFY2((Util::JSON::repeatedNameAfterContainer(texts.at(i)) >= 0) == repeat, texts.at(i).constData());
    }
    // The comparison would prove little if few repeats came up, for instance because Python
    // refused nearly everything. This floor makes such a run fail.
    QVERIFY2(repeats > 100, qPrintable(QString::number(repeats)));
}

void TestJson::quietFormReportsWithoutWarning()
{
    MessageLog log;
    // One error object serves all four calls, so the checks after the null and after the last
    // object also show that a successful call clears the earlier failure.
    Util::JSON::ParseError error;
    QVERIFY(!Util::JSON::toVariant(R"({"a":[1],"a":2})", &error).isValid());
    QVERIFY(error.failed());
    QCOMPARE(error.offset, 9);
    // The offset equals the size of the text, 3, since the input ends where a value is due.
    QVERIFY(!Util::JSON::toVariant("[1,", &error).isValid());
    QCOMPARE(error.offset, 3);
    // JSON null is no failure.
    QVERIFY(!Util::JSON::toVariant("null", &error).isValid());
    QVERIFY(!error.failed());
    QCOMPARE(Util::JSON::toVariant(R"({"a":2})", &error), QVariant(QVariantMap{{"a", 2.0}}));
    QVERIFY(!error.failed());
    QVERIFY2(log.texts(QtWarningMsg).isEmpty(), qPrintable(log.texts().join('\n')));
}

void TestJson::nullIsInvalidAtEveryDepth()
{
    const QVariantMap map = Util::JSON::toVariant("{\"a\":null,\"b\":[null,{\"c\":null}]}").toMap();
    // An absent key also gives an invalid value, so contains is needed to show that the null
    // member was kept.
    QVERIFY(map.contains("a"));
    QVERIFY(!map.value("a").isValid());
    const QVariantList list = map.value("b").toList();
    QCOMPARE(list.size(), 2);
    QVERIFY(!list.at(0).isValid());
    QVERIFY(!list.at(1).toMap().value("c").isValid());
    // Writing the map back also proves that "c" is present, which the check above cannot tell from
    // a missing key. QVariantMap sorts its keys, so the order of the output is fixed.
    QCOMPARE(Util::JSON::toJson(map), QByteArray("{\"a\":null,\"b\":[null,{\"c\":null}]}"));
}

void TestJson::fromStringIsUtf8()
{
    // The last two characters of the name lie outside Latin-1, so a conversion through that
    // encoding would lose them.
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
    // The quote and the line feed must come out as escapes. A raw line feed in the output would be
    // refused by toVariant.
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

    // A valid value ends with a line feed in this form, even a bare number, but an invalid one
    // gives plain null without it.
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
    // The QStringList comes back as a QVariantList of strings, so it is compared after
    // toStringList. The other members use types that JSON reading produces itself and can be
    // compared directly.
    QCOMPARE(back.toMap().value("tags").toStringList(), QStringList({"a", "b"}));
    QCOMPARE(back.toMap().value("in"), QVariant(1.5));
    QCOMPARE(back.toMap().value("nested"), value.value("nested"));
    // The indented form must read back to the same value, so neither its added blanks nor the line
    // feed at its end may matter.
    QCOMPARE(Util::JSON::toVariant(Util::JSON::toJsonString(value).toUtf8()), back);
}

// The guiless main creates a QCoreApplication, so no display is needed. The moc output is included
// below because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestJson)
#include "tst_json.moc"
