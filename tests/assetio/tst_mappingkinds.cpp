/*
 * Builds metadata mappings from sample data and checks the rules, targets and messages that
 * result. toBuild packs format, import type and data into a mapping, importMetadataMapping fills
 * that mapping in place, and an empty return text means success. Its second argument names the
 * custom fields the template has; a rule can be aimed at such a field only if its name is in that
 * list. The final test closes the circle: a rule made from a sample is validated, given to a
 * reader and must find the same sample in the same file.
 */
#include "assetio/fieldmappingvalidation.h"
#include "assetio/jsonmetadatamapping.h"
#include "assetio/metadatareader.h"
#include "assetio/samplefieldmappings.h"
#include "data/searchfield.h"
#include "support/deepnesting.h"

#include <QBuffer>
#include <QJsonDocument>
#include <QtTest>

using Kelm::MetadataFieldMapping;
using Kelm::MetadataMapping;

namespace {

// Without a type the data is taken as a sample to derive rules from; tests that pass JSON ask for
// a mapping file instead.
MetadataMapping toBuild(AssetIO::ImportExportFormat format, const QByteArray &data,
                        int type = MetadataMapping::SampleFile)
{
    MetadataMapping mapping;
    mapping.setBaseFormat(format);
    mapping.setName("built");
    mapping.setImportType(type);
    mapping.setImportData(data);
    return mapping;
}

//! Match criteria to sample text (lists joined by "|"), the mapping's rules.
QMap<QString, QString> samplesOf(const MetadataMapping &mapping)
{
    // A map keyed by criteria makes the comparison independent of the order of the rules. Of two
    // rules with equal criteria the later one would remain.
    QMap<QString, QString> samples;
    for (const MetadataFieldMapping &f : mapping.fieldMappings())
        samples.insert(f.matchCriteria(), f.hasMultipleSamples() ? f.sampleValues().join('|') : f.sampleValue());
    return samples;
}

// Gives back a copy of the first match, so changing it leaves the mapping alone. If nothing
// matches, the result is a default rule, not a test failure.
MetadataFieldMapping ruleFor(const MetadataMapping &mapping, const QString &criteria)
{
    for (const MetadataFieldMapping &f : mapping.fieldMappings()) {
        if (f.matchCriteria() == criteria)
            return f;
    }
    return MetadataFieldMapping();
}

} // namespace

class TestMappingKinds : public QObject
{
    Q_OBJECT

private slots:
    void failures_data();
    void failures();
    void xmlSamples();
    void plainXmlKinds_data();
    void plainXmlKinds();
    void defaultTargets();
    void paths();
    void mappingFile();
    void sampleSetters();
    void sampleLists_data();
    void sampleLists();
    void sampleRulesFindTheirSamples_data();
    void sampleRulesFindTheirSamples();
};

// Each row breaks one thing and leaves the rest usable, so the message can be traced to it. The
// unsupported formats 10, 14 and 15 get the data "x" because empty data would already be refused
// with another message. The nesting row uses 257 levels, one more than the 256 allowed.
void TestMappingKinds::failures_data()
{
    QTest::addColumn<int>("format");
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("message");
    QTest::newRow("no data") << 2 << QByteArray() << 2 << "No data to import";
    QTest::newRow("no type") << 2 << QByteArray("<a/>") << 0 << "No import type specified";
    QTest::newRow("aaf") << 10 << QByteArray("x") << 2 << "Import of base format AAF is not supported";
    QTest::newRow("r3d") << 15 << QByteArray("x") << 2 << "R3D Import Not Implemented!";
    QTest::newRow("mxf") << 14 << QByteArray("x") << 2 << "MXF Import Not Implemented!";
    // The wrong end tag closes at the seventh character of the second line, and that is the
    // position reported.
    QTest::newRow("broken xml") << 2 << QByteArray("<a>\n<b></a>") << 2
                                << "XML is not well formed.\nLine:2 Column:7";
    QTest::newRow("cut xml") << 2 << QByteArray("<a><b>") << 2 << "Premature End Of XML Document.\nLine:1 Column:6";
    // Every sample is named by its whole path: thousands of levels would take gigabytes.
    QTest::newRow("nested too deeply") << 2 << TestSupport::nestedXml(257, "x") << 2
                                       << "XML is nested too deeply.\nelements nested deeper than 256 levels "
                                          "(line 1, column 771)";
    // This JSON lacks the format as well, so the message also shows that the id is looked at
    // first. The next row supplies the id and gets as far as the format.
    QTest::newRow("json without id") << 2 << QByteArray("{\"name\": \"x\"}") << 1
                                     << "Unable to load metadata from data - missing metadata mapping id";
    QTest::newRow("json without format") << 2 << QByteArray("{\"metadata_mapping_id\": 3}") << 1
                                         << "Unable to read base format from import data";
    // The JSON is complete, but names the plain XML format while the mapping being built has
    // format 5. The message gives both by their display names.
    QTest::newRow("json of another format")
        << 5 << QByteArray("{\"metadata_mapping_id\": 3, \"base_format\": \"ImportExportXML\"}") << 1
        << "Imported Metadata Mapping has incorrect type:XML expected type:FCP XML";
}

void TestMappingKinds::failures()
{
    QFETCH(int, format);
    QFETCH(QByteArray, data);
    QFETCH(int, type);
    QFETCH(QString, message);
    MetadataMapping mapping = toBuild(AssetIO::ImportExportFormat(format), data, type);
    // The import works on the mapping itself, so its JSON is recorded first: after a failure it
    // has to be the same as before.
    const QVariant before = mapping.toJSON();
    QCOMPARE(AssetIO::importMetadataMapping(mapping, {}), message);
    QCOMPARE(mapping.toJSON(), before);
}

// A sample is named by its path. Two clips with the names A and B make that path ambiguous, a
// field with a name attribute is told apart by it, and one with just an id gives the id. The
// element "only", which has a value but no name, gives no sample.
void TestMappingKinds::xmlSamples()
{
    MetadataMapping mapping = toBuild(AssetIO::ImportExportXML,
                                      "<clips>\n  <clip><name>A</name><field name=\"Scene\" value=\"12\"/>"
                                      "<field id=\"7\"/><only value=\"x\"/></clip>\n"
                                      "  <clip><name>B</name></clip>\n</clips>");
    // Must come before the import, since the new rules take over the mapping's id as their parent.
    mapping.setId(42);
    QVERIFY(AssetIO::importMetadataMapping(mapping, {}).isEmpty());
    QCOMPARE(samplesOf(mapping), (QMap<QString, QString>{{"/clips/clip/name", "[Ambiguous]"},
                                                          {"/clips/clip/field[@name=\"Scene\"]/@value", "12"},
                                                          {"/clips/clip/field/@id", "7"}}));
    // The mapping keeps what it was and loses the data it was built from.
    QCOMPARE(mapping.id(), 42);
    QCOMPARE(mapping.name(), QString("built"));
    QVERIFY(mapping.importData().isEmpty());
    // The content rule is the path of the root element, by which other files of this kind can be
    // recognised.
    QCOMPARE(mapping.contentMatchRule(), QString("/clips"));
    QCOMPARE(ruleFor(mapping, "/clips/clip/field/@id").parentMappingId(), 42);
    // Display indexes follow the key order.
    QCOMPARE(ruleFor(mapping, "/clips/clip/field/@id").displayIndex(), 1);
    // The character / sorts before [, so field/@id is 1, the field named Scene is 2 and name is 3.
    QCOMPARE(ruleFor(mapping, "/clips/clip/name").displayIndex(), 3);

    // KELM XML: custom values under their user names, several values a list.
    MetadataMapping kelm = toBuild(
        AssetIO::ImportExportKelmXML,
        "<kelm version=\"2\"><clip><clipname>A001</clipname><custom>"
        "<customfield id=\"field_3\" username=\"Shot\">wide</customfield>"
        "<customfield id=\"field_4\" username=\"Tags\"><value>a</value><value>b</value></customfield>"
        "</custom></clip></kelm>");
    // The template offers Tags but not Shot, which decides the targets checked further down.
    QVERIFY(AssetIO::importMetadataMapping(kelm, {"Tags"}).isEmpty());
    // Custom fields are addressed by their username and not by an id such as field_3. The two
    // value elements under Tags become two samples, shown here as "a|b".
    QCOMPARE(samplesOf(kelm), (QMap<QString, QString>{{"/kelm/@version", "2"},
                                                       {"/kelm/clip/clipname", "A001"},
                                                       {"/kelm/clip/custom/customfield[@username=\"Shot\"]", "wide"},
                                                       {"/kelm/clip/custom/customfield[@username=\"Tags\"]", "a|b"}}));
    QCOMPARE(ruleFor(kelm, "/kelm/clip/clipname").fixedField(), int(Search::CLIPNAME));
    QCOMPARE(ruleFor(kelm, "/kelm/clip/custom/customfield[@username=\"Tags\"]").customField(), QString("Tags"));
    // A name the template lacks is left without a target.
    QVERIFY(!ruleFor(kelm, "/kelm/clip/custom/customfield[@username=\"Shot\"]").hasTarget());
}

// userName is the format's name as the wrong-format message prints it. hasReader tells whether a
// MetadataReader can be created for a mapping of this format.
void TestMappingKinds::plainXmlKinds_data()
{
    QTest::addColumn<int>("format");
    QTest::addColumn<QString>("userName");
    QTest::addColumn<bool>("hasReader");
    QTest::newRow("Sports Code") << int(AssetIO::ImportExportSportsCodeXML) << "Sports Code XML" << true;
    // Dixon Sports mappings can be built, but no reader reads with them.
    QTest::newRow("Dixon Sports") << int(AssetIO::ImportExportDixonSportsXML) << "Dixon Sports XML" << false;
    QTest::newRow("P2") << int(AssetIO::ImportExportP2Device) << "P2 Device" << true;
    QTest::newRow("Canon XF") << int(AssetIO::ImportExportCanonXFDevice) << "CanonXF Device" << true;
    QTest::newRow("XDCAM") << int(AssetIO::ImportExportXDCAMDevice) << "XDCAM EX/HD Device" << true;
    QTest::newRow("ARRI") << int(AssetIO::ImportExportARRIDevice) << "ARRI Device" << true;
}

// All these formats share the behaviour of plain XML, so one body covers them: the samples found,
// no default targets, the messages on failure, the check of XPath rules and the choice of a
// reader.
void TestMappingKinds::plainXmlKinds()
{
    QFETCH(int, format);
    QFETCH(QString, userName);
    QFETCH(bool, hasReader);
    const auto kind = AssetIO::ImportExportFormat(format);
    // The samples any XML file gives.
    MetadataMapping mapping = toBuild(kind, "<clips>\n  <clip><name>A</name><field name=\"Scene\" value=\"12\"/>"
                                            "<field id=\"7\"/><only value=\"x\"/>  \n</clip>\n"
                                            "  <clip><name>B</name></clip>\n</clips>");
    mapping.setId(5);
    QVERIFY(AssetIO::importMetadataMapping(mapping, {"Scene"}).isEmpty());
    QCOMPARE(samplesOf(mapping), (QMap<QString, QString>{{"/clips/clip/name", "[Ambiguous]"},
                                                          {"/clips/clip/field[@name=\"Scene\"]/@value", "12"},
                                                          {"/clips/clip/field/@id", "7"}}));
    QCOMPARE(int(mapping.baseFormat()), format);
    QCOMPARE(mapping.fileNameMatchRule(), QString("*.xml"));
    QCOMPARE(mapping.contentMatchRule(), QString("/clips"));
    QCOMPARE(mapping.id(), 5);
    QVERIFY(mapping.importData().isEmpty());

    // No default targets, also where another kind has them.
    for (const QByteArray &withTargets :
         {QByteArray("<xmeml><clip><name>N</name><logginginfo><scene>4</scene></logginginfo></clip></xmeml>"),
          QByteArray("<CLIPS><CLIP><NAME>N</NAME><TAPE>T</TAPE><USER1 name=\"Scene\">4</USER1></CLIP></CLIPS>"),
          QByteArray("<kelm><clip><clipname>N</clipname><comments>c</comments></clip></kelm>")}) {
        // The samples have the shape of FCP, CatDV and KELM files, and "Scene" is offered as a
        // custom field. Another format would aim some of these rules at fields; here every one
        // must stay without a target.
        MetadataMapping plain = toBuild(kind, withTargets);
        QVERIFY(AssetIO::importMetadataMapping(plain, {"Scene"}).isEmpty());
        // Without this check an empty list of rules would pass the loop below unnoticed.
        QVERIFY(!plain.fieldMappings().isEmpty());
        for (const MetadataFieldMapping &f : plain.fieldMappings())
            QVERIFY2(!f.hasTarget(), qPrintable(f.matchCriteria()));
    }

    // A broken sample leaves the mapping as it was and says where it broke.
    MetadataMapping broken = toBuild(kind, "<a>\n<b></a>");
    const QVariant before = broken.toJSON();
    QCOMPARE(AssetIO::importMetadataMapping(broken, {}), QString("XML is not well formed.\nLine:2 Column:7"));
    QCOMPARE(broken.toJSON(), before);

    // A mapping file must be of the kind's own format.
    MetadataMapping other = toBuild(kind, "{\"metadata_mapping_id\": 3, \"base_format\": \"ImportExportXML\"}",
                                    MetadataMapping::MappingFile);
    QCOMPARE(AssetIO::importMetadataMapping(other, {}),
             QString("Imported Metadata Mapping has incorrect type:XML expected type:%1").arg(userName));

    // Its rules are XPath, checked as such.
    MetadataFieldMapping rule;
    // The bracket is never closed, so this cannot be parsed as XPath.
    rule.setMatchCriteria("/clips/clip[");
    AssetIO::FieldMappingContext context;
    context.baseFormat = kind;
    // The outcome is written into the rule, as a status for each field, and not returned. The
    // context must name the format first, because that decides how the criteria are checked.
    AssetIO::validateFieldMapping(rule, context);
    QVERIFY(rule.fieldsWithStatus(Kelm::FieldInfoData::Error).contains(MetadataFieldMapping::MatchCriteriaField));

    // create() gives a null result for a format without a reader, which is what the Dixon Sports
    // row expects.
    QCOMPARE(!AssetIO::MetadataReader::create(mapping).isNull(), hasReader);
}

// Some formats have well-known paths that are aimed at fixed fields without the user's help. An
// empty list of custom fields is enough for these.
void TestMappingKinds::defaultTargets()
{
    MetadataMapping fcp = toBuild(AssetIO::ImportExportFCPXML,
                                  "<xmeml><clip><name>A</name><logginginfo><scene>4</scene></logginginfo>"
                                  "<comments><mastercomment2>c</mastercomment2></comments></clip></xmeml>");
    QVERIFY(AssetIO::importMetadataMapping(fcp, {}).isEmpty());
    QCOMPARE(ruleFor(fcp, "/xmeml/clip/name").fixedField(), int(Search::CLIPNAME));
    QCOMPARE(ruleFor(fcp, "/xmeml/clip/logginginfo/scene").fixedField(), int(Search::SCENE));
    QCOMPARE(ruleFor(fcp, "/xmeml/clip/comments/mastercomment2").fixedField(), int(Search::COMMENTS));
    QCOMPARE(fcp.fileNameMatchRule(), QString("*.xml"));

    // CatDV: a user field by its name, offered under that name.
    MetadataMapping catdv = toBuild(AssetIO::ImportExportCatDVXML,
                                    "<CLIPS><CLIP><NAME>A.mov</NAME><USER1 name=\"Shoot Day\">Tuesday</USER1>"
                                    "<USER2>no name</USER2><TAPE>T1</TAPE></CLIP></CLIPS>");
    // USER1 is found by its name attribute and not by its tag, so the rule reads *[@name="Shoot
    // Day"]. It gets a custom target because the template has a field of that name. USER2 has no
    // name and keeps its plain path.
    QVERIFY(AssetIO::importMetadataMapping(catdv, {"Shoot Day"}).isEmpty());
    const MetadataFieldMapping day = ruleFor(catdv, "/CLIPS/CLIP/*[@name=\"Shoot Day\"]");
    QCOMPARE(day.sampleValue(), QString("Tuesday"));
    QCOMPARE(day.customField(), QString("Shoot Day"));
    // The unnamed user field's end tag took off only its own step.
    QCOMPARE(ruleFor(catdv, "/CLIPS/CLIP/USER2").sampleValue(), QString("no name"));
    QCOMPARE(ruleFor(catdv, "/CLIPS/CLIP/TAPE").fixedField(), int(Search::TAPE));

    // The clip name lies five levels down; the target depends on the whole path and not on the
    // last tag alone.
    MetadataMapping evs = toBuild(AssetIO::ImportExportEVSXML,
                                  "<EVS_Metadatas><Clips_Infos><Clip><XFile_Clip_Infos><XT_ClipName>E1</XT_ClipName>"
                                  "</XFile_Clip_Infos></Clip></Clips_Infos></EVS_Metadatas>");
    QVERIFY(AssetIO::importMetadataMapping(evs, {}).isEmpty());
    QCOMPARE(ruleFor(evs, "/EVS_Metadatas/Clips_Infos/Clip/XFile_Clip_Infos/XT_ClipName").fixedField(),
             int(Search::CLIPNAME));
}

// Every level of a path makes one rule, with ? at the level it reads and * at the others. The
// drive C: is no level, and the suffix .mov stays in the pattern.
void TestMappingKinds::paths()
{
    MetadataMapping path = toBuild(AssetIO::ImportExportFilePath, "C:/media/show/day1/A001_C003.mov");
    QVERIFY(AssetIO::importMetadataMapping(path, {}).isEmpty());
    QCOMPARE(samplesOf(path), (QMap<QString, QString>{{"?/*/*/*.mov", "media"},
                                                       {"*/?/*/*.mov", "show"},
                                                       {"*/*/?/*.mov", "day1"},
                                                       {"*/*/*/?.mov", "A001_C003"}}));
    // Display indexes start at the file name and go up, so A001_C003 is 1 and the topmost folder,
    // media, is 4.
    QCOMPARE(ruleFor(path, "*/*/*/?.mov").displayIndex(), 1);
    QCOMPARE(ruleFor(path, "?/*/*/*.mov").displayIndex(), 4);
    QCOMPARE(path.fileNameMatchRule(), QString("*"));

    // A file name is cut at underscores if it has any, so the hyphen in A001-C003 survives. The
    // criteria are positions counted from 1, and the suffix belongs to no part.
    MetadataMapping name = toBuild(AssetIO::ImportExportFileName, "A001-C003_0412.mov");
    QVERIFY(AssetIO::importMetadataMapping(name, {}).isEmpty());
    QCOMPARE(samplesOf(name), (QMap<QString, QString>{{"1", "A001-C003"}, {"2", "0412"}}));
    // With no underscore left the hyphens separate instead, and the same name falls into three
    // parts.
    name = toBuild(AssetIO::ImportExportFileName, "A001-C003-0412.mov");
    QVERIFY(AssetIO::importMetadataMapping(name, {}).isEmpty());
    QCOMPARE(samplesOf(name), (QMap<QString, QString>{{"1", "A001"}, {"2", "C003"}, {"3", "0412"}}));
}

// Takes the rules from the file in their order and nothing that identifies the mapping: the file's
// id 9 and its name "from file" are ignored in favour of 17 and "built".
void TestMappingKinds::mappingFile()
{
    const QVariantMap file{
        {"metadata_mapping_id", 9},
        {"metadata_mapping_uuid", "3b8f5a9e-0d0f-4c57-9a55-0b1c8e6a7f10"},
        {"name", "from file"},
        {"base_format", "ImportExportFCPXML"},
        {"field_mappings",
         QVariantList{QVariantMap{{"metadata_field_mapping_id", 5},
                                  {"match_criteria", "/xmeml/clip/name"},
                                  {"fixed_field", "CLIPNAME"}},
                      QVariantMap{{"match_criteria", "/xmeml/clip/labels/label2"}, {"custom_field", "Grade"}},
                      QVariantMap{{"match_criteria", "/xmeml/clip/labels/label"}, {"custom_field", "Colour"}}}}};
    MetadataMapping mapping = toBuild(AssetIO::ImportExportFCPXML, QJsonDocument::fromVariant(file).toJson(),
                                      MetadataMapping::MappingFile);
    mapping.setId(17);
    // The template knows Colour but not Grade, so of the two custom targets in the file one can be
    // kept.
    QVERIFY(AssetIO::importMetadataMapping(mapping, {"Colour"}).isEmpty());
    // The mapping being built keeps its own identity and name.
    QCOMPARE(mapping.id(), 17);
    QCOMPARE(mapping.name(), QString("built"));
    const QList<MetadataFieldMapping> rules = mapping.fieldMappings();
    QCOMPARE(rules.size(), 3);
    // The file says 5, but that id belongs to the mapping the file came from; here the rule counts
    // as new.
    QCOMPARE(rules.at(0).id(), -1);
    QCOMPARE(rules.at(0).fixedField(), int(Search::CLIPNAME));
    // A custom field the template lacks is dropped, with the reason kept.
    QCOMPARE(rules.at(1).customField(), QString());
    // The reason is stored with the rule's field information, which the test reads by way of the
    // JSON: info, then the field's key, then error.
    QCOMPARE(rules.at(1).toJSON().toMap().value("info").toMap().value("custom_field").toMap().value("error").toString(),
             QString("No custom field with this name"));
    QCOMPARE(rules.at(2).customField(), QString("Colour"));
}

// Runs one rule through a chain of setters, so a step depends on the state left by the one before
// it. clearModified() comes before the steps that ask isFieldModified, so that the mark can only
// stem from the setter under test.
void TestMappingKinds::sampleSetters()
{
    MetadataFieldMapping f;
    f.setFixedField(Search::TAKE);
    f.clearModified();
    // Checked against the type: a text that is no value of it is not kept.
    f.setCustomField("Count");
    // The type is changed by writing the rule to JSON, replacing one key and reading it back; the
    // value format of the date rule below is set in the same way.
    QVariantMap json = f.toJSON().toMap();
    json.insert("type", "int");
    f.fromJSON(json);
    f.clearModified();
    // With true as the last argument the text is checked against the type int: "abc" is refused
    // and leaves no mark, while "12" is accepted. With false, as further down, "abc" is kept
    // although the type is still int.
    AssetIO::setSampleValue(f, "abc", true);
    QCOMPARE(f.sampleValue(), QString());
    QVERIFY(!f.isFieldModified(MetadataFieldMapping::SampleValueField));
    AssetIO::setSampleValue(f, "12", true);
    // sampleVariant returns a value of the rule's type, so the text "12" comes out as the number
    // 12.
    QCOMPARE(AssetIO::sampleVariant(f), QVariant(12));
    QVERIFY(f.isFieldModified(MetadataFieldMapping::SampleValueField));
    AssetIO::setSampleValue(f, "abc", false);
    QCOMPARE(f.sampleValue(), QString("abc"));
    // A list becomes the samples; the single text is then empty, also in JSON.
    AssetIO::setSampleVariant(f, QStringList{"a", "b"}, true);
    QVERIFY(f.hasMultipleSamples());
    QCOMPARE(f.sampleValue(), QString());
    QCOMPARE(AssetIO::sampleVariant(f), QVariant(QStringList{"a", "b"}));
    QCOMPARE(f.toJSON().toMap().value("sample_value").toString(), QString());
    // Other values are written as text in the value format.
    MetadataFieldMapping date;
    json = date.toJSON().toMap();
    json.insert("value_format", "dd/MM/YY");
    date.fromJSON(json);
    // The date 24 December 1995 is turned into text by the format dd/MM/YY, which gives 24/12/95.
    AssetIO::setSampleVariant(date, QDate(1995, 12, 24), true);
    QCOMPARE(date.sampleValue(), QString("24/12/95"));
}

// A list replaces the samples only when it differs from the list held; while
// no list is held the list counts as empty, so an empty list keeps the text.
void TestMappingKinds::sampleLists_data()
{
    QTest::addColumn<QVariant>("before"); // a text sample, or the list held
    QTest::addColumn<QStringList>("given");
    QTest::addColumn<bool>("multiple");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("list");
    QTest::addColumn<bool>("marked");

    // The remaining columns are what to expect: whether a list is held, the single text, the list,
    // and whether the sample counts as modified.
    QTest::newRow("empty list keeps the text") << QVariant("abc") << QStringList() << false << "abc" << QStringList() << false;
    QTest::newRow("empty list on nothing") << QVariant(QString()) << QStringList() << false << "" << QStringList() << false;
    QTest::newRow("list over the text") << QVariant("abc") << QStringList{"x"} << true << "" << QStringList{"x"} << true;
    // Equal in content and order, so nothing is written and no mark is set.
    QTest::newRow("same list") << QVariant(QStringList{"a", "b"}) << QStringList{"a", "b"} << true << "" << QStringList{"a", "b"} << false;
    QTest::newRow("shorter list") << QVariant(QStringList{"a", "b"}) << QStringList{"a"} << true << "" << QStringList{"a"} << true;
    // Unlike the first row, a list is already held, so the empty one differs from it and replaces
    // it. The rule goes on holding a list, now with no entries, and is marked.
    QTest::newRow("empty list over a list") << QVariant(QStringList{"a"}) << QStringList() << true << "" << QStringList() << true;
}

void TestMappingKinds::sampleLists()
{
    QFETCH(QVariant, before);
    QFETCH(QStringList, given);
    MetadataFieldMapping f;
    // The type of the variant tells which state to set up. The setters get false so that the
    // preparation is taken as it is.
    if (before.userType() == QMetaType::QStringList)
        AssetIO::setSampleVariant(f, before, false);
    else
        AssetIO::setSampleValue(f, before.toString(), false);
    // Wipes any mark left by the preparation, so that "marked" describes the call on the next line
    // alone.
    f.clearModified();
    AssetIO::setSampleVariant(f, given, true);
    // QTEST fetches the expected value from the row's column of that name, so these columns need
    // no QFETCH.
    QTEST(f.hasMultipleSamples(), "multiple");
    QTEST(f.sampleValue(), "text");
    QTEST(f.sampleValues(), "list");
    QTEST(f.isFieldModified(MetadataFieldMapping::SampleValueField), "marked");
}

// Main needs only the class declaration, so slots may be defined after it. They are called through
// the moc file included at the end.
QTEST_GUILESS_MAIN(TestMappingKinds)
void TestMappingKinds::sampleRulesFindTheirSamples_data()
{
    QTest::addColumn<int>("format");
    QTest::addColumn<QByteArray>("xml");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("sample");
    // Names as a file writes them, with what a query's strings treat apart.
    const QList<QPair<const char *, QString>> names{
        {"quote", QString("5\" floppy")},
        {"ampersand", QString("R&D")},
        {"apostrophe", QString("it's")},
        {"braces", QString("{ $v }")},
        {"line end", QString("a\nb")},
        {"a rule's end", QString("x\"] | //secret/@value | /a[@b=\"")},
        {"a query's end", QString("x\"; declare variable $v := 1; \"")},
        {"colons", QString("urn:a:b")},
        // Compiled as a query, the minus signs overflow the compiler's stack.
        {"a rule's end, long", "x\"] | //a[" + QString(30000, '-') + "1] | /b[@c=\""},
    };
    // Every name is tried in three formats that put names into their rules in different ways. Each
    // file also holds a secret element with the value "s"; a name that broke out of its string
    // could make the rule read that one.
    for (const auto &n : names) {
        QByteArray attribute = n.second.toUtf8();
        // The ampersand has to be replaced first, or the & of a new &quot; would be escaped again.
        // The line break becomes &#10; because an XML parser turns a literal line break in an
        // attribute into a space.
        attribute.replace("&", "&amp;").replace("\"", "&quot;").replace("\n", "&#10;");
        // Plain XML puts the name into the criteria and offers no field under it, so this row has
        // no name to compare with a custom target.
        QTest::addRow("XML, %s", n.first)
            << int(AssetIO::ImportExportXML)
            << "<clips><clip><field name=\"" + attribute + "\" value=\"12\"/><secret value=\"s\"/></clip></clips>"
            << QString() << "12";
        QTest::addRow("KELM XML, %s", n.first)
            << int(AssetIO::ImportExportKelmXML)
            << "<kelm><clip><custom><customfield id=\"field_3\" username=\"" + attribute
                   + "\">wide</customfield></custom></clip><secret value=\"s\"/></kelm>"
            << n.second << "wide";
        // CatDV matches any tag with the given name attribute, so the name stands in the query
        // although the tag is USER1.
        QTest::addRow("CatDV, %s", n.first)
            << int(AssetIO::ImportExportCatDVXML)
            << "<CLIPS><CLIP><NAME>A.mov</NAME><USER1 name=\"" + attribute
                   + "\">Tuesday</USER1><secret value=\"s\"/></CLIP></CLIPS>"
            << n.second << "Tuesday";
    }
}

// A rule built from a sample file finds the sample it was built from, whatever
// the file's names hold: they are values, never a part of the rule's query.
void TestMappingKinds::sampleRulesFindTheirSamples()
{
    QFETCH(int, format);
    QFETCH(QByteArray, xml);
    QFETCH(QString, name);
    QFETCH(QString, sample);
    MetadataMapping mapping = toBuild(AssetIO::ImportExportFormat(format), xml);
    QVERIFY(AssetIO::importMetadataMapping(mapping, {name}).isEmpty());
    // A copy to be edited and handed back later; changes to it do not reach the mapping by
    // themselves.
    QList<MetadataFieldMapping> rules = mapping.fieldMappings();
    // Will point into the list above, so rules must not grow, shrink or be copied while the
    // pointer is in use: any of these could move the elements.
    MetadataFieldMapping *rule = nullptr;
    for (MetadataFieldMapping &f : rules) {
        // Finds the rule by its sample, which works because 12, wide and Tuesday occur once in
        // their files.
        if (f.sampleValue() == sample)
            rule = &f;
    }
    QVERIFY(rule);
    // A field of the template is offered under the name the file gave it.
    if (!name.isEmpty())
        QCOMPARE(rule->customField(), name);
    AssetIO::FieldMappingContext context;
    context.baseFormat = AssetIO::ImportExportFormat(format);
    // First the criteria must pass as a valid query, whatever characters the name holds. On
    // failure the criteria are printed.
    AssetIO::validateFieldMapping(*rule, context);
    QVERIFY2(!rule->fieldsWithStatus(Kelm::FieldInfoData::Error).contains(MetadataFieldMapping::MatchCriteriaField),
             qPrintable(rule->matchCriteria()));
    // One target name for all formats, so the result can be read in the same way below. This has
    // to follow the check of the name the rule was given by the import.
    rule->setCustomField("Value");
    // The other rules lose both kinds of target, so a value that arrives in the asset can come
    // from no rule but the one under test.
    for (MetadataFieldMapping &f : rules) {
        if (&f != rule) {
            f.setCustomField(QString());
            f.setFixedField(0);
        }
    }
    mapping.setFieldMappings(rules);

    QBuffer buffer;
    // QBuffer accepts new data only while it is closed, so this goes before open().
    buffer.setData(xml);
    QVERIFY(buffer.open(QIODevice::ReadOnly));
    AssetIO::ImportAsset base;
    base.name = "/media/A.mov";
    const AssetIO::ImportAsset read =
        AssetIO::readMetaData(AssetIO::metadataReaderFor(mapping), &buffer, base, true);
    // Checked before the value, so that a query the reader complains about is reported with its
    // message and not just as an empty value.
    QCOMPARE(read.messages, QStringList());
    // Reading "s" here would mean that part of the name had acted as query text.
    QCOMPARE(read.asset.customValue("Value").toString(), sample);
}

#include "tst_mappingkinds.moc"
