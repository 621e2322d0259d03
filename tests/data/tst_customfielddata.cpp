/*
 * Exercises the JSON form, change tracking, value conversion and grid layout of the custom
 * metadata types, without a server or a window. Test functions build their own objects, so they
 * share no state, but the steps inside one function often build on earlier ones and can't be
 * reordered freely. Expected log messages are announced with ignoreMessage just before the call
 * that logs them. An announced message that never arrives fails the test, so these lines are
 * checks too.
 */
#include "data/customconfigurationdata.h"

#include <QRegularExpression>
#include <QTest>
#include <QUrl>

#include <climits>

using namespace Kelm;

namespace {

// The layout tests pass 0 and -1 as group IDs for fields that belong to no group. Row and column
// give the field's place inside its group, not the group's place in the grid.
CustomMetaDataFieldData field(const QString &name, int groupID, int row, int column)
{
    CustomMetaDataFieldData f;
    f.setName(name);
    f.setCustomMetadataGroupID(groupID);
    f.setGroupRow(row);
    f.setGroupColumn(column);
    return f;
}

CustomMetaDataUIGroupData group(int id, int row, int column)
{
    CustomMetaDataUIGroupData g;
    g.setID(id);
    g.setRow(row);
    g.setColumn(column);
    return g;
}

} // namespace

// Qt Test runs the private slots as tests, except that convertValue_data() is called to fill the
// table for convertValue().
class TestCustomFieldData : public QObject
{
    Q_OBJECT

private slots:
    void valueLists()
    {
        CustomMetaDataFieldValuesData list;
        // Loading succeeds although the map has no ID and no values, so missing keys are not an
        // error.
        QVERIFY(list.fromJSON(QVariantMap{{"name", "n"}}));
        QCOMPARE(list.id(), -1); // a list that names no id has none
        CustomMetaDataFieldValuesDataValue a, b;
        a.setValue("red");
        b.setValue("blue");
        b.setThumbnail("ab.png");
        list.setValues({a, b});
        const QVariantList values = list.toJSON(0).toMap().value("values").toList();
        QCOMPARE(values.size(), 2);
        // The path is derived from the file name alone: "ab.png" becomes
        // "images/images-ab/ab.png".
        QCOMPARE(values.at(1).toMap().value("thumbnail_path"), QVariant("images/images-ab/ab.png"));
        QVERIFY(!values.at(0).toMap().contains("thumbnail"));

        // Setting equal values again must leave the list unmodified, so setValues() has to compare
        // contents rather than mark the field on every call.
        list.clearModified();
        list.setValues({a, b});
        QVERIFY(!list.isModified());
        b.setThumbnailImage(QImage(2, 2, QImage::Format_RGB32)); // pictures do not count
        list.setValues({a, b});
        QVERIFY(!list.isModified());
        b.setValue("green");
        list.setValues({a, b});
        QVERIFY(list.isFieldModified(CustomMetaDataFieldValuesData::ValuesField));
        list.setID(6);
        list.clearModified();
        // The ID is written even when nothing is modified, so a partial update still says which
        // list it belongs to.
        QCOMPARE(list.toJSON(SystemData::ModifiedOnly).toMap(), (QVariantMap{{"values_id", 6}}));
    }

    void definitionJSON()
    {
        CustomMetaDataFieldData def;
        QVariantMap json = def.toJSON(0).toMap();
        QCOMPARE(json.value("type"), QVariant(QString()));
        QCOMPARE(json.value("extends"), QVariant("logs"));
        QVERIFY(!json.contains("custom_field_id") && !json.contains("uuid") && !json.contains("db_key"));

        def.setID(42);
        def.setConfigurationID(7);
        // The combined key is the configuration ID, a dot, then the field ID: 7 and 42 give
        // "7.42".
        QCOMPARE(def.toJSON(0).toMap().value("custom_field_in_configuration_id"), QVariant("7.42"));

        QVERIFY(def.fromJSON(QVariantMap{{"name", "Mood"}, {"custom_field_id", 42}}));
        // Neither the two ID setters nor the keys missing from the JSON count as modifications.
        // The configuration ID set above also survives the load, as the combined key in the next
        // check shows.
        QCOMPARE(def.modifiedFields(), QSet<int>{CustomMetaDataFieldData::NameField});
        QCOMPARE(def.toJSON(SystemData::ModifiedOnly).toMap().keys(),
                 QStringList({"custom_field_id", "custom_field_in_configuration_id", "name"}));

        // An unknown "extends" string is logged but does not make fromJSON() fail; the definition
        // ends up as Assets, not with the initial "logs". The text "true" does not switch the
        // group label on, while the boolean true does.
        QTest::ignoreMessage(QtWarningMsg, "Unknown CustomMetaDataField::Extends string: \"Assets\"");
        QVERIFY(def.fromJSON(QVariantMap{{"extends", "Assets"}, {"ui", "buttons"},
                                         {"custom_metadata_group_ui_group_show_label", "true"}}));
        QCOMPARE(def.extends(), CustomMetaDataField::Assets);
        QCOMPARE(def.ui(), CustomMetaDataField::Buttons);
        QVERIFY(!def.groupShowLabel());
        QVERIFY(def.fromJSON(QVariantMap{{"custom_metadata_group_ui_group_show_label", true}}));
        QVERIFY(def.groupShowLabel());
    }

    void convertValue_data()
    {
        QTest::addColumn<QVariant>("in");
        QTest::addColumn<int>("type");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QVariant>("out");
        // A list with one item is unwrapped to plain text, while a longer one becomes a JSON array
        // in text form.
        QTest::newRow("one-item list to text") << QVariant(QStringList{"a"}) << int(QMetaType::QString) << true << QVariant("a");
        QTest::newRow("list to text as JSON") << QVariant(QStringList{"a", "b"}) << int(QMetaType::QString) << true
                                             << QVariant("[\"a\",\"b\"]");
        QTest::newRow("text to int") << QVariant("12") << int(QMetaType::Int) << true << QVariant(12);
        // A failed conversion must leave the input as it was, so "abc" is still there afterwards.
        QTest::newRow("junk to int") << QVariant("abc") << int(QMetaType::Int) << false << QVariant("abc");
        QTest::newRow("text stays text for url") << QVariant("http://x") << int(QMetaType::QUrl) << true
                                                 << QVariant("http://x");
        QTest::newRow("map type is text") << QVariant(5) << int(QMetaType::QVariantMap) << true << QVariant("5");
    }

    void convertValue()
    {
        QFETCH(QVariant, in);
        QFETCH(int, type);
        QFETCH(bool, ok);
        QFETCH(QVariant, out);
        // convertValue() rewrites its argument in place, so the result can be compared only after
        // this call.
        QCOMPARE(CustomMetaDataFieldData::convertValue(in, type), ok);
        QCOMPARE(in, out);
    }

    void valuesAndText()
    {
        CustomMetaDataFieldData def;
        def.setType(QMetaType::QVariantMap);
        // What counts as empty depends on the type: "{}" is no value for a map, nor is an empty
        // list for text, but 0 is a real value for an integer.
        QVERIFY(!def.hasValue("{}"));
        def.setType(QMetaType::QString);
        QVERIFY(!def.hasValue(QStringList()));
        QCOMPARE(def.toSimpleString(QStringList{"x", "y"}), QString("x, y"));
        def.setType(QMetaType::Int);
        QVERIFY(def.hasValue(0));
        def.setType(QMetaType::Double);
        QCOMPARE(def.toSimpleString(2.5), QString("2.5"));
        def.setType(0);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("is not yet supported"));
        QCOMPARE(def.toSimpleString(1), QString());
    }

    void layout()
    {
        // Field "b" comes before "a" here although both sit at row 1, column 0, so the expected
        // order c, a, b can't come from input order. Field "lost" names a group that isn't in the
        // list and must not show up among the ungrouped fields.
        QList<CustomMetaDataFieldData> fields{field("b", 0, 1, 0), field("a", -1, 1, 0), field("c", 0, 0, 0),
                                              field("g", 2, 0, 0), field("lost", 99, 0, 0)};
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression("^group:"));
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression("^group:"));
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression("^group:"));
        const auto groups = CustomMetaDataUIGroupData::fieldsByGroup(fields, {group(1, 0, 0), group(2, 0, 0),
                                                                              group(3, 1, 0)});
        // A failed QCOMPARE leaves the function, which keeps the indexing below within bounds.
        QCOMPARE(groups.size(), 4);
        // Groups 1 and 2 both ask for cell 0,0, so the second moves to 0,1. Group 3 keeps 1,0, and
        // the extra group for ungrouped fields, with ID -1, takes the next free cell in the last
        // row, 1,1.
        const QList<QPair<int, int>> cells{{0, 0}, {0, 1}, {1, 0}, {1, 1}};
        for (int i = 0; i < 4; ++i)
            QCOMPARE(qMakePair(groups[i].cell().row, groups[i].cell().column), cells[i]);
        QCOMPARE(groups[1].fields().size(), 1);
        QCOMPARE(groups[3].id(), -1);
        QStringList names;
        for (const auto &f : groups[3].fields())
            names << f.name();
        QCOMPARE(names, QStringList({"c", "a", "b"}));

        // With no groups at all there is no last row to join, so the extra group starts at 0,0.
        const auto alone = CustomMetaDataUIGroupData::fieldsByGroup({field("x", 0, 0, 0)}, {});
        QCOMPARE(alone.size(), 1);
        QCOMPARE(alone[0].cell().row, 0);
        QCOMPARE(alone[0].cell().column, 0);
    }

    // Group cells at the last int column, as a server may send them: the search
    // for a free cell goes on from the row's first column instead of overflowing.
    void layoutAtTheLastColumn()
    {
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression("^group:"));
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression("^group:"));
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression("^group:"));
        const auto groups = CustomMetaDataUIGroupData::fieldsByGroup(
            {field("x", 0, 0, 0)}, {group(1, 3, INT_MAX), group(2, 3, INT_MAX), group(3, 3, INT_MAX)});
        QCOMPARE(groups.size(), 4);
        // The first group keeps its cell, the next two take columns 0 and 1, and the ungrouped
        // field's group gets column 2.
        const QList<QPair<int, int>> cells{{3, INT_MAX}, {3, 0}, {3, 1}, {3, 2}};
        for (int i = 0; i < cells.size(); ++i)
            QCOMPARE(qMakePair(groups[i].cell().row, groups[i].cell().column), cells[i]);
    }

    void templateSettings()
    {
        CustomMetaDataConfigurationData config;
        QVERIFY(config.fromJSON(QVariantMap{{"audio_channels", "1 2 5"}}));
        // The highest channel sets the size: "1 2 5" gives five entries, and writing them back
        // names just the three listed channels.
        QCOMPARE(config.audioChannels().value.size(), 5);
        QCOMPARE(config.toJSON(0).toMap().value("audio_channels"), QVariant("1 2 5"));
        QCOMPARE(config.id(), -1);

        // Entries that aren't positive numbers are dropped, yet the setting still counts as given
        // because its key was present.
        QVERIFY(config.fromJSON(QVariantMap{{"audio_channels", "0 -3 x"}}));
        QVERIFY(config.audioChannels().given);
        QCOMPARE(config.toJSON(0).toMap().value("audio_channels"), QVariant(""));

        config.clearModified();
        QVERIFY(config.fromJSON(QVariantMap{{"spaces", QVariantMap()}}));
        // An empty map leaves the setting not given, but it is still marked modified and written
        // out as an empty map.
        QVERIFY(!config.spaces().given);
        QCOMPARE(config.modifiedFields(), (QSet<int>{4, 9}));
        QCOMPARE(config.toJSON(SystemData::ModifiedOnly).toMap().value("spaces"), QVariant(QVariantMap()));

        // Unlike the field definition above, a configuration resets settings whose keys are
        // missing, so loading a partial map clears the rest.
        QVERIFY(config.fromJSON(QVariantMap()));
        QVERIFY(!config.audioChannels().given);
        QCOMPARE(config.toJSON(0).toMap().value("groups"), QVariant(QVariantList()));

        QTest::ignoreMessage(QtWarningMsg, "fieldFromString: unknown Field: \"NOPE\"");
        QVERIFY(config.fromJSON(QVariantMap{{"required_fields", QVariantList{"NOPE"}}}));
        // An unknown name is kept as 0 rather than dropped, so the list keeps its length.
        QCOMPARE(config.requiredFields(), QList<int>{0});

        CodecEntry codec;
        QCOMPARE(codec.toJSON().toMap().keys(), QStringList{"wrapper"});
        codec.setWrapper(8);
        CodecEntry back;
        QVERIFY(back.fromJSON(codec.toJSON()));
        QCOMPARE(back.wrapper(), 8);
    }
};

// QImage needs no GUI application, so a core one is enough here. The moc include has to follow
// because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestCustomFieldData)
#include "tst_customfielddata.moc"
