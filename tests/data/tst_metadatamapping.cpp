/*
 * Checks the import and export format table and how metadata mappings and their field mappings
 * read JSON, write it back, track marks and match file names. Format and file name rules run as
 * data tables, where a _data slot fills the rows and its partner fetches one row per run; the
 * other slots are plain sequences of calls. The tests build their own mapping objects, so no
 * record state passes from one to the next. Where a warning is part of the result, a local
 * MessageLog catches it, and where that log is created decides which calls are counted.
 */
#include "data/importexportformat.h"
#include "data/metadatamapping.h"
#include "support/messagelog.h"

#include <QtTest>

using TestSupport::MessageLog;

class TestMetadataMapping : public QObject
{
    Q_OBJECT

private slots:
    // QtTest finds these slots by name and calls baseFormats_data before baseFormats, so the two
    // names of a pair have to change together or QFETCH finds no data.
    void formatTable();
    void newMappingJson();
    void baseFormats_data();
    void baseFormats();
    void fileNameRules_data();
    void fileNameRules();
    void fieldMappingJson();
    void fieldMappingsSet();
    void idReachesFieldMappings();
};

void TestMetadataMapping::formatTable()
{
    // Name to format must undo format to name. The flag is reset on each pass, so a true left from
    // the format before cannot hide a failed lookup.
    for (AssetIO::ImportExportFormat format : AssetIO::importExportFormats()) {
        bool found = false;
        QCOMPARE(AssetIO::importExportFormatFromEnumName(AssetIO::importExportFormatEnumName(format), &found), format);
        QVERIFY(found);
    }
    // Starts as true so that the lookup has to write false itself. The name differs from a real
    // one only in case, which pins the lookup as case-sensitive.
    bool found = true;
    AssetIO::importExportFormatFromEnumName(QStringLiteral("importexportxml"), &found);
    QVERIFY(!found);
    // 27 is the last number accepted and 28 the first refused, so a new format numbered 28 makes
    // this check fail until both numbers move.
    AssetIO::importExportFormatFromInt(28, &found);
    QVERIFY(!found);
    QCOMPARE(AssetIO::importExportFormatFromInt(27, &found), AssetIO::ImportExportFileName);
    MessageLog log;
    // QCOMPARE treats a null and an empty string as equal, so the returned suffix does not tell
    // PDF from the file path format. The warning does: PDF logs one, the file path format logs
    // none.
    QCOMPARE(AssetIO::importExportFormatSuffix(AssetIO::ImportExportPDF), QString());
    QVERIFY(log.contains(QtWarningMsg, "no standard suffix for"));
    // The PDF warning would still be in the log and fail the isEmpty check below.
    log.clear();
    QCOMPARE(AssetIO::importExportFormatSuffix(AssetIO::ImportExportFilePath), QStringLiteral(""));
    QVERIFY(log.warnings().isEmpty());
    QCOMPARE(AssetIO::formatName(AssetIO::ImportExportR3DDevice), QStringLiteral("ImportExportR3DDevice"));
}

void TestMetadataMapping::newMappingJson()
{
    // A full write of an untouched mapping. Id, uuid and status are left out rather than written
    // as placeholders, while the remaining keys show the defaults.
    const QVariantMap json = Kelm::MetadataMapping().toJSON(0).toMap();
    QVERIFY(!json.contains("metadata_mapping_id"));
    QVERIFY(!json.contains("metadata_mapping_uuid"));
    QVERIFY(!json.contains("import_status"));
    // The format goes out as its enum name, although a number is accepted on reading, as the
    // baseFormats rows show.
    QCOMPARE(json.value("base_format"), QVariant("ImportExportXML"));
    QCOMPARE(json.value("file_name_match_rule"), QVariant("*.xml"));
    QCOMPARE(json.value("mediaspace_match_rule"), QVariant("*"));
    QCOMPARE(json.value("allow_manual_import"), QVariant(true));
    QCOMPARE(json.value("enabled"), QVariant(true));
    QCOMPARE(json.value("associate_sidecar"), QVariant(false));
    QCOMPARE(json.value("import_type"), QVariant("sample-file"));
    QCOMPARE(json.value("field_mappings"), QVariant(QVariantList()));
}

void TestMetadataMapping::baseFormats_data()
{
    QTest::addColumn<QVariant>("baseFormat");
    QTest::addColumn<QString>("fileFormat");
    QTest::addColumn<int>("format");
    QTest::addColumn<int>("warnings");
    // Whether name and file format were read by an earlier reading, not with the format.
    QTest::addColumn<bool>("held");
    // A key name is taken as it stands: the pdf file format beside it neither changes the result
    // nor causes a warning.
    QTest::newRow("key name") << QVariant("ImportExportFCPXML") << "pdf" << 5 << 0 << false;
    QTest::newRow("number fits") << QVariant(5) << "xml" << 5 << 0 << false;
    // 10 does not go with XML, so it becomes 2 and logs two warnings. The upper case spelling
    // shows that the file format is compared without regard to case.
    QTest::newRow("number converted") << QVariant(10) << "XML" << 2 << 2 << false;
    // With pdf there is no format to convert to, so 13 stays and only one warning is logged.
    QTest::newRow("nothing fits") << QVariant(13) << "pdf" << 13 << 1 << false;
    // An unknown name ends as 0 with one warning, while a missing key, in the next row, gives 2
    // silently.
    QTest::newRow("unreadable") << QVariant("fancy") << "xml" << 0 << 1 << false;
    QTest::newRow("missing") << QVariant() << "xml" << 2 << 0 << false;
    QTest::newRow("held file format fits") << QVariant(5) << "xml" << 5 << 0 << true;
    QTest::newRow("number converted by the held file format") << QVariant(10) << "XML" << 2 << 2 << true;
}

void TestMetadataMapping::baseFormats()
{
    QFETCH(QVariant, baseFormat);
    QFETCH(QString, fileFormat);
    QFETCH(int, format);
    QFETCH(int, warnings);
    QFETCH(bool, held);
    QVariantMap json{ { "name", "m" }, { "file_format", fileFormat } };
    Kelm::MetadataMapping mapping;
    // The first reading supplies name and file format, then the body is emptied. The second
    // reading gets only base_format and has to judge it by the file format the mapping already
    // holds.
    if (held) {
        QVERIFY(mapping.fromJSON(json));
        json.clear();
    }
    // The "missing" row carries an invalid QVariant; the key is then left out altogether, which is
    // not the same input as a null value.
    if (baseFormat.isValid())
        json.insert("base_format", baseFormat);
    // Created after the held reading, so warnings from that reading do not enter the count.
    MessageLog log;
    // Reading succeeds in all rows, even for "fancy": a bad base format costs a warning, not the
    // whole record.
    QVERIFY(mapping.fromJSON(json));
    QCOMPARE(int(mapping.baseFormat()), format);
    QCOMPARE(log.warnings().filter(QRegularExpression("base format|Converting|Unable")).size(), warnings);
}

void TestMetadataMapping::fileNameRules_data()
{
    QTest::addColumn<QString>("rule");
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("matches");
    QTest::newRow("suffix, any case") << "*.xml" << "/cards/CLIP01.XML" << true;
    // The rule has to reach the end of the name: ".bak" after the suffix is enough to refuse it.
    QTest::newRow("longer suffix") << "*.xml" << "CLIP01.XML.bak" << false;
    // Taken as an expression, the dot would accept the X in AXB1.
    QTest::newRow("dot is a dot") << "A.B*" << "AXB1" << false;
    QTest::newRow("prefix") << "A.B*" << "a.b1" << true;
    // Stored rules are shared with the family's other clients, which read the
    // rest of the rule as a regular expression.
    QTest::newRow("character class") << "CLIP0[1-3]*.xml" << "/cards/clip02_take1.xml" << true;
    QTest::newRow("outside the class") << "CLIP0[1-3]*.xml" << "clip04.xml" << false;
    QTest::newRow("alternatives") << "(a|b)_*.xml" << "B_1.xml" << true;
    // The star becomes ".*", giving an open group that never closes. Such a rule is not retried as
    // plain text, so even "(1.xml" does not match.
    QTest::newRow("invalid expression") << "(*.xml" << "(1.xml" << false;
}

void TestMetadataMapping::fileNameRules()
{
    QFETCH(QString, rule);
    QFETCH(QString, path);
    QFETCH(bool, matches);
    Kelm::MetadataMapping mapping;
    mapping.fromJSON(QVariantMap{ { "name", "cards" }, { "file_name_match_rule", rule } });
    // Started after the rule is read, so the warning counted below has to come from
    // matchesFileName.
    MessageLog log;
    QCOMPARE(mapping.matchesFileName(path), matches);
    // A rule that is no expression says so instead of quietly matching nothing.
    const bool valid = QRegularExpression(QString(rule).replace('*', ".*")).isValid();
    // The expression built above leaves the dot unescaped. That is enough here, since it is only
    // asked whether the rule parses, not what it matches.
    QCOMPARE(log.warnings().filter("file name match rule").size(), valid ? 0 : 1);
}

void TestMetadataMapping::fieldMappingJson()
{
    const QVariantMap fresh = Kelm::MetadataFieldMapping().toJSON(0).toMap();
    QVERIFY(!fresh.contains("metadata_field_mapping_id"));
    QCOMPARE(fresh.value("fixed_field"), QVariant("NO_FIELD"));
    QCOMPARE(fresh.value("overwrite_behaviour"), QVariant(1));
    QCOMPARE(fresh.value("parent_mapping_id"), QVariant(-1));
    QCOMPARE(fresh.value("type"), QVariant(QString()));

    Kelm::MetadataFieldMapping mapping;
    mapping.fromJSON(QVariantMap{ { "metadata_field_mapping_id", 3 },
                                  { "metadata_field_mapping_uuid", QUuid::createUuid().toString() },
                                  { "allowed_values_rule", QVariant() },
                                  { "info", QVariantMap{ { "match_criteria", QVariantMap{ { "error", "bad xpath" } } } } } });
    // A null in the body leaves the default of 1 in place and sets no mark, so an update would not
    // send it back.
    QVERIFY(!mapping.isFieldModified(Kelm::MetadataFieldMapping::AllowedValuesRuleField));
    QCOMPARE(mapping.allowedValuesRule(), 1);
    // The error sits under info by key name, match_criteria, but is reported by field number, 2.
    QCOMPARE(mapping.fieldsWithStatus(Kelm::FieldInfoData::Error), QList<int>{ 2 });
    // Drops the marks left by fromJSON, so that the next write shows the effect of the setter
    // alone.
    mapping.clearModified();
    mapping.setMatchCriteria(QStringLiteral("/a/b"));
    // Id and uuid accompany the changed key although they carry no mark. QVariantMap returns its
    // keys sorted, so the expected list must be alphabetical.
    QCOMPARE(mapping.toJSON(Kelm::SystemData::ModifiedOnly).toMap().keys(),
             (QStringList{ "match_criteria", "metadata_field_mapping_id", "metadata_field_mapping_uuid" }));

    mapping.setFixedField(10);
    mapping.clearModified();
    // A custom field displaces the fixed one: fixedField falls from 10 to 0, yet the set of marks
    // holds just the number 4.
    mapping.setCustomField(QStringLiteral("field_a"));
    QCOMPARE(mapping.fixedField(), 0);
    QCOMPARE(mapping.type(), 0);
    QCOMPARE(mapping.modifiedFields(), QSet<int>{ 4 });
}

void TestMetadataMapping::fieldMappingsSet()
{
    Kelm::MetadataMapping mapping;
    Kelm::MetadataFieldMapping name;
    // The content match rule is derived from the first step of the criteria: "/xmeml/clip/name"
    // gives "/xmeml". Replacing the list with an empty one takes the rule away again.
    name.setMatchCriteria(QStringLiteral("/xmeml/clip/name"));
    mapping.setFieldMappings({ name });
    QCOMPARE(mapping.contentMatchRule(), QStringLiteral("/xmeml"));
    QVERIFY(mapping.isFieldModified(Kelm::MetadataMapping::FieldMappingsField));
    mapping.setFieldMappings({});
    QCOMPARE(mapping.contentMatchRule(), QString());
}

void TestMetadataMapping::idReachesFieldMappings()
{
    Kelm::MetadataMapping mapping;
    // The id is also the parent id of the field mappings, so setting it marks those and not the id
    // itself.
    mapping.setId(7);
    QVERIFY(mapping.isFieldModified(Kelm::MetadataMapping::FieldMappingsField));
    QVERIFY(!mapping.isFieldModified(Kelm::MetadataMapping::IdField));
    // Mappings added after the id was set get it too: the parent id of the new one goes from -1 to
    // 7.
    mapping.setFieldMappings({ Kelm::MetadataFieldMapping() });
    QCOMPARE(mapping.fieldMappings().first().parentMappingId(), 7);
}

// The Q_OBJECT class is defined in this .cpp, so its moc output has to be included here, after the
// class, for the meta-object to be defined.
QTEST_MAIN(TestMetadataMapping)
#include "tst_metadatamapping.moc"
