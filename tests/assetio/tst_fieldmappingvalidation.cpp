/*
 * Runs field mappings through validateFieldMapping and compares the findings it leaves in the
 * mapping with the expected ones. A mapping starts as a QVariantMap, is loaded by fromJSON,
 * validated against a context, and flattened to strings so that one QCOMPARE covers field, status
 * and message together. The table cases get a fresh context per row. The last test shares one
 * context between calls, because use of the same target twice shows only there.
 */
#include "assetio/fieldmappingvalidation.h"

#include <QtTest>

using AssetIO::FieldMappingContext;
using Kelm::MetadataFieldMapping;

namespace {

// Builds the mapping through fromJSON instead of setters, so the keys in the table rows must be
// the ones fromJSON reads.
MetadataFieldMapping mapping(const QVariantMap &json)
{
    MetadataFieldMapping f;
    f.fromJSON(json);
    return f;
}

//! "field:status:message" per finding, in field order.
QStringList findings(const MetadataFieldMapping &f)
{
    QStringList list;
    const QMap<int, QMap<int, QString>> info = f.fieldInfo();
    // QMap iterates in ascending key order, so expected lists must be sorted by field, then
    // status: "3:2:..." comes before "4:2:...".
    for (auto field = info.cbegin(); field != info.cend(); ++field) {
        // The message is the last arg() filled in, so a percent marker inside it would not be
        // taken for a place to substitute.
        for (auto status = field.value().cbegin(); status != field.value().cend(); ++status)
            list << QStringLiteral("%1:%2:%3").arg(field.key()).arg(status.key()).arg(status.value());
    }
    return list;
}

} // namespace

class TestFieldMappingValidation : public QObject
{
    Q_OBJECT

private slots:
    void checks_data();
    void checks();
    void secondUseOfAFieldWarns();
};

void TestFieldMappingValidation::checks_data()
{
    QTest::addColumn<int>("format");
    QTest::addColumn<QVariantMap>("json");
    QTest::addColumn<QStringList>("expected");
    const int xml = AssetIO::ImportExportXML;
    const int path = AssetIO::ImportExportFilePath;
    QTest::newRow("clean") << xml
                           << QVariantMap{{"match_criteria", "//take"}, {"custom_field", "Notes"}, {"type", "QString"},
                                          {"sample_value", "abc"}, {"overwrite_behaviour", 1}}
                           << QStringList();
    // With neither a fixed nor a custom field given, the same message is filed under both fields,
    // so one mistake gives two findings.
    QTest::newRow("no target") << xml << QVariantMap{{"match_criteria", "//take"}, {"overwrite_behaviour", 1}}
                               << QStringList{"3:2:No field selected", "4:2:No field selected"};
    // The name is looked up in the customFieldNames that checks() puts in the context: Notes, Shot
    // and Count.
    QTest::newRow("unknown custom field")
        << xml << QVariantMap{{"match_criteria", "//x"}, {"custom_field", "Nope"}, {"type", "QString"},
                              {"overwrite_behaviour", 1}}
        << QStringList{"4:1:No custom field with this name"};
    // "12" reads as a number while the target holds text, which is reported on the sample field;
    // "abc" in the first row passes.
    QTest::newRow("number in a string field")
        << xml << QVariantMap{{"match_criteria", "//x"}, {"custom_field", "Notes"}, {"type", "QString"},
                              {"sample_value", "12"}, {"overwrite_behaviour", 1}}
        << QStringList{"11:2:Field has non-string value but is mapped to a string KELM Field"};
    // The missing format is reported even though the row has no sample value to parse.
    QTest::newRow("date without format")
        << xml << QVariantMap{{"match_criteria", "//x"}, {"custom_field", "Shot"}, {"type", "QDate"},
                              {"overwrite_behaviour", 1}}
        << QStringList{"6:1:Please enter a date/time format for this field."};
    // Unlike the string case above, this finding belongs to the target field (4) and not to the
    // sample (11).
    QTest::newRow("int sample not an int")
        << xml << QVariantMap{{"match_criteria", "//x"}, {"custom_field", "Count"}, {"type", "int"},
                              {"sample_value", "many"}, {"overwrite_behaviour", 1}}
        << QStringList{"4:1:Sample value is not compatible with the Custom Field. Please select another field."};
    QTest::newRow("append to a number")
        << xml << QVariantMap{{"match_criteria", "//x"}, {"custom_field", "Count"}, {"type", "int"},
                              {"overwrite_behaviour", 0}}
        << QStringList{"10:1:Append behavior is only valid for string type fields"};
    // The same field 10 gets another status than in the append row: 2 here, 1 there. Behaviour 1,
    // used by the other numeric row, draws no finding.
    QTest::newRow("keep on a number")
        << xml << QVariantMap{{"match_criteria", "//x"}, {"custom_field", "Count"}, {"type", "int"},
                              {"overwrite_behaviour", 2}}
        << QStringList{"10:2:Using ignore on 'Numeric/Boolean' field causes it to always be '0/false'"};
    QTest::newRow("append to clip name")
        << xml << QVariantMap{{"match_criteria", "//x"}, {"fixed_field", "CLIPNAME"}, {"type", "QString"}, {"overwrite_behaviour", 0}}
        << QStringList{"10:2:Using append on 'Clipname' field will grow name and may cause scan errors"};
    // The predicate is never closed, so the expression cannot be parsed.
    QTest::newRow("bad xpath") << xml
                               << QVariantMap{{"match_criteria", "//clip[@a="}, {"custom_field", "Notes"},
                                              {"type", "QString"}, {"overwrite_behaviour", 1}}
                               << QStringList{"2:1:Match rule is not a valid XPath expression."};
    // Nothing in the row declares the prefixes a and b, yet the rule has to pass: an undeclared
    // prefix is no syntax error.
    QTest::newRow("prefixed xpath") << xml
                                    << QVariantMap{{"match_criteria", "/a:clip/b:name"}, {"custom_field", "Notes"},
                                                   {"type", "QString"}, {"overwrite_behaviour", 1}}
                                    << QStringList();
    // Path rules need exactly one '?': this row has one, the next two have two and none. XML rows
    // such as "//x" hold no '?' and are not reported, so the base format picks the check.
    QTest::newRow("one selector") << path
                                  << QVariantMap{{"match_criteria", "*/?/*"}, {"custom_field", "Notes"},
                                                 {"type", "QString"}, {"overwrite_behaviour", 1}}
                                  << QStringList();
    QTest::newRow("two selectors") << path
                                   << QVariantMap{{"match_criteria", "*/?/?"}, {"custom_field", "Notes"},
                                                  {"type", "QString"}, {"overwrite_behaviour", 1}}
                                   << QStringList{"2:1:Path contains more than one selector ('?')"};
    QTest::newRow("no selector") << path
                                 << QVariantMap{{"match_criteria", "*/*"}, {"custom_field", "Notes"},
                                                {"type", "QString"}, {"overwrite_behaviour", 1}}
                                 << QStringList{"2:1:Path must contain a single selector ('?')"};
}

void TestFieldMappingValidation::checks()
{
    QFETCH(int, format);
    QFETCH(QVariantMap, json);
    QFETCH(QStringList, expected);
    // A context per row keeps a target used by one row from counting as in use in the next.
    FieldMappingContext context;
    context.baseFormat = AssetIO::ImportExportFormat(format);
    context.customFieldNames = QStringList{"Notes", "Shot", "Count"};
    MetadataFieldMapping f = mapping(json);
    AssetIO::validateFieldMapping(f, context);
    QCOMPARE(findings(f), expected);
}

// Validates equal mappings one after the other in a shared context; the mappings do not differ, so
// the second finding can come only from what the context remembers.
void TestFieldMappingValidation::secondUseOfAFieldWarns()
{
    FieldMappingContext context;
    context.baseFormat = AssetIO::ImportExportXML;
    context.customFieldNames = QStringList{"Notes"};
    MetadataFieldMapping first = mapping({{"match_criteria", "//a"}, {"custom_field", "Notes"}, {"type", "QString"},
                                          {"overwrite_behaviour", 1}});
    // Copied before any validation, so the copy carries no findings of its own.
    MetadataFieldMapping second = first;
    MetadataFieldMapping scene = mapping({{"match_criteria", "//s"}, {"fixed_field", "SCENE"}, {"overwrite_behaviour", 1}});
    MetadataFieldMapping sceneAgain = scene;
    // Order matters: the first user of a target stays without findings and the later one gets the
    // warning.
    AssetIO::validateFieldMapping(first, context);
    AssetIO::validateFieldMapping(second, context);
    AssetIO::validateFieldMapping(scene, context);
    AssetIO::validateFieldMapping(sceneAgain, context);
    QCOMPARE(findings(first), QStringList());
    QCOMPARE(findings(second), QStringList{"4:2:Field already in use"});
    QCOMPARE(findings(scene), QStringList());
    // A fixed field is reported on field 3, a custom one on field 4. Notes and SCENE share the
    // context without disturbing each other.
    QCOMPARE(findings(sceneAgain), QStringList{"3:2:Field already in use"});
}

QTEST_GUILESS_MAIN(TestFieldMappingValidation)
#include "tst_fieldmappingvalidation.moc"
