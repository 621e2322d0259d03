/*
 * Checks how custom metadata fields are defined, read, converted and written against a MariaDB
 * server. Before each test, defineFields() stores the same six field definitions for three record
 * kinds, and each field key is also the name of a column in the value tables. Values go in through
 * plain SQL or setMarkerValue() and come back as a variant map keyed by column name. Since those
 * names become part of the SQL text, the last test checks that unsuitable ones are refused.
 */
#include "databasetest.h"

#include "database/databaseutil.h"
#include "database/sqlcustommetadata.h"

#include <QtTest>

using TestSupport::MariaDbServer;
namespace CMD = SQL::CustomMetaData;

namespace {

// The same six fields for each record kind, over the value columns of the schema.
bool defineFields()
{
    QStringList rows;
    const QList<QPair<const char *, const char *>> fields = {
        {"cf_text", "QString"}, {"cf_bool", "bool"},       {"cf_int", "int"},
        {"cf_double", "double"}, {"cf_date", "QDateTime"}, {"cf_list", "QStringList"},
    };
    // Runs on across the kinds so that ids and uuids stay unique: the first field of kind 1 gets 7
    // and a uuid ending in 000000000007.
    int n = 0;
    for (int kind = 0; kind < 3; ++kind) {
        for (const auto &f : fields) {
            ++n;
            // Each arg() call fills the lowest markers left: first the id, then the same number
            // padded to twelve digits, then key and type together, and the kind last. Changing the
            // order of the calls would mix up the columns.
            rows << QStringLiteral("(%1, '{00000000-0000-0000-0000-%2}', '%3', '%4', %5)")
                        .arg(n)
                        .arg(n, 12, 10, QLatin1Char('0'))
                        .arg(QLatin1String(f.first), QLatin1String(f.second))
                        .arg(kind);
        }
    }
    return MariaDbServer::exec(QStringLiteral("INSERT INTO kelm_custom.custom_fields VALUES ") + rows.join(','));
}


} // namespace

class TestSqlCustomMetaData : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { KELM_DB_INIT_TESTCASE(); }
    void init()
    {
        KELM_DB_INIT();
        // The tests after this expect exactly these 18 rows, so they go in once the database has
        // been prepared.
        QVERIFY(defineFields());
    }

    void definitions()
    {
        const QList<Kelm::CustomMetaDataFieldData> fields = CMD::fieldsFor(1);
        // Only the six definitions of the kind asked for are returned, out of 18.
        QCOMPARE(fields.size(), 6);
        QCOMPARE(fields[0].dbKey(), QStringLiteral("cf_text"));
        QCOMPARE(fields[0].type(), int(QMetaType::QString));
        QCOMPARE(fields[4].type(), int(QMetaType::QDateTime));
        QCOMPARE(fields[5].type(), int(QMetaType::QStringList));
        QCOMPARE(int(fields[0].extends()), 1);
        // This lookup takes the key without a kind. That works here because each key has the same
        // type for all three kinds.
        QCOMPARE(CustomField::type(QStringLiteral("cf_bool")), int(QMetaType::Bool));
        DatabaseTest::LogCapture log;
        QCOMPARE(CustomField::type(QStringLiteral("cf_nothing")), 0);
        QVERIFY(log.contains(QStringLiteral("CustomField::type: could not retrieve type for")));
    }

    void readConversions_data()
    {
        // Qt Test calls this function to fill the table for readConversions(), which then runs
        // once for each row, with init() before each run.
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("stored"); // SQL literal
        QTest::addColumn<bool>("typed");
        QTest::addColumn<QVariant>("expected");
        const QVariant invalid;
        QTest::newRow("text") << "cf_text" << "'plain'" << true << QVariant(QStringLiteral("plain"));
        QTest::newRow("one-element array") << "cf_text" << "'[\"one\"]'" << true << QVariant(QStringLiteral("one"));
        // An empty array becomes an empty string, whereas NULL text further down stays invalid.
        QTest::newRow("empty array") << "cf_text" << "'[]'" << true << QVariant(QString(""));
        QTest::newRow("two-element array") << "cf_text" << "'[\"a\",\"b\"]'" << true
                                           << QVariant(QVariantList{QStringLiteral("a"), QStringLiteral("b")});
        // The text looks like an array but doesn't parse as JSON, so it is returned unchanged.
        QTest::newRow("brackets, no JSON") << "cf_text" << "'[not json]'" << true
                                           << QVariant(QStringLiteral("[not json]"));
        QTest::newRow("bool 0") << "cf_bool" << "0" << true << QVariant(false);
        QTest::newRow("bool 1") << "cf_bool" << "1" << true << QVariant(true);
        QTest::newRow("bool 2") << "cf_bool" << "2" << true << QVariant(true);
        // With typed set, NULL turns into the default of the field's type: false, 0 or 0.0. Text
        // is the exception and stays invalid, and without typed the NULL bool does too.
        QTest::newRow("null bool typed") << "cf_bool" << "NULL" << true << QVariant(false);
        QTest::newRow("null bool untyped") << "cf_bool" << "NULL" << false << invalid;
        QTest::newRow("null int typed") << "cf_int" << "NULL" << true << QVariant(0);
        QTest::newRow("null double typed") << "cf_double" << "NULL" << true << QVariant(0.0);
        QTest::newRow("null text typed") << "cf_text" << "NULL" << true << invalid;
        QTest::newRow("int") << "cf_int" << "17" << true << QVariant(17);
        // The column stores no time zone; the value is taken to be UTC.
        QTest::newRow("date") << "cf_date" << "'2024-07-08 09:10:11'" << true
                              << QVariant(QDateTime(QDate(2024, 7, 8), QTime(9, 10, 11), Qt::UTC));
        QTest::newRow("list") << "cf_list" << "'[\"x\",\"y\"]'" << true
                              << QVariant(QVariantList{QStringLiteral("x"), QStringLiteral("y")});
    }

    void readConversions()
    {
        QFETCH(QString, column);
        QFETCH(QString, stored);
        QFETCH(bool, typed);
        QFETCH(QVariant, expected);
        // The value is already an SQL literal, with its own quotes or as NULL, so it is pasted in
        // and not bound.
        QVERIFY(MariaDbServer::exec(
            QStringLiteral("INSERT INTO kelm_custom.link_custom_asset_meta_data ( asset_id, %1 ) VALUES ( 5, %2 )")
                .arg(column, stored)));
        const QVariantMap values = CMD::assetValues(5, typed);
        // Only one column was filled, yet all six fields must be in the map.
        QCOMPARE(values.size(), 6);
        const QVariant value = values.value(column);
        QCOMPARE(value, expected);
        // Comparing two QDateTime values compares moments, so on a machine set to UTC a local time
        // would pass the check above. The time spec is therefore checked on its own.
        if (expected.userType() == QMetaType::QDateTime)
            QCOMPARE(value.toDateTime().timeSpec(), Qt::UTC);
    }

    void missingRowsAndIds()
    {
        // Log entry 9 has no row, and the result is the same as for a row full of NULLs: all
        // fields are present with their typed defaults.
        const QVariantMap entry = CMD::logEntryValues(9, CMD::fieldsFor(1));
        QCOMPARE(entry.size(), 6);
        QCOMPARE(entry.value(QStringLiteral("cf_bool")), QVariant(false));
        QCOMPARE(entry.value(QStringLiteral("cf_int")), QVariant(0));
        QVERIFY(!entry.value(QStringLiteral("cf_text")).isValid());
        DatabaseTest::StatementCounter s;
        // An id of 0 or an empty list of fields leaves nothing to ask for, so both calls return
        // before any statement.
        QVERIFY(CMD::assetValues(0, true).isEmpty());
        QVERIFY(CMD::assetValues(3, {}, true).isEmpty());
        QCOMPARE(s.count(), 0);
    }

    void markerValues()
    {
        QString table;
        QString key;
        QVERIFY(CMD::tableForKind(2, &table, &key));
        QVERIFY(!CMD::hasRow(2, table, key, 12));
        // Marker 12 has no row yet, so the first write also creates it. As the calls below show, 1
        // means something was written, 2 means it was already so, and 0 means failure.
        QCOMPARE(CMD::setMarkerValue(12, QStringLiteral("cf_text"), QStringLiteral("note")), 1);
        QCOMPARE(CMD::ensureRow(2, table, key, 12), 2);
        QCOMPARE(CMD::setMarkerValue(12, QStringLiteral("cf_text"), QStringLiteral("note")), 2);
        // The text "41" is accepted for an int field because it converts; "not a number" below
        // doesn't and is refused.
        QCOMPARE(CMD::setMarkerValue(12, QStringLiteral("cf_int"), QStringLiteral("41")), 1);
        // CONCAT gives NULL if either part is NULL, so this result proves that both values are in
        // the row.
        QCOMPARE(MariaDbServer::scalar(QStringLiteral("SELECT CONCAT(cf_text, cf_int) FROM kelm_custom.link_custom_marker_data "
                                                      "WHERE marker_id = 12"))
                     .toString(),
                 QStringLiteral("note41"));
        DatabaseTest::LogCapture log;
        QCOMPARE(CMD::setMarkerValue(12, QStringLiteral("cf_int"), QStringLiteral("not a number")), 0);
        QVERIFY(log.contains(QStringLiteral("CustomMetaDataField::setValue: unexpected type")));
    }

    // Column names reach the statement text only from the field definitions.
    void columnNamesAreChecked()
    {
        QVERIFY(MariaDbServer::exec(QStringLiteral(
            "INSERT INTO kelm_custom.custom_fields VALUES (99, '{00000000-0000-0000-0000-000000000099}', "
            "'cf_text=1 WHERE 0; --', 'QString', 2)")));
        QVERIFY(MariaDbServer::exec(
            QStringLiteral("INSERT INTO kelm_custom.link_custom_marker_data ( marker_id, cf_text ) VALUES (3, 'kept')")));
        DatabaseTest::LogCapture log;
        // Defined, but no plain identifier.
        QCOMPARE(CMD::setMarkerValue(3, QStringLiteral("cf_text=1 WHERE 0; --"), QStringLiteral("x")), 0);
        // A plain identifier that is no field of markers.
        QCOMPARE(CMD::setMarkerValue(3, QStringLiteral("marker_id"), 4), 0);
        // Exactly two messages: each of the two refused writes logs once.
        QVERIFY(log.count(QStringLiteral("CustomMetaDataField::setValue: refusing the column")) == 2);

        const QVariantMap values = CMD::valuesForKind(2, QStringLiteral("link_custom_marker_data"),
                                                      QStringLiteral("marker_id"), 3, true);
        QCOMPARE(values.value(QStringLiteral("cf_text")), QVariant(QStringLiteral("kept")));
        // The refused field keeps its entry in the map, and the other columns are still read.
        QVERIFY(values.contains(QStringLiteral("cf_text=1 WHERE 0; --")));
        QVERIFY(log.contains(QStringLiteral("SQL::CustomMetaData::values: refusing the column name")));

        // Only the value tables of the record kinds are accepted.
        QVERIFY(!CMD::hasRow(2, QStringLiteral("custom_fields"), QStringLiteral("custom_field_id"), 99));
        // 18 definitions plus the one added here make 19. Row 99 does exist, so hasRow() gave
        // false because of the table and not for lack of a row.
        QCOMPARE(MariaDbServer::scalar(QStringLiteral("SELECT COUNT(*) FROM kelm_custom.custom_fields")).toInt(), 19);
        // Still 3: the refused write to marker_id did not change the key.
        QCOMPARE(MariaDbServer::scalar(QStringLiteral("SELECT marker_id FROM kelm_custom.link_custom_marker_data"))
                     .toInt(),
                 3);
    }
};

QTEST_GUILESS_MAIN(TestSqlCustomMetaData)
#include "tst_sqlcustommetadata.moc"
