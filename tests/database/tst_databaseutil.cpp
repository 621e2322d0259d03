/*
 * Exercises the helper functions that run SQL for the rest of the program and turn the results
 * into plain values. Statements go through DatabaseUtil, while a separate access to the MariaDB
 * server prepares rows and verifies what was really stored, so an error in the helpers can't hide
 * itself. Where a helper is meant to warn or to mask a value, a log capture is set up before the
 * call and searched afterwards. Query logging is a global switch that init turns off before each
 * test. The last tests cover conversions that need no statement.
 */
#include "databasetest.h"

#include "database/databaseutil.h"
#include "database/secretvalue.h"

#include <QSqlError>
#include <QtTest>

#include <ctime>

using TestSupport::MariaDbServer;

// The member q is the schema name handed to nearly every helper call. The slots run in declaration
// order, with init before each test and each data row.
class TestDatabaseUtil : public QObject
{
    Q_OBJECT

    const QString q = QStringLiteral("quillmere");

private slots:
    void initTestCase()
    {
        // A zone far from UTC, so a value shifted by the local offset shows.
        qputenv("TZ", "Pacific/Auckland");
        // Makes the C runtime take up the changed TZ variable; it has to happen before the first
        // conversion between local time and UTC.
        tzset();
        KELM_DB_INIT_TESTCASE();
    }
    void init()
    {
        KELM_DB_INIT();
        // A debugging test that fails returns before its own reset, so the switch is cleared here
        // for the next one.
        DatabaseUtil::setDebugQueries(false);
    }

    void checkWarnings_data()
    {
        // The expected warning is a part of a log line, and an empty one means that no warning may
        // appear. The queries are built to count 0 rows, which relies on the tables being empty.
        QTest::addColumn<QString>("statement");
        QTest::addColumn<QVariantList>("values");
        QTest::addColumn<QString>("warning");
        const QString count = QStringLiteral("SELECT COUNT(*) FROM quillmere.zuv_tags WHERE tag = ?");
        QTest::newRow("clean") << count << QVariantList{QStringLiteral("a")} << QString();
        // The check counts question marks without regard to quotes, so it finds 2 for 1 value. The
        // server treats the quoted one as text, and the statement still runs properly.
        QTest::newRow("placeholder in quotes counts")
            << "SELECT COUNT(*) FROM quillmere.zuv_tags WHERE tag = '?' OR tag = ?" << QVariantList{QStringLiteral("a")}
            << "have 2 and 1 values";
        // Brackets are counted inside quotes as well: COUNT(*) is balanced, and the ')' in the
        // text makes it one opening against two closing.
        QTest::newRow("bracket") << "SELECT COUNT(*) FROM quillmere.zuv_tags WHERE tag = ')'" << QVariantList{}
                                 << "DatabaseUtil: bracket mismatch in:";
        // An index of -1 is reported whether it stands in the SQL text or is passed as a value, as
        // in the next row.
        QTest::newRow("literal -1") << "SELECT COUNT(*) FROM quillmere.zuv_backups WHERE backup_id = '-1'"
                                    << QVariantList{} << "DatabaseUtil: invalid index in values:";
        QTest::newRow("bound -1") << "SELECT COUNT(*) FROM quillmere.zuv_backups WHERE backup_id = ?"
                                  << QVariantList{-1} << "DatabaseUtil: invalid index in values:";
        QTest::newRow("local time")
            << "SELECT COUNT(*) FROM quillmere.zuv_tags WHERE ? IS NULL"
            << QVariantList{QDateTime(QDate(2024, 5, 1), QTime(12, 0), Qt::LocalTime)}
            << "DatabaseUtil: QDateTime was not in UTC:";
        // A default QDateTime counts as local time, but being null it has no digits that could be
        // shifted, so it must not be reported. The condition is true for it, and the count is 0
        // only because the table has no rows.
        QTest::newRow("null time") << "SELECT COUNT(*) FROM quillmere.zuv_tags WHERE ? IS NULL"
                                   << QVariantList{QVariant(QDateTime())} << QString();
    }

    void checkWarnings()
    {
        QFETCH(QString, statement);
        QFETCH(QVariantList, values);
        QFETCH(QString, warning);
        DatabaseTest::LogCapture log;
        // The check only advises: the statement runs in every case.
        QCOMPARE(DatabaseUtil::selectSingleInt(statement, q, values), 0);
        if (warning.isEmpty()) {
            // Searching for the common prefix catches any warning of the check, and the whole log
            // is printed on failure to show which one it was.
            QVERIFY2(!log.contains(QStringLiteral("DatabaseUtil:")), qPrintable(log.lines().join('\n')));
        } else {
            QVERIFY2(log.contains(warning), qPrintable(log.lines().join('\n')));
        }
    }

    void singleResults()
    {
        // Two rows serve all the cases below: one with text, one with NULL. A single result takes
        // the first row, 3, and logs that there were more.
        QVERIFY(MariaDbServer::exec(QStringLiteral("INSERT INTO quillmere.zuv_backups VALUES (3, 'b'), (4, NULL)")));
        DatabaseTest::LogCapture log;
        QCOMPARE(DatabaseUtil::selectSingleInt(
                     QStringLiteral("SELECT backup_id FROM quillmere.zuv_backups ORDER BY backup_id"), q),
                 3);
        QVERIFY(log.contains(QStringLiteral("Multiple results for what should have been a single result query:")));
        // NULL, no row at all and a failed statement all come back as -1, so a caller can't tell
        // them apart by the value.
        QCOMPARE(DatabaseUtil::selectSingleInt(QStringLiteral("SELECT NULL"), q), -1);
        QCOMPARE(DatabaseUtil::selectSingleInt(QStringLiteral("SELECT 1 FROM quillmere.zuv_tags"), q), -1);
        QCOMPARE(DatabaseUtil::selectSingleInt(QStringLiteral("SELECT nonsense FROM nowhere"), q), -1);
        QCOMPARE(DatabaseUtil::selectSingleResult(
                     QStringLiteral("SELECT tag FROM quillmere.zuv_backups WHERE backup_id = ?"), q, {3}),
                 QStringLiteral("b"));
        // Bytes columns are read as UTF-8.
        QVERIFY(MariaDbServer::exec(QString::fromUtf8("INSERT INTO quillmere.media_spaces ( media_space_id, "
                                                      "media_space_name ) VALUES ( 1, 'Gr\xc3\xbc\xc3\x9f' )")));
        // The name holds two letters of two bytes each in UTF-8. Read byte by byte they would come
        // out as four characters.
        QCOMPARE(DatabaseUtil::selectSingleResult(
                     QStringLiteral("SELECT media_space_name FROM quillmere.media_spaces WHERE media_space_id = ?"), q,
                     {1}),
                 QString::fromUtf8("Gr\xc3\xbc\xc3\x9f"));
        QCOMPARE(DatabaseUtil::selectIntList(
                     QStringLiteral("SELECT backup_id FROM quillmere.zuv_backups ORDER BY backup_id"), q),
                 (QList<int>{3, 4}));
        // Text that is no number becomes 0 and NULL becomes -1, so 'b' and NULL give 0 and -1.
        // Each row keeps its place in the list.
        QCOMPARE(DatabaseUtil::selectIntList(QStringLiteral("SELECT tag FROM quillmere.zuv_backups ORDER BY backup_id"),
                                             q),
                 (QList<int>{0, -1}));
    }

    void rows()
    {
        QVERIFY(MariaDbServer::exec(QStringLiteral("INSERT INTO quillmere.zuv_backups VALUES (3, 'b'), (4, 'c')")));
        const QString all = QStringLiteral("SELECT backup_id, tag FROM quillmere.zuv_backups ORDER BY backup_id");
        const QList<QVariantList> rows = DatabaseUtil::executeMultiRowSelectQuery(all, q, 2);
        QCOMPARE(rows.size(), 2);
        QCOMPARE(rows[1], (QVariantList{4, QStringLiteral("c")}));
        // The last argument says how many columns to read from each row. With 0 there is still one
        // list per row, two empty ones here, which differs from a result without rows.
        QCOMPARE(DatabaseUtil::executeMultiRowSelectQuery(all, q, 0), (QList<QVariantList>{{}, {}}));
        DatabaseTest::LogCapture log;
        QCOMPARE(DatabaseUtil::executeMultiColumnSelectQuery(all, q, 2), (QVariantList{3, QStringLiteral("b")}));
        QVERIFY(log.contains(QStringLiteral("executeMultiColumnSelectQuery: returned more than 1 row of results")));
        // No row gives an empty list, not a list of two null values.
        QVERIFY(DatabaseUtil::executeMultiColumnSelectQuery(all + QStringLiteral(" LIMIT 0"), q, 2).isEmpty());
    }

    void writes()
    {
        int id = -1;
        // The new row's id is written through the optional last argument, and the call below does
        // without it.
        QVERIFY(DatabaseUtil::executeInsert(QStringLiteral("INSERT INTO quillmere.zuv_backups ( tag ) VALUES( ? )"), q,
                                            {QStringLiteral("t")}, &id));
        QVERIFY(id > 0);
        QVERIFY(DatabaseUtil::executeInsert(QStringLiteral("INSERT INTO quillmere.zuv_backups ( tag ) VALUES( ? )"), q,
                                            {QStringLiteral("u")}));
        // Inserting the id from above again violates the primary key. On failure the caller's
        // variable has to keep its value, 77 here.
        int untouched = 77;
        QVERIFY(!DatabaseUtil::executeInsert(QStringLiteral("INSERT INTO quillmere.zuv_backups ( backup_id ) VALUES( ? )"),
                                             q, {id}, &untouched));
        QCOMPARE(untouched, 77);

        const QString del = QStringLiteral("DELETE FROM quillmere.zuv_backups WHERE backup_id = ?");
        // The same statement twice gives two results: the first call removes the row, the second
        // finds nothing, which is no failure. Only a statement the server rejects counts as
        // DeleteFailed.
        QCOMPARE(DatabaseUtil::executeDelete(del, q, {id}), int(DatabaseUtil::RowsAffected));
        QCOMPARE(DatabaseUtil::executeDelete(del, q, {id}), int(DatabaseUtil::NoRowAffected));
        QCOMPARE(DatabaseUtil::executeDelete(QStringLiteral("DELETE FROM quillmere.nowhere"), q),
                 int(DatabaseUtil::DeleteFailed));
        // An update reports whether the statement ran, not whether it changed anything: WHERE 0
        // matches no row and still returns true.
        QVERIFY(DatabaseUtil::executeUpdate(QStringLiteral("UPDATE quillmere.zuv_backups SET tag = 'x' WHERE 0"), q));
        QVERIFY(!DatabaseUtil::executeUpdate(QStringLiteral("UPDATE quillmere.nowhere SET a = 1"), q));
    }

    void dateTimesKeepTheirDigits()
    {
        // In Auckland, 13 hours ahead on that day, this moment is 12:30:15 on 1 March. A local
        // time that slipped through would change the hour, the day and the month, and 29 February
        // also tests the leap day.
        const QDateTime utc(QDate(2024, 2, 29), QTime(23, 30, 15), Qt::UTC);
        QVERIFY(DatabaseUtil::executeInsert(
            QStringLiteral("INSERT INTO quillmere.locked_locations ( media_space_location_id, until ) VALUES( 1, ? )"), q,
            {DatabaseUtil::toUtc(utc.toLocalTime())}));
        // The server formats the value as text, so no date conversion on the client can cover up
        // wrong digits in the table.
        QCOMPARE(MariaDbServer::scalar(QStringLiteral("SELECT DATE_FORMAT(until, '%Y-%m-%d %H:%i:%s') FROM "
                                                      "quillmere.locked_locations"))
                     .toString(),
                 QStringLiteral("2024-02-29 23:30:15"));
        const QVariantList row = DatabaseUtil::executeMultiColumnSelectQuery(
            QStringLiteral("SELECT until FROM quillmere.locked_locations"), q, 1);
        QCOMPARE(row.size(), 1);
        // The digits read back have to be taken as UTC unchanged. Converted as if they were
        // Auckland time they would give 10:30:15, 13 hours too early.
        const QDateTime read = DatabaseUtil::markUtc(row[0].toDateTime());
        QCOMPARE(read.timeSpec(), Qt::UTC);
        QCOMPARE(read, utc);
    }

    void debugQueries()
    {
        DatabaseUtil::setDebugQueries(true);
        DatabaseTest::LogCapture log;
        // The text around the filler, SELECT, a space and two quotes, takes 9 characters, so 1015
        // letters make exactly 1024. A statement of that length is still logged whole.
        const QString whole = QStringLiteral("SELECT '%1'").arg(QString(1024 - 9, QLatin1Char('a')));
        QCOMPARE(whole.size(), 1024);
        DatabaseUtil::selectSingleResult(whole, q);
        QVERIFY(log.contains(QStringLiteral("query: ") + whole));

        const QString longer = QStringLiteral("SELECT '%1'").arg(QString(2000 - 9, QLatin1Char('b')));
        DatabaseUtil::selectSingleResult(longer, q);
        // A long statement is shortened to its first 64 and last 24 characters plus the full
        // length, 2000 here. The closing quote lies in the last part, so both ends can be
        // recognised.
        const QString expected =
            QStringLiteral("query: \"%1...%2\" length: 2000").arg(longer.left(64), longer.right(24));
        QVERIFY2(log.contains(expected), qPrintable(log.lines().join('\n')));
        DatabaseUtil::setDebugQueries(false);
    }

    void secretsAreNeverPrinted()
    {
        const QString password = QStringLiteral("s3cr3t-value-99");
        DatabaseUtil::setDebugQueries(true);
        DatabaseTest::LogCapture log;
        // Fails with a duplicate key, so the failure report prints the values.
        QVERIFY(MariaDbServer::exec(QStringLiteral("INSERT INTO quillmere.zuv_tags VALUES ('dup')")));
        // There is one placeholder but two values. The second one has nothing to be bound to and
        // could only get into the log through a message that lists the values.
        QVERIFY(!DatabaseUtil::executeInsert(QStringLiteral("INSERT INTO quillmere.zuv_tags ( tag ) VALUES( ? )"), q,
                                             {Database::secret(QStringLiteral("dup")), Database::secret(password)}));
        QVERIFY(DatabaseUtil::executeInsert(QStringLiteral("INSERT INTO quillmere.zuv_tags ( tag ) VALUES( ? )"), q,
                                            {Database::secret(password)}));
        DatabaseUtil::setDebugQueries(false);
        // Shows that values were logged in masked form. Without this the search below would also
        // pass if nothing had been logged at all.
        QVERIFY(log.contains(QStringLiteral("******")));
        for (const QString &line : log.lines())
            QVERIFY2(!line.contains(password), qPrintable(line));
        // The secret itself was bound.
        QCOMPARE(MariaDbServer::scalar(QStringLiteral("SELECT COUNT(*) FROM quillmere.zuv_tags WHERE tag = '%1'")
                                           .arg(password))
                     .toInt(),
                 1);
    }

    void fieldNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("field");
        // The numbers are the values of the field enum, so renumbering it fails here. Names are
        // case-sensitive: "clipname" gives 33, while "Clipname" falls to 53 like the empty and the
        // unknown name. Keywords, comments and comment share 39.
        const QList<QPair<const char *, int>> table = {
            {"project", 28}, {"project_id", 29}, {"project_folder_id", 30}, {"tape", 31}, {"clipname", 33},
            {"scene", 34},   {"take", 35},       {"keywords", 39},          {"comments", 39}, {"comment", 39},
            {"thumbnail", 40}, {"in", 42},       {"out", 43},               {"custom", 52}, {"Clipname", 53},
            {"", 53},        {"name", 53},
        };
        // The empty name gets a readable row title, as a blank one could not be told from a
        // missing title in the test output.
        for (const auto &row : table)
            QTest::newRow(row.first[0] ? row.first : "empty") << QString::fromLatin1(row.first) << row.second;
    }

    void fieldNames()
    {
        QFETCH(QString, name);
        QFETCH(int, field);
        QCOMPARE(int(DatabaseUtil::fieldFromName(name)), field);
    }

    void fieldTravelsInVariantsAndStreams()
    {
        // Looking the type up by name succeeds only if it has been registered under exactly this
        // text. Its size is pinned to 4 bytes.
        const int type = QMetaType::type("Kelm::Field");
        QVERIFY(type != QMetaType::UnknownType);
        QCOMPARE(QMetaType::sizeOf(type), 4);
        QByteArray bytes;
        {
            // The writing stream ends with the inner block, before the bytes are read back. A
            // variant with a custom type is written with its type name, so reading it needs both
            // the registration and stream operators for the type.
            QDataStream out(&bytes, QIODevice::WriteOnly);
            out << QVariant::fromValue(Kelm::ThumbnailField);
        }
        QDataStream in(bytes);
        QVariant back;
        in >> back;
        QCOMPARE(back.value<Kelm::Field>(), Kelm::ThumbnailField);
    }

    void smallConversions()
    {
        // Valid ids start at 1, which makes both 0 and the -1 of a failed select invalid.
        QVERIFY(!DatabaseUtil::isValidId(0));
        QVERIFY(!DatabaseUtil::isValidId(-1));
        QVERIFY(DatabaseUtil::isValidId(1));
        QVERIFY(!DatabaseUtil::colorFromValue(QVariant()).isValid());
        // The top byte 7f would be the alpha of a colour value. It is dropped, so the result is
        // 11, 22, 33 in hex and fully opaque, 255. A null value gives an invalid colour, not
        // black.
        const QColor c = DatabaseUtil::colorFromValue(QVariant(0x7f112233u));
        QCOMPARE(c, QColor(0x11, 0x22, 0x33));
        QCOMPARE(c.alpha(), 255);
        QCOMPARE(DatabaseUtil::variantToString(QByteArray("\xc3\xa9t\xc3\xa9")), QString::fromUtf8("\xc3\xa9t\xc3\xa9"));
        QCOMPARE(DatabaseUtil::variantToString(42), QStringLiteral("42"));
    }

    void identifiers_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("safe");
        // A name may start with a letter or an underscore, but not with a digit. Quotes, spaces
        // and punctuation are refused because they could end the name and start other SQL.
        QTest::newRow("plain") << "cf_text" << true;
        QTest::newRow("underscore first") << "_x1" << true;
        QTest::newRow("digit first") << "1abc" << false;
        QTest::newRow("quote") << "a`b" << false;
        QTest::newRow("injection") << "x=1; DROP TABLE y" << false;
        QTest::newRow("space") << "a b" << false;
        QTest::newRow("empty") << "" << false;
        // One character more than the 64 that MariaDB allows for a column or table name.
        QTest::newRow("65 long") << QString(65, QLatin1Char('a')) << false;
    }

    void identifiers()
    {
        QFETCH(QString, name);
        QFETCH(bool, safe);
        QCOMPARE(DatabaseUtil::isSafeIdentifier(name), safe);
    }
};

// A core application is enough even for the colour test, since QColor is a plain value that needs
// no window system.
QTEST_GUILESS_MAIN(TestDatabaseUtil)
#include "tst_databaseutil.moc"
