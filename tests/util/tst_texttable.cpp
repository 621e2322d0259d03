/*
 * Tests how TextTable reads and writes delimited text, and the page that HtmlTable makes. Small
 * fixed texts pin down separators, quoting, comments, line numbers, errors and headings. Rows made
 * by awkwardRows() from fixed seeds are then written and read back, exchanged with Python's csv
 * module in both directions, and fed through TextTable::Reader, whose results must equal those of
 * TextTable::read(). dataRows() reduces a table to its fields for these comparisons, and JSON
 * carries rows to and from Python, so that the csv text under test is not its own witness.
 */
#include "support/testsupport.h"
#include "support/tricklebuffer.h"
#include "support/messagelog.h"
#include "util/htmltable.h"
#include "util/json.h"
#include "util/texttable.h"

#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

#include <time.h>

using TestSupport::MessageLog;

namespace {

// Heading lines stay in the result, since only comments are left out; tests that compare against
// it list the heading row too.
QList<QStringList> dataRows(const TextTable &table)
{
    QList<QStringList> rows;
    for (const TextTable::Line &line : table.lines()) {
        if (!line.isComment())
            rows.append(line.fields);
    }
    return rows;
}

// Fields built from the pieces that trouble a delimited-text reader.
QList<QStringList> awkwardRows(quint32 seed, int rowCount, int columnCount, bool edgeBlanks)
{
    static const QStringList pieces = {"ab", "7", ",", ";", "\"", "\"\"", "\n", "\r", "\r\n", "#", "\t",
                                       QString::fromUtf8("\xC3\xA9"), QString::fromUtf8("\xE6\x97\xA5"), " "};
    // A fixed seed gives the same rows on each run, so a failing row can be produced again.
    QRandomGenerator random(seed);
    QList<QStringList> rows;
    // Counting accepted rows rather than attempts means the caller gets exactly rowCount rows,
    // however many are skipped below.
    while (rows.size() < rowCount) {
        QStringList row;
        bool allEmpty = true;
        for (int c = 0; c < columnCount; ++c) {
            QString field;
            const int length = random.bounded(6);
            for (int i = 0; i < length; ++i)
                field += pieces.at(random.bounded(pieces.size()));
            // trimmed() takes line breaks and tabs off the edges as well as spaces, so "\n ab\t"
            // becomes "ab", while the same characters inside the field stay.
            if (!edgeBlanks)
                field = field.trimmed();
            allEmpty = allEmpty && field.isEmpty();
            row.append(field);
        }
        // A line of empty fields is skipped as blank, and a first field that
        // begins with "#" is the comment convention of the format.
        if (allEmpty || row.first().startsWith('#') || row.first().startsWith("\"#"))
            continue;
        rows.append(row);
    }
    return rows;
}

// Gives an array of arrays of strings, the shape that Python's json.load() turns into a list of
// rows and that rowsFromJson() reads back.
QByteArray rowsToJson(const QList<QStringList> &rows)
{
    QVariantList list;
    for (const QStringList &row : rows)
        list.append(row);
    return Util::JSON::toJson(list);
}

QList<QStringList> rowsFromJson(const QByteArray &json)
{
    QList<QStringList> rows;
    for (const QVariant &row : Util::JSON::toVariant(json).toList())
        rows.append(row.toStringList());
    return rows;
}

// With "-c" the first entry of arguments is sys.argv[1] in the script. A non-zero exit code gives
// false and logs the error output, so the caller's QVERIFY failure comes with Python's own
// message.
bool runPython(const QString &script, const QStringList &arguments, QByteArray *out)
{
    QByteArray err;
    const int code = TestSupport::runProgram(TestSupport::python(), QStringList{"-c", script} + arguments, out, &err);
    if (code != 0)
        qWarning() << "python3 failed:" << code << err;
    return code == 0;
}

} // namespace

// Qt Test runs the private slots in the order declared here. A slot whose name ends in _data is
// not a test itself: it supplies the rows for the slot of the same name, which runs once per row.
class TestTextTable : public QObject
{
    Q_OBJECT

private slots:
    void lineEndingsAndNumbers();
    void tokenise_data();
    void tokenise();
    void missingSeparatorUnderDetection();
    void wrappedRecords();
    void commentsAndEmptyLines();
    void unterminatedLastRecordIsDropped();
    void fieldCountMismatchIsRefused();
    void semicolonTextWritesBackWithCommas();
    void byteOrderMark();
    void writeQuoting_data();
    void writeQuoting();
    void multiLineComment();
    void addLineWarnsOncePerMismatchedLine();
    void matchHeadings();
    void defaultHeadingPositions();
    void containsField();
    void roundTripOfAwkwardFields_data();
    void roundTripOfAwkwardFields();
    void pythonReadsWhatWeWrite_data();
    void pythonReadsWhatWeWrite();
    void weReadWhatPythonWrites_data();
    void weReadWhatPythonWrites();
    void largeTablesStayLinear();
    void readerGivesTheLinesOfRead_data();
    void readerGivesTheLinesOfRead();
    void htmlPage();
};

void TestTextTable::lineEndingsAndNumbers()
{
    // One text mixes "\r\n" and "\r" and ends without a line end, so each of the three lines
    // closes in a different way.
    const TextTable table = TextTable::read("a,b\r\n1,2\r3,4");
    QCOMPARE(table.lines().size(), 3);
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(table.lines().at(i).lineNumber, i + 1);
        QCOMPARE(table.lines().at(i).fields.size(), 2);
        QVERIFY(!table.lines().at(i).isComment());
    }
    QCOMPARE(table.lines().at(2).fields, QStringList({"3", "4"}));
    QVERIFY(table.errors().isEmpty());
}

void TestTextTable::tokenise_data()
{
    // An empty separator stands for detection: tokenise() below then leaves the table's separator
    // unset and the text itself decides.
    QTest::addColumn<QString>("separator");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("fields");

    QTest::newRow("tie goes to the comma") << "" << "a;b,c" << QStringList{"a;b", "c"};
    QTest::newRow("more semicolons") << "" << "a;b;c,d" << QStringList{"a", "b", "c,d"};
    // Counting all characters would find two semicolons against one comma and split wrongly;
    // outside the quotes there is only the comma.
    QTest::newRow("quoted semicolons do not count") << "" << "\"a;b;c\",d" << QStringList{"a;b;c", "d"};
    QTest::newRow("quoted commas do not count") << "" << "\"x,y\";z" << QStringList{"x,y", "z"};
    QTest::newRow("quoted separator") << "," << "\"x, y\",z" << QStringList{"x, y", "z"};
    QTest::newRow("doubled quotes") << "," << "\"say \"\"hi\"\"\",z" << QStringList{"say \"hi\"", "z"};
    QTest::newRow("doubled quote before separator")
        << "," << "\"a\"\"b,c\",d" << QStringList{"a\"b,c", "d"};
    // The outer two of the four quotes enclose the field and the inner two are one escaped quote,
    // so the field is a single quote character.
    QTest::newRow("quoted field of one quote") << "," << "\"\"\"\",x" << QStringList{"\"", "x"};
    QTest::newRow("blanks trimmed outside quotes") << "," << "  a , \" b \" ,c " << QStringList{"a", " b ", "c"};
    QTest::newRow("empty pieces kept") << "," << ",a,," << QStringList{"", "a", "", ""};
    // Quotes count as quoting only when they open the field. Here they follow the 5, so both are
    // kept and the doubled pair is not reduced to one.
    QTest::newRow("inner quotes of unquoted field") << "," << "5\"\" x,y" << QStringList{"5\"\" x", "y"};
    QTest::newRow("unclosed quote dropped") << "," << "a,\"b,c" << QStringList{"a"};
    QTest::newRow("tab") << "\t" << "a,b\t\"c\td\"" << QStringList{"a,b", "c\td"};
    QTest::newRow("line break inside quotes") << "," << "\"a\nb\",c" << QStringList{"a\nb", "c"};
}

void TestTextTable::tokenise()
{
    QFETCH(QString, separator);
    QFETCH(QString, text);
    QFETCH(QStringList, fields);
    TextTable table;
    // The check also guards at(0), which must not be called on an empty string.
    if (!separator.isEmpty())
        table.setSeparator(separator.at(0));
    QCOMPARE(table.tokenise(text), fields);
}

void TestTextTable::missingSeparatorUnderDetection()
{
    MessageLog log;
    TextTable table = TextTable::read("abc\n");
    QVERIFY(table.lines().isEmpty());
    QVERIFY(log.contains(QtWarningMsg, "No separator found in:  \"abc\" options were:"));

    // Clearing the log keeps the warning of the first read out of the check after the second.
    log.clear();
    // With the separator given, nothing has to be detected, and a line without it is a row of one
    // field instead of being dropped.
    table = TextTable::read("abc\n", ',');
    QCOMPARE(dataRows(table), QList<QStringList>({{"abc"}}));
    QVERIFY(log.texts(QtWarningMsg).isEmpty());
}

void TestTextTable::wrappedRecords()
{
    const QByteArray text = "h1,h2\n"
                            "x,y\n"
                            "z,w\n"
                            "\"multi\n"
                            "line\",v\n"
                            "\"keeps\r\n"
                            "#not a comment\r"
                            "end\",u\n"
                            "last,one\n";
    const TextTable table = TextTable::read(text);
    QCOMPARE(table.lines().size(), 6);
    QCOMPARE(table.lines().at(3).lineNumber, 4);
    QCOMPARE(table.lines().at(3).fields, QStringList({"multi\nline", "v"}));
    // Line breaks inside a quoted field are kept as written, and a line inside
    // it that starts with "#" is content.
    QCOMPARE(table.lines().at(4).lineNumber, 6);
    QCOMPARE(table.lines().at(4).fields, QStringList({"keeps\r\n#not a comment\rend", "u"}));
    QCOMPARE(table.lines().at(5).lineNumber, 9);
}

void TestTextTable::commentsAndEmptyLines()
{
    const TextTable table = TextTable::read("# exported\n\"# quoted comment\",x\na,b\n\n , \n;\n1,2\n");
    QCOMPARE(dataRows(table), QList<QStringList>({{"a", "b"}, {"1", "2"}}));
    QCOMPARE(table.lines().at(0).lineNumber, 3);
    QCOMPARE(table.lines().at(1).lineNumber, 7);
}

void TestTextTable::unterminatedLastRecordIsDropped()
{
    MessageLog log;
    const TextTable table = TextTable::read("a,b\n1,\"open\n2,3\n");
    QCOMPARE(dataRows(table), QList<QStringList>({{"a", "b"}}));
    QVERIFY(log.contains(QtWarningMsg, "TextTable::read: dropped the record from line 2 whose quoted field is not closed"));
}

void TestTextTable::fieldCountMismatchIsRefused()
{
    const TextTable table = TextTable::read("a,b\n1,2\n1,2,3\n\"x\ny\",z,w\n4,5\n");
    QCOMPARE(dataRows(table), QList<QStringList>({{"a", "b"}, {"1", "2"}, {"4", "5"}}));
    QCOMPARE(table.errors(),
             QStringList({"Line: 3. Fields count mismatch", "Line: 5. Fields count mismatch"}));
}

void TestTextTable::semicolonTextWritesBackWithCommas()
{
    // A detected separator serves only for reading, and write() falls back to the comma; "a, b"
    // therefore needs its quotes. A separator passed to read(), like the tab below, is used for
    // writing too.
    const TextTable table = TextTable::read("Name;Comment\nclip 1;\"a, b\"\n");
    QCOMPARE(table.write(), QByteArray("Name,Comment\nclip 1,\"a, b\"\n"));
    QCOMPARE(TextTable::read("a\tb\n", '\t').write(), QByteArray("a\tb\n"));
}

void TestTextTable::byteOrderMark()
{
    TextTable table;
    table.addFields({QString::fromUtf8("caf\xC3\xA9"), "x"});
    const QByteArray bytes = table.write(true);
    // The mark takes three bytes, and what follows must equal the text written without it. Reading
    // must drop it again, or it would stick to the first field.
    QVERIFY(bytes.startsWith("\xEF\xBB\xBF"));
    QCOMPARE(bytes.mid(3), table.write(false));
    QCOMPARE(dataRows(TextTable::read(bytes)), dataRows(table));
}

void TestTextTable::writeQuoting_data()
{
    QTest::addColumn<QString>("separator");
    QTest::addColumn<QStringList>("fields");
    QTest::addColumn<QByteArray>("expected");

    // A blank inside a field needs no quotes, and an empty field is written as nothing, which
    // leaves the comma at the end of the line.
    QTest::newRow("plain") << "," << QStringList{"a", "b c", ""} << QByteArray("a,b c,\n");
    QTest::newRow("separator") << "," << QStringList{"a,b", "c"} << QByteArray("\"a,b\",c\n");
    QTest::newRow("quote") << "," << QStringList{"say \"hi\""} << QByteArray("\"say \"\"hi\"\"\"\n");
    QTest::newRow("line feed") << "," << QStringList{"a\nb"} << QByteArray("\"a\nb\"\n");
    // A bare carriage return is a line break to every reader of the text.
    QTest::newRow("carriage return") << "," << QStringList{"a\rb"} << QByteArray("\"a\rb\"\n");
    // Reading trims unquoted fields, so blanks or tabs at an edge survive only inside quotes.
    QTest::newRow("edge blanks") << "," << QStringList{" a", "b\t"} << QByteArray("\" a\",\"b\t\"\n");
    // The semicolon is quoted even in a comma table because detection counts separators outside
    // quotes: bare semicolons could outnumber the commas when the text is read back.
    QTest::newRow("other candidate") << "," << QStringList{"a;b", "c"} << QByteArray("\"a;b\",c\n");
    QTest::newRow("semicolon table") << ";" << QStringList{"a,b", "c;d"} << QByteArray("\"a,b\";\"c;d\"\n");
    QTest::newRow("tab table keeps commas") << "\t" << QStringList{"a,b", "c;d", "e\tf"}
                                            << QByteArray("a,b\tc;d\t\"e\tf\"\n");
    QTest::newRow("no fields") << "," << QStringList{} << QByteArray("\n");
    // Unquoted at the start of the text it would read back as a byte-order mark.
    QTest::newRow("leading U+FEFF") << "," << QStringList{QChar(0xFEFF) + QStringLiteral("a"), "b"}
                                    << QByteArray("\"\xEF\xBB\xBF" "a\",b\n");
}

void TestTextTable::writeQuoting()
{
    QFETCH(QString, separator);
    QFETCH(QStringList, fields);
    QFETCH(QByteArray, expected);
    TextTable table;
    table.setSeparator(separator.at(0));
    table.addFields(fields);
    QCOMPARE(table.write(), expected);
}

void TestTextTable::multiLineComment()
{
    TextTable table;
    // Each line of the comment gets its own "# ", as a second line without it would be read back
    // as data. A null string still gives a comment line.
    table.addComment("exported by\nKELM Logger");
    table.addComment(QString());
    table.addFields({"a", "b"});
    QCOMPARE(table.write(), QByteArray("# exported by\n# KELM Logger\n# \na,b\n"));
    QCOMPARE(dataRows(TextTable::read(table.write())), QList<QStringList>({{"a", "b"}}));
}

void TestTextTable::addLineWarnsOncePerMismatchedLine()
{
    MessageLog log;
    TextTable table;
    table.addComment("note");
    table.addFields({"a", "b"});
    table.addFields({"c", "d"});
    // The comment has no fields and takes no part in the comparison, so the first row after it
    // brings no warning.
    QVERIFY(log.texts(QtWarningMsg).isEmpty());
    table.addFields({"e"});
    QCOMPARE(log.texts(QtWarningMsg).size(), 1);
    QVERIFY(log.texts(QtWarningMsg).first().contains("field count mismatch when adding new line: (e)"));
    // Three earlier rows have another count, two of them with two fields and one with a single
    // field, but together they give one warning. The comment is not among the three.
    table.addFields({"f", "g", "h"});
    QCOMPARE(log.texts(QtWarningMsg).size(), 2);
    QVERIFY(log.texts(QtWarningMsg).last().contains("(f, g, h) differs from 3 line(s)"));
    // A mismatched row is warned about but still added, unlike in read(): one comment and four
    // rows make five lines. Rows added by hand come from no text line and have the number -1.
    QCOMPARE(table.lines().size(), 5);
    QCOMPARE(table.lines().last().lineNumber, -1);
}

void TestTextTable::matchHeadings()
{
    TextTable table = TextTable::read("# header\n name ,Comment,START\nclip,nice,10:00\n");
    // Wanted headings are found whatever their case and the blanks around them: " name " and
    // "START" match. Their positions are stored under lower-case keys.
    QVERIFY(table.matchHeadings({"Name", "Start"}));
    QVERIFY(table.lines().at(0).isHeading);
    QVERIFY(!table.lines().at(1).isHeading);
    const QMap<QString, int> positions = table.headingPositions();
    // The default of -1 tells a missing key from column 0, which value() would otherwise also
    // return.
    QCOMPARE(positions.value("name", -1), 0);
    QCOMPARE(positions.value("start", -1), 2);
    QCOMPARE(table.extraHeadings(), QStringList({"Comment"}));

    const TextTable::Line &line = table.lines().at(1);
    QCOMPARE(table.fieldByHeading("Name", line), QStringLiteral("clip"));
    QCOMPARE(table.fieldByHeading("name", line), QStringLiteral("clip"));
    QCOMPARE(table.fieldByHeading("Comment", line), QStringLiteral("nice"));
    // Extra headings keep their case.
    QVERIFY(table.fieldByHeading("comment", line).isNull());
    QVERIFY(table.fieldByHeading("Duration", line).isNull());

    // "Start" is column 2 and this line has one field, so the lookup must give a null string and
    // not read past the end.
    TextTable::Line shortLine;
    shortLine.fields = QStringList{"only"};
    QVERIFY(table.fieldByHeading("Start", shortLine).isNull());
}

void TestTextTable::defaultHeadingPositions()
{
    TextTable table = TextTable::read("clip,10:00\n");
    // When the headings are not found, the wanted names take columns 0, 1, 2 in the order given,
    // and the first line stays data. "End" then points at column 2 of a line with two fields,
    // hence the null string below.
    QVERIFY(!table.matchHeadings({"Name", "Start", "End"}));
    QCOMPARE(table.headingPositions(), (QMap<QString, int>{{"name", 0}, {"start", 1}, {"end", 2}}));
    QVERIFY(!table.lines().at(0).isHeading);
    QCOMPARE(table.fieldByHeading("Start", table.lines().at(0)), QStringLiteral("10:00"));
    QVERIFY(table.fieldByHeading("End", table.lines().at(0)).isNull());

    TextTable empty;
    QVERIFY(!empty.matchHeadings({"Name"}));
    QCOMPARE(empty.headingPositions().value("name", -1), 0);
}

void TestTextTable::containsField()
{
    TextTable table = TextTable::read("Name,Colour\nclip, Red \n");
    QVERIFY(table.containsField("colour"));
    QVERIFY(table.containsField(" red"));
    QVERIFY(!table.containsField("blue"));
    // Once the first line is known as the heading, the search leaves it out: "colour" was found
    // above and is not found now, while data is still matched in any case.
    QVERIFY(table.matchHeadings({"Name"}));
    QVERIFY(!table.containsField("colour"));
    QVERIFY(table.containsField("CLIP"));
}

void TestTextTable::roundTripOfAwkwardFields_data()
{
    QTest::addColumn<QString>("separator");
    QTest::newRow("comma") << ",";
    QTest::newRow("semicolon") << ";";
    QTest::newRow("tab") << "\t";
    QTest::newRow("detected") << "";
}

void TestTextTable::roundTripOfAwkwardFields()
{
    QFETCH(QString, separator);
    // Blanks at the edges are allowed here because write() quotes such fields, so they must come
    // back unchanged.
    const QList<QStringList> rows = awkwardRows(17, 400, 4, true);
    TextTable table;
    if (!separator.isEmpty())
        table.setSeparator(separator.at(0));
    for (const QStringList &row : rows)
        table.addFields(row);
    // A null QChar asks read() to detect the separator. The table was then written with the
    // default comma, and detection has to find it among fields full of semicolons.
    const TextTable back = TextTable::read(table.write(true), separator.isEmpty() ? QChar() : separator.at(0));
    // A row refused for its field count would be recorded here, which tells a bad split apart from
    // a wrong field value in the comparison that follows.
    QVERIFY(back.errors().isEmpty());
    QCOMPARE(dataRows(back), rows);
}

void TestTextTable::pythonReadsWhatWeWrite_data()
{
    QTest::addColumn<QString>("separator");
    QTest::newRow("comma") << ",";
    QTest::newRow("semicolon") << ";";
    QTest::newRow("tab") << "\t";
}

void TestTextTable::pythonReadsWhatWeWrite()
{
    KELM_REQUIRE_PROGRAMS({TestSupport::python()});
    QFETCH(QString, separator);
    const QList<QStringList> rows = awkwardRows(5, 300, 3, true);
    TextTable table;
    table.setSeparator(separator.at(0));
    for (const QStringList &row : rows)
        table.addFields(row);

    QTemporaryDir dir;
    QFile file(dir.filePath("table.csv"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(table.write(true));
    // Closing writes out what QFile still holds in its buffer; Python opens the file by name and
    // would otherwise see only part of it.
    file.close();

    // newline='' keeps Python from changing the line breaks inside fields, utf-8-sig drops the
    // mark that write(true) adds, and strict=True turns bad quoting into an error. json.dumps()
    // escapes non-ASCII characters, so the output does not depend on the locale.
    const QString script = QStringLiteral(
        "import csv, json, sys\n"
        "with open(sys.argv[1], newline='', encoding='utf-8-sig') as f:\n"
        "    rows = list(csv.reader(f, delimiter=sys.argv[2], strict=True))\n"
        "sys.stdout.write(json.dumps(rows))\n");
    QByteArray out;
    QVERIFY(runPython(script, {file.fileName(), separator}, &out));
    QCOMPARE(rowsFromJson(out), rows);
}

void TestTextTable::weReadWhatPythonWrites_data()
{
    // The quoting column holds the name of a constant in Python's csv module, which the script
    // looks up with getattr().
    QTest::addColumn<QString>("separator");
    QTest::addColumn<QString>("quoting");
    QTest::newRow("comma minimal") << "," << "QUOTE_MINIMAL";
    QTest::newRow("semicolon minimal") << ";" << "QUOTE_MINIMAL";
    QTest::newRow("comma all") << "," << "QUOTE_ALL";
    QTest::newRow("tab all") << "\t" << "QUOTE_ALL";
}

void TestTextTable::weReadWhatPythonWrites()
{
    KELM_REQUIRE_PROGRAMS({TestSupport::python()});
    QFETCH(QString, separator);
    QFETCH(QString, quoting);
    // Unquoted fields are trimmed on reading, so blanks at a field's edge only
    // survive when the writer quotes every field.
    const bool edgeBlanks = quoting == "QUOTE_ALL";
    const QList<QStringList> rows = awkwardRows(11, 300, 3, edgeBlanks);

    QTemporaryDir dir;
    QFile rowsFile(dir.filePath("rows.json"));
    QVERIFY(rowsFile.open(QIODevice::WriteOnly));
    rowsFile.write(rowsToJson(rows));
    rowsFile.close();
    const QString csvPath = dir.filePath("table.csv");

    // csv.writer ends rows with "\r\n" by default, and newline='' keeps that and the breaks inside
    // fields as they are. So this also checks that "\r\n" between rows is read as one line end.
    const QString script = QStringLiteral(
        "import csv, json, sys\n"
        "rows = json.load(open(sys.argv[1], encoding='utf-8'))\n"
        "with open(sys.argv[2], 'w', newline='', encoding='utf-8') as f:\n"
        "    csv.writer(f, delimiter=sys.argv[3], quoting=getattr(csv, sys.argv[4])).writerows(rows)\n");
    QByteArray out;
    QVERIFY(runPython(script, {rowsFile.fileName(), csvPath, separator, quoting}, &out));

    QFile csvFile(csvPath);
    QVERIFY(csvFile.open(QIODevice::ReadOnly));
    const TextTable table = TextTable::read(csvFile.readAll(), separator.at(0));
    QVERIFY(table.errors().isEmpty());
    QCOMPARE(dataRows(table), rows);
}

void TestTextTable::largeTablesStayLinear()
{
    // 200000 lines: a check against every earlier line on each add, or a
    // rescan of the pending text per line, takes minutes of processor time; the
    // linear road takes well under a second. The thread's own processor time is
    // measured, which a busy machine does not stretch as it stretches the clock.
    const int count = 200000;
    // Joins seconds and nanoseconds into whole milliseconds: 2 s and 500000000 ns give 2500. Only
    // differences between two calls on the same thread mean anything.
    const auto cpuMs = [] {
        timespec now{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        return qint64(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
    };
    const qint64 started = cpuMs();
    TextTable table;
    // The comma in the second field makes each row need quotes, so quoting and unquoting are part
    // of the measured work.
    for (int i = 0; i < count; ++i)
        table.addFields({QString::number(i), QStringLiteral("clip, take %1").arg(i), QStringLiteral("x")});
    const QByteArray text = table.write();
    const TextTable back = TextTable::read(text);
    QCOMPARE(back.lines().size(), count);
    QCOMPARE(back.lines().last().fields.at(1), QStringLiteral("clip, take %1").arg(count - 1));

    // One record of 100000 wrapped lines.
    QByteArray wrapped = "\"";
    // The quote stays open for all these lines, so the reader has to hold one growing record. Each
    // turn adds six characters, which makes the 600000 expected below.
    for (int i = 0; i < 100000; ++i)
        wrapped += "line,\n";
    wrapped += "\",end\n";
    const TextTable one = TextTable::read(wrapped);
    QCOMPARE(one.lines().size(), 1);
    QCOMPARE(one.lines().first().fields.at(0).size(), 600000);
    const qint64 spent = cpuMs() - started;
    QVERIFY2(spent < 20000, qPrintable(QString::number(spent)));
}

void TestTextTable::readerGivesTheLinesOfRead_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("separator");
    for (const quint32 seed : {1u, 2u, 3u}) {
        // Only the text of seed 2 begins with a byte-order mark, so the reader meets texts with
        // and without one.
        TextTable table;
        for (const QStringList &row : awkwardRows(seed, 40, 4, true))
            table.addFields(row);
        QTest::addRow("awkward fields %u", seed) << table.write(seed == 2) << QString();
    }
    QTest::newRow("wrapped, comments, mismatches")
        << QByteArray("# c\nh1,h2\n\"multi\r\n#x\rline\",v\n1,2,3\n\n , \n\"open,\nend\",w\n") << QString();
    QTest::newRow("tabs") << QByteArray("a\tb\n\"x\ty\"\tz\nq\n") << QString("\t");
    QTest::newRow("unclosed quote at the end") << QByteArray("a,b\n1,\"open\n2,3\n") << QString();
}

void TestTextTable::readerGivesTheLinesOfRead()
{
    QFETCH(QByteArray, text);
    QFETCH(QString, separator);
    const QChar chosen = separator.isEmpty() ? QChar() : separator.at(0);
    const TextTable table = TextTable::read(text, chosen);
    // Blocks of 1 and 3 bytes cut through characters, quotes and "\r\n" pairs, while 1 << 20 is
    // larger than these texts. The result must not depend on the size.
    for (const qint64 blockSize : {1, 3, 1 << 20}) {
        TestSupport::TrickleBuffer device(text, blockSize);
        TextTable::Reader reader(&device, chosen);
        QList<QStringList> fields;
        QList<int> lineNumbers;
        TextTable::Line line;
        while (reader.next(&line)) {
            fields.append(line.fields);
            lineNumbers.append(line.lineNumber);
        }
        QCOMPARE(fields, dataRows(table));
        QList<int> expectedNumbers;
        // No comment filter is needed here, since read() leaves comments out of lines(); the
        // numbers therefore pair up with the rows from dataRows().
        for (const TextTable::Line &l : table.lines())
            expectedNumbers.append(l.lineNumber);
        QCOMPARE(lineNumbers, expectedNumbers);
        // The errors are compared after the loop, when the reader has seen the whole text.
        QCOMPARE(reader.errors(), table.errors());
        QVERIFY(!reader.failed());
    }
}

void TestTextTable::htmlPage()
{
    HtmlTable table;
    table.title = "Log <1>";
    // The flag of a cell tells text from image: with true, the string becomes the src of an img
    // element, as the second cell of the row shows.
    table.headings = {{false, "Name"}, {false, "Thumb"}};
    table.rows = {{{false, "a & b"}, {true, "img/1.png"}}};
    const QByteArray html = table.toHtml();
    // In text, "<" and "&" are escaped and ">" is left as it is, so "Log <1>" becomes "Log
    // &lt;1>". The title appears both in the head and as the h3 of the body.
    QVERIFY(html.startsWith("<!DOCTYPE HTML>\n<html>\n    <head>\n        <meta charset=\"UTF-8\"/>\n"
                            "        <title>Log &lt;1></title>\n        <style type=\"text/css\">\nbody "));
    QVERIFY(html.contains("font-weight: 700; }img         { vertical-align: middle; padding: 2px; }\n</style>"));
    QVERIFY(html.contains("    <body>\n        <h3>Log &lt;1></h3>\n        <table>\n            <tr>\n"
                          "                <th>Name</th>\n                <th>Thumb</th>\n            </tr>\n"
                          "            <tr>\n                <td>a &amp; b</td>\n                <td>\n"
                          "                    <img src=\"img/1.png\"/>\n                </td>\n"
                          "            </tr>\n        </table>\n    </body>\n</html>\n"));

    // A table with nothing set must leave these elements out altogether, not write them empty.
    HtmlTable bare;
    const QByteArray plain = bare.toHtml();
    QVERIFY(!plain.contains("<title>"));
    QVERIFY(!plain.contains("<h3>"));
    QVERIFY(!plain.contains("<tr>"));
}

// This main sets up a QCoreApplication, so no display is needed. The moc output is included below
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestTextTable)
#include "tst_texttable.moc"
