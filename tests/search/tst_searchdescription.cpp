/*
 * Checks the search description, a tree of nodes that hold filters and child nodes, in three
 * forms: the JSON made from it, the tree parsed from quick search text, and the binary stream it
 * is stored in. Many cases are tables, where a _data slot lists input and expected outcome and its
 * partner runs once for each row. The stream tests write bytes by hand, so they pin the order and
 * width of what the stream operators read and write. They also pin what happens to a target object
 * when the bytes cannot be read.
 */
#include "data/customconfigurationdata.h"
#include "data/mediaspacedata.h"
#include "search/rangerequest.h"
#include "search/searchdescription.h"
#include "support/messagelog.h"

#include <QColor>
#include <QtTest>

using namespace Search;
using TestSupport::MessageLog;

namespace {

//! The fixed fields (or "CUSTOM_<key>") of a node's filters, in order.
QStringList fieldsOf(const SearchNode &node)
{
    // Going through the JSON form lets fixed and custom fields be compared in one list of strings.
    // The order of the filters is kept, and filters of child nodes are not included.
    QStringList fields;
    for (const Filter &filter : node.filters)
        fields << filter.toJSON(1).toMap().value("field").toMap().value("fixed_field").toString();
    return fields;
}

// Gives three custom fields that quick search must tell apart. field_place and field_mood are
// texts with different extends values, so the first is expected among the clip fields and the
// second among the marker fields. field_count is a number and is expected in neither list.
Kelm::CustomMetaDataConfigurationData textTemplate()
{
    Kelm::CustomMetaDataConfigurationData templ;
    QList<Kelm::CustomMetaDataFieldData> fields;
    const QList<std::tuple<QString, int, int>> rows{ { "field_place", 0, QMetaType::QString },
                                                     { "field_count", 0, QMetaType::Int },
                                                     { "field_mood", 1, QMetaType::QString } };
    for (const auto &row : rows) {
        Kelm::CustomMetaDataFieldData field;
        field.setDbKey(std::get<0>(row));
        field.setExtends(Kelm::CustomMetaDataField::Extends(std::get<1>(row)));
        field.setType(std::get<2>(row));
        fields << field;
    }
    templ.setFields(fields);
    return templ;
}

// Writes at the default stream version of this Qt. A callback that needs another version has to
// set it before its first write, since the version decides how the values are encoded.
QByteArray streamed(const std::function<void(QDataStream &)> &write)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    write(out);
    return bytes;
}

} // namespace

// Qt Test pairs each slot with its _data slot by name alone, and QFETCH needs the same column name
// and type as addColumn. Renaming one side without the other breaks the pair.
class TestSearchDescription : public QObject
{
    Q_OBJECT

private slots:
    void fieldDefaults_data();
    void fieldDefaults();
    void fieldJson();
    void filterValues_data();
    void filterValues();
    void nodeJson();
    void nodeEquality();
    void quickSearch_data();
    void quickSearch();
    void quickSearchMatches();
    void normalisation();
    void mediaSpace();
    void streams();
    void refusedStreams_data();
    void refusedStreams();
    void storedFormsStreamBack_data();
    void storedFormsStreamBack();
    void unreadableIsKeptAsStored_data();
    void unreadableIsKeptAsStored();
    void deepNestingIsRefused_data();
    void deepNestingIsRefused();
};

void TestSearchDescription::fieldDefaults_data()
{
    // A field alone decides its group and its value type. SDI_CHANNEL and LAST_MODIFIED show the
    // case of a field in no group, which here has the type QString. The enums travel as int, a
    // type that a test column takes without registration.
    QTest::addColumn<int>("field");
    QTest::addColumn<int>("group");
    QTest::addColumn<QString>("type");
    QTest::newRow("created") << int(CREATED) << int(SEARCH_FILES) << "QDate";
    QTest::newRow("log colour") << int(LOG_COLOR) << int(SEARCH_LOGS) << "QColor";
    QTest::newRow("sdi channel") << int(SDI_CHANNEL) << int(SEARCH_NONE) << "QString";
    QTest::newRow("clip start") << int(CLIP_START_TIME) << int(SEARCH_FILES) << "QTime";
    QTest::newRow("sequence marker rating") << int(SEQUENCE_MARKER_RATING) << int(SEARCH_SEQUENCE_MARKERS) << "int";
    QTest::newRow("last modified") << int(LAST_MODIFIED) << int(SEARCH_NONE) << "QString";
}

void TestSearchDescription::fieldDefaults()
{
    QFETCH(int, field);
    QFETCH(int, group);
    QFETCH(QString, type);
    // The braces are needed: with parentheses, this line would declare a function taking a Field
    // parameter named field.
    const SearchField searchField{ Field(field) };
    QCOMPARE(int(searchField.group), group);
    QCOMPARE(QString::fromLatin1(QMetaType::typeName(searchField.type)), type);
    QVERIFY(searchField.readOnly);
}

void TestSearchDescription::fieldJson()
{
    const SearchField clip(CLIPNAME);
    QCOMPARE(clip.toJSON(0).toMap(), (QVariantMap{ { "group", "SEARCH_FILES" },
                                                   { "fixed_field", "CLIPNAME" },
                                                   { "type", "QString" },
                                                   { "read_only", true } }));
    SearchField custom(SEARCH_ASSETS, QStringLiteral("field_place"), QMetaType::QString);
    custom.id = 7;
    custom.name = QStringLiteral("Place");
    custom.matchOptions = { CONTAINS, EQUAL_TO };
    // The whole map is compared, so this also proves what toJSON(1) leaves out: the id, the name
    // and the match options set just above. toJSON(0) below does carry the id and the match
    // options.
    QCOMPARE(custom.toJSON(1).toMap(), (QVariantMap{ { "group", "SEARCH_ASSETS" },
                                                     { "fixed_field", "CUSTOM_field_place" },
                                                     { "custom_field", "field_place" },
                                                     { "type", "QString" } }));
    const QVariantMap full = custom.toJSON(0).toMap();
    QCOMPARE(full.value("search_field_id"), QVariant(7));
    QCOMPARE(full.value("match_options"), QVariant(QStringList{ "CONTAINS", "EQUAL_TO" }));
    // Equality looks at group, fixed field and custom name only.
    SearchField other = custom;
    other.type = QMetaType::Int;
    other.name.clear();
    QCOMPARE(other, custom);
    MessageLog log;
    // A number that is no known field still gives JSON, with a placeholder text and a warning. The
    // log has to exist before this call to catch that warning.
    QCOMPARE(SearchField(Field(9)).toJSON(1).toMap().value("fixed_field"), QVariant("Unknown Field"));
    QVERIFY(log.contains(QtWarningMsg, "unknown Field"));
}

void TestSearchDescription::filterValues_data()
{
    // The value column is what the filter holds, and the sent column is what its JSON carries
    // under "search". The conversion depends on the field as well as the value.
    QTest::addColumn<int>("field");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QVariant>("sent");
    // Noon at an offset of 3600 seconds from UTC is 11:00 in UTC, which is the time the row below
    // expects, with a Z at its end.
    const QDateTime local(QDate(2021, 3, 5), QTime(12, 0), Qt::OffsetFromUTC, 3600);
    QTest::newRow("date") << int(CREATED) << QVariant(QDate(2021, 3, 5)) << QVariant("2021-03-05");
    // An invalid date is passed on unchanged rather than turned into text, and the null value in
    // the next row stays null as well.
    QTest::newRow("invalid date") << int(CREATED) << QVariant(QDate()) << QVariant(QDate());
    QTest::newRow("null") << int(CREATED) << QVariant() << QVariant();
    QTest::newRow("date-time to UTC") << int(CREATED_TIME) << QVariant(local) << QVariant("2021-03-05T11:00:00Z");
    // The value is plain text here, but the field has the type QColor, so the name becomes
    // #ff0000. Text for TAPE, in the last row, is left alone.
    QTest::newRow("colour name") << int(LOG_COLOR) << QVariant("red") << QVariant("#ff0000");
    QTest::newRow("time") << int(CLIP_START_TIME) << QVariant(QTime(1, 2, 3)) << QVariant("01:02:03");
    QTest::newRow("text") << int(TAPE) << QVariant("T1") << QVariant("T1");
}

void TestSearchDescription::filterValues()
{
    QFETCH(int, field);
    QFETCH(QVariant, value);
    QFETCH(QVariant, sent);
    const QVariantMap json = Filter(Field(field), EQUAL_TO, value).toJSON(0).toMap();
    QCOMPARE(json.value("search"), sent);
    QCOMPARE(json.value("match"), QVariant("EQUAL_TO"));
}

void TestSearchDescription::nodeJson()
{
    SearchNode node;
    // A new node matches all. Its empty lists of filters and children are left out of the JSON,
    // not written as empty lists.
    QCOMPARE(node.toJSON(0).toMap(), (QVariantMap{ { "combine", "MATCH_ALL" } }));
    QVERIFY(!node.isValid());
    SearchNode child;
    child.rule = MATCH_ANY;
    child.filters << Filter(TAPE, CONTAINS, "T");
    node.children << child;
    const QVariantMap json = node.toJSON(0).toMap();
    // QVariantMap sorts its keys, so the expected lists are alphabetical whatever the order of
    // insertion.
    QCOMPARE(json.keys(), (QStringList{ "children", "combine" }));
    QCOMPARE(json.value("children").toList().first().toMap().keys(), (QStringList{ "combine", "filters" }));
    // The node has no filter of its own: the one in its child is enough to make it valid.
    QVERIFY(node.isValid());
    QVERIFY(node.filtersOnField(TAPE).isEmpty()); // children are not searched
    QVERIFY(child.hasFilterOnField(TAPE));
}

void TestSearchDescription::nodeEquality()
{
    SearchNode a;
    a.filters << Filter(TAPE, CONTAINS, "x") << Filter(SCENE, CONTAINS, "y");
    SearchNode b;
    b.filters << Filter(SCENE, CONTAINS, "y") << Filter(TAPE, CONTAINS, "x");
    // The order of the filters counts: the same two filters the other way round make a different
    // node.
    QVERIFY(a != b);
    const SearchNode copy = a;
    QCOMPARE(copy, a);
    Description named(QStringLiteral("one"));
    Description other(QStringLiteral("two"));
    named.root = a;
    other.root = a;
    // Two descriptions with the same tree are equal although their names differ. Tests that care
    // about the name must therefore compare it separately, as streams() does.
    QCOMPARE(named, other);
}

void TestSearchDescription::quickSearch_data()
{
    // The kinds column is a bit set. Each tag here selects a single bit, 2 for #clip, 4 for
    // #subclip, 8 for #marker and 32 for #images, while text without a tag gives 1023, the ten
    // lowest bits all set.
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("kinds");
    QTest::addColumn<int>("rule");
    QTest::addColumn<QStringList>("words");
    QTest::addColumn<QStringList>("fields");

    const QStringList clipFields{ "COMMENTS", "CUSTOM_field_place", "FILENAME", "DIR", "CLIPNAME",
                                  "PROJECT",  "TAPE",               "SCENE",    "TAKE" };
    QTest::newRow("clip tag") << "#clip red car" << 2 << int(MATCH_ALL) << QStringList{ "red", "car" } << clipFields;
    // With both tags present the kinds are 32 alone, not 32 and 2 together, and neither tag
    // remains as a word to search for.
    QTest::newRow("images win") << "#images #clip red" << 32 << int(MATCH_ALL) << QStringList{ "red" } << clipFields;
    // A marker word looks in the markers' texts, not everywhere.
    QTest::newRow("marker") << "#marker red" << 8 << int(MATCH_ALL) << QStringList{ "red" }
                            << QStringList{ "LOG_COMMENT", "LOG_NAME", "CUSTOM_field_mood" };
    QTest::newRow("only the clip tag is cut") << "#clips red" << 2 << int(MATCH_ALL) << QStringList{ "s", "red" }
                                              << clipFields;
    // OR between the words changes the rule of the root to MATCH_ANY and is not a word itself. As
    // no tag narrows the search, the fields of clips, sequences and markers are all included.
    QTest::newRow("or") << "red OR car" << 1023 << int(MATCH_ANY) << QStringList{ "red", "car" }
                        << QStringList{ "COMMENTS", "CUSTOM_field_place", "SEQUENCE_NAME", "SEQUENCE_ENTRY_NAME",
                                        "SEQUENCE_ENTRY_COMMENTS", "FILENAME", "DIR", "CLIPNAME", "PROJECT", "TAPE",
                                        "SCENE", "TAKE", "LOG_COMMENT", "LOG_NAME", "CUSTOM_field_mood" };
    QTest::newRow("subclip") << "#subclip x" << 4 << int(MATCH_ALL) << QStringList{ "x" }
                             << QStringList{ "LOG_COMMENT", "LOG_NAME", "CUSTOM_field_mood" };
}

void TestSearchDescription::quickSearch()
{
    QFETCH(QString, text);
    QFETCH(int, kinds);
    QFETCH(int, rule);
    QFETCH(QStringList, words);
    QFETCH(QStringList, fields);
    MessageLog log;
    const Description description = Description::fromQuickSearch(text, textTemplate());
    QCOMPARE(description.kinds, kinds);
    QCOMPARE(int(description.root.rule), rule);
    // Each word becomes one child of the root, and each child tries that word on every field. For
    // "#clip red car" the root matches all, so both words must be found, but each may be in a
    // different field. The size is compared first because a failed QCOMPARE returns, which keeps
    // at(i) below within range.
    QCOMPARE(description.root.children.size(), words.size());
    for (int i = 0; i < words.size(); ++i) {
        const SearchNode &node = description.root.children.at(i);
        QCOMPARE(node.rule, MATCH_ANY);
        QCOMPARE(fieldsOf(node), fields);
        for (const Filter &filter : node.filters)
            QCOMPARE(filter.value.toString(), words.at(i));
    }
}

void TestSearchDescription::quickSearchMatches()
{
    MessageLog log;
    // A leading = asks for an exact match and a trailing * for a match at the beginning. The * is
    // cut from the value, so "red*" searches for "red".
    QCOMPARE(Description::fromQuickSearch("=red", {}).root.children.first().filters.first().match, EQUAL_TO);
    const Filter begins = Description::fromQuickSearch("red*", {}).root.children.first().filters.first();
    QCOMPARE(begins.match, BEGINS_WITH);
    QCOMPARE(begins.value, QVariant("red"));
    const Description empty = Description::fromQuickSearch("#marker", {});
    // A tag without words still sets the kinds, but there is nothing to search for, so the
    // description is not valid.
    QCOMPARE(empty.kinds, 8);
    QVERIFY(!empty.isValid());
}

void TestSearchDescription::normalisation()
{
    MessageLog log;
    Description description;
    description.root.filters << Filter(TAPE, EQUAL_TO, QStringLiteral("red OR blue"));
    Description normal = Description::normalised(description);
    // A filter with alternatives cannot stay in a list that must match as a whole. It leaves the
    // root and becomes a child matching any of its two filters, one for "red" and one for "blue".
    QVERIFY(normal.root.filters.isEmpty());
    QCOMPARE(normal.root.children.size(), 1);
    const SearchNode split = normal.root.children.first();
    QCOMPARE(split.rule, MATCH_ANY);
    QCOMPARE(split.filters.size(), 2);
    QCOMPARE(split.filters.at(0).value, QVariant("red"));
    QCOMPARE(split.filters.at(1).value, QVariant("blue"));

    description.root.filters << Filter(SCENE, CONTAINS, QStringLiteral("a OR b")) << Filter(TAKE, EQUAL_TO, 3);
    normal = Description::normalised(description);
    QCOMPARE(normal.root.children.size(), 2);
    // SCENE is listed once, so its "a OR b" was not split: that filter uses CONTAINS, whereas the
    // split TAPE filter uses EQUAL_TO. The filters that stay whole share the first child, and the
    // second child holds the split one.
    QCOMPARE(fieldsOf(normal.root.children.at(0)), (QStringList{ "SCENE", "TAKE" }));
    QCOMPARE(normal.root.children.at(1).children.size(), 1);
    for (const SearchNode &child : normal.root.children)
        QCOMPARE(child.rule, MATCH_ALL);

    // A node with filters and children of its own keeps both, each half normalised.
    Description mixed;
    mixed.root.rule = MATCH_ANY;
    mixed.root.filters << Filter(SCENE, CONTAINS, QStringLiteral("s"));
    SearchNode inner;
    inner.filters << Filter(TAPE, EQUAL_TO, QStringLiteral("red | blue"));
    mixed.root.children << inner;
    normal = Description::normalised(mixed);
    QVERIFY(normal.root.filters.isEmpty());
    // The root's own filter moves into the first child and its former children into the second,
    // which takes over the rule MATCH_ANY.
    QCOMPARE(normal.root.children.size(), 2);
    QCOMPARE(fieldsOf(normal.root.children.at(0)), QStringList{ "SCENE" });
    const SearchNode kept = normal.root.children.at(1);
    QCOMPARE(kept.rule, MATCH_ANY);
    QCOMPARE(kept.children.size(), 1);
    // The path leads from the second child to the former inner node, then to the node split from
    // its filter. The two filters there show that | separates alternatives just as OR does.
    QCOMPARE(kept.children.first().children.first().filters.size(), 2);
    // Normalising twice changes nothing more.
    QCOMPARE(Description::normalised(normal).root, normal.root);
}

void TestSearchDescription::mediaSpace()
{
    Kelm::MediaSpaceData space;
    space.fromJSON(QVariantMap{ { "mediaspace_id", 4 },
                                { "uuid", "0f0e0d0c-0b0a-4900-8000-000000000009" },
                                { "name", "Space" } });
    const QVariantMap json = Description::forMediaSpace(space).root.toJSON(0).toMap();
    const QVariantMap filter = json.value("filters").toList().first().toMap();
    QCOMPARE(filter.value("field").toMap().value("fixed_field"), QVariant("MEDIA_SPACES_UUIDS"));
    QCOMPARE(filter.value("match"), QVariant("EQUAL_TO"));
    // The value is a list even for one space, and it holds the uuid, not the id 4 or the name.
    QCOMPARE(filter.value("search"), QVariant(QStringList{ space.uuid().toString() }));
}

void TestSearchDescription::streams()
{
    MessageLog log;
    Description description = Description::fromQuickSearch("red OR car", textTemplate());
    description.name = QStringLiteral("saved");
    description.uuid = QUuid::createUuid();
    description.kinds = 2;
    const QByteArray bytes = streamed([&](QDataStream &out) { out << description; });
    Description read;
    QDataStream in(bytes);
    in >> read;
    QCOMPARE(in.status(), QDataStream::Ok);
    QCOMPARE(read.name, description.name);
    QCOMPARE(read.uuid, description.uuid);
    QCOMPARE(read.root, description.root);
    // The kinds are not part of the stream. The description written had 2, yet the one read has
    // the 1023 of a new description.
    QCOMPARE(read.kinds, 1023);

    // Format 1: name, rule and the root's filters.
    const QList<Filter> filters{ Filter(TAPE, CONTAINS, "T") };
    const QByteArray old = streamed([&](QDataStream &out) {
        out << qint32(1) << QStringLiteral("old") << qint32(MATCH_ANY) << filters;
    });
    Description fromOld;
    QDataStream oldIn(old);
    oldIn >> fromOld;
    QCOMPARE(fromOld.name, QStringLiteral("old"));
    QCOMPARE(fromOld.root.rule, MATCH_ANY);
    QCOMPARE(fromOld.root.filters.size(), 1);
    QVERIFY(fromOld.root.children.isEmpty());
}

void TestSearchDescription::refusedStreams_data()
{
    // A node is stored as its format, its rule, the number of filters, the filters, the number of
    // children and the children. Each row breaks one of these: format 2 is not a node's format,
    // and the next row announces 0x7fffffff filters with no bytes behind them.
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("node of another format") << streamed([](QDataStream &out) { out << qint32(2) << qint32(1); });
    QTest::newRow("count beyond the bytes")
        << streamed([](QDataStream &out) { out << qint32(1) << qint32(0) << quint32(0x7fffffff); });
    // Read as a signed 32-bit number, 0xffffffff is -1, so a check against an upper limit alone
    // would let it pass.
    QTest::newRow("negative count") << streamed([](QDataStream &out) { out << qint32(1) << qint32(0) << quint32(0xffffffff); });
    // A filter whose value announces a list far beyond the bytes: refused, not allocated.
    QTest::newRow("value list beyond the bytes") << streamed([](QDataStream &out) {
        // After the node's format, rule and a count of one filter come the filter's group, field,
        // string and match. The value follows as QVariant stores it: type id, null flag, then the
        // list with its own count, which is the number that lies.
        out << qint32(1) << qint32(0) << quint32(1) << qint32(SEARCH_FILES) << qint32(TAPE) << QString()
            << qint32(EQUAL_TO) << quint32(QMetaType::QStringList) << quint8(0) << quint32(0x7fffffff);
    });
}

void TestSearchDescription::refusedStreams()
{
    QFETCH(QByteArray, bytes);
    SearchNode node;
    // The node is filled beforehand so that a partial read would show: a refused stream has to
    // leave its target exactly as it was.
    node.filters << Filter(TAPE, CONTAINS, "kept");
    const SearchNode before = node;
    MessageLog log;
    QDataStream in(bytes);
    in >> node;
    QCOMPARE(node, before);
}

void TestSearchDescription::storedFormsStreamBack_data()
{
    QTest::addColumn<int>("version");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("format");
    // The values have different types because QVariant encodes each type in its own way, and
    // partly by stream version. One text filter alone would not cover that.
    const QList<Filter> filters{ Filter(TAPE, CONTAINS, QStringLiteral("T1")),
                                 Filter(CREATED, GREATER_THAN, QDate(2020, 1, 2)),
                                 Filter(LOG_COLOR, EQUAL_TO, QColor(Qt::red)),
                                 Filter(MEDIA_SPACES_NAMES, EQUAL_TO, QStringList{ "a", "b" }),
                                 Filter(CREATED_TIME, LATER_THAN,
                                        QDateTime(QDate(2021, 3, 4), QTime(5, 6, 7), Qt::UTC)) };
    const QUuid uuid(QStringLiteral("{0b0b0b0b-1111-4222-8333-444455556666}"));
    Description tree = Description::fromQuickSearch(QStringLiteral("harbour OR quay"), textTemplate());
    tree.name = QStringLiteral("tree");
    tree.uuid = uuid;
    // QSettings keeps its values at Qt 4.0's version, the database's store at this Qt's.
    for (const int version : { int(QDataStream::Qt_4_0), int(QDataStream::Qt_DefaultCompiledVersion) }) {
        // Does the same as streamed(), but at the version of the current pass. The version is set
        // before the callback writes, so the callbacks need not know it.
        const auto at = [version](const std::function<void(QDataStream &)> &write) {
            QByteArray bytes;
            QDataStream out(&bytes, QIODevice::WriteOnly);
            out.setVersion(version);
            write(out);
            return bytes;
        };
        const char *name = version == QDataStream::Qt_4_0 ? "Qt 4.0" : "this Qt";
        QTest::addRow("format 1 at %s", name)
            << version << at([&](QDataStream &out) {
                   out << qint32(1) << QStringLiteral("one") << qint32(MATCH_ANY) << filters;
               })
            << 1;
        // Format 2 is format 1 with the uuid added at the end. Neither has a place for child
        // nodes, so the tree from quick search can only be a format 3 row. That row needs no bytes
        // by hand, since a new description is written in the newest format.
        QTest::addRow("format 2 at %s", name) << version << at([&](QDataStream &out) {
            out << qint32(2) << QStringLiteral("two") << qint32(MATCH_ALL) << filters << uuid;
        }) << 2;
        QTest::addRow("format 3 at %s", name) << version << at([&](QDataStream &out) { out << tree; }) << 3;
    }
}

void TestSearchDescription::storedFormsStreamBack()
{
    // A stored search read and stored again is the same bytes, in the format it had.
    QFETCH(int, version);
    QFETCH(QByteArray, bytes);
    QFETCH(int, format);
    MessageLog log;
    QDataStream in(bytes);
    // The reader must use the version the bytes were written with, or the values inside the
    // filters would be decoded wrongly.
    in.setVersion(version);
    Description read;
    in >> read;
    QCOMPARE(in.status(), QDataStream::Ok);
    // Bytes left over would mean that the reader took the layout for a shorter one, even with the
    // status still Ok.
    QVERIFY(in.atEnd());
    // The description remembers the format it was read in, and writing it again depends on that.
    // Hex makes a difference in the comparison below readable.
    QCOMPARE(read.format, format);
    const QByteArray written = streamed([&](QDataStream &out) {
        out.setVersion(version);
        out << read;
    });
    QCOMPARE(written.toHex(), bytes.toHex());
    // What the old formats cannot hold is written in the newest.
    read.root.children << SearchNode();
    read.root.children.last().filters << Filter(SCENE, EQUAL_TO, 3);
    // Made from a byte array, this stream is for reading, whatever its name. It keeps its own
    // shared copy of the temporary, and the first number it gives is the format.
    QDataStream out(streamed([&](QDataStream &stream) { stream << read; }));
    qint32 written3 = 0;
    out >> written3;
    QCOMPARE(written3, 3);
}

void TestSearchDescription::unreadableIsKeptAsStored_data()
{
    QTest::addColumn<QByteArray>("bytes");
    Description tree = Description::fromQuickSearch(QStringLiteral("red OR car"), textTemplate());
    tree.name = QStringLiteral("cut");
    const QByteArray whole = streamed([&](QDataStream &out) { out << tree; });
    QTest::newRow("cut short") << whole.left(whole.size() / 2);
    // Nine bytes are the format (4), the length of the name (4) and one byte of the name. "cut"
    // takes 6 bytes in UTF-16, so the string ends early.
    QTest::newRow("cut in the name") << whole.left(9);
    QTest::newRow("a format to come")
        << streamed([](QDataStream &out) { out << qint32(4) << QStringLiteral("new"); });
    // The description's own header is sound here: format 3, a name and a uuid. Only the root node
    // is refused, for its format 2, so the failure comes after the name has already been read.
    QTest::newRow("a node of another format") << streamed([](QDataStream &out) {
        out << qint32(3) << QStringLiteral("n") << QUuid() << qint32(2) << qint32(0) << quint32(0) << quint32(0);
    });
}

void TestSearchDescription::unreadableIsKeptAsStored()
{
    // A stored search that does not read fails the stream, says so, and keeps its
    // bytes: a settings file written again around it keeps it unchanged.
    QFETCH(QByteArray, bytes);
    for (const int version : { int(QDataStream::Qt_DefaultCompiledVersion), int(QDataStream::Qt_4_0) }) {
        MessageLog log;
        // QSettings hands its reader the value's closing parenthesis too.
        const QByteArray given = version == QDataStream::Qt_4_0 ? bytes + ')' : bytes;
        QDataStream in(given);
        in.setVersion(version);
        // The name and the filter set beforehand must both be gone after the failed read. This
        // differs from a SearchNode, which keeps its old content when its stream is refused.
        Description read(QStringLiteral("before"));
        read.root.filters << Filter(TAPE, CONTAINS, QStringLiteral("before"));
        in >> read;
        QVERIFY(in.status() != QDataStream::Ok);
        QVERIFY(read.isUnreadable());
        QVERIFY(!read.isValid());
        QVERIFY(read.name.isEmpty());
        QVERIFY(log.contains(QtWarningMsg, "did not read"));
        const QByteArray written = streamed([&](QDataStream &out) {
            out.setVersion(version);
            out << read;
        });
        // The comparison is with bytes, not with given: the closing parenthesis added for Qt 4.0
        // must not be kept, or each round of reading and writing would add one more.
        QCOMPARE(written.toHex(), bytes.toHex());
        // Normalising must carry the kept bytes along, or a description normalised before it is
        // stored would lose them.
        QCOMPARE(Description::normalised(read).unreadable, bytes);
    }
}


void TestSearchDescription::deepNestingIsRefused_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("refused");
    constexpr int depth = 100000;
    // A node of format 1 with no filters and one child, up to the child.
    const QByteArray parent = streamed([](QDataStream &out) { out << qint32(1) << qint32(0) << quint32(0) << quint32(1); });
    const QByteArray leaf = streamed([](QDataStream &out) { out << SearchNode(); });
    // Each parent takes 16 bytes and announces exactly one child, so repeating it nests the nodes.
    // Nothing has to follow the leaf, because the children are the last part of a node.
    QTest::newRow("nodes 100,000 deep") << parent.repeated(depth) + leaf << true;

    // A variant holding a filter, up to the filter's own value: the value may
    // be such a variant again, and each reader of a filter reads its value
    // with a reader of its own.
    const QByteArray tail = streamed([](QDataStream &out) { out << QVariant(1); });
    const QByteArray wrapped = streamed([](QDataStream &out) { out << QVariant::fromValue(Filter(TAPE, CONTAINS, 1)); });
    const QByteArray filter = streamed([](QDataStream &out) { out << Filter(TAPE, CONTAINS, 1); });
    // The value is the last part of a filter, so cutting the bytes of QVariant(1) from the end
    // leaves everything up to the place where a value starts. Another hop or the tail itself can
    // go there.
    const QByteArray hop = wrapped.left(wrapped.size() - tail.size());
    // Unlike a hop, the head has no variant header in front, because a filter in a node's list is
    // stored directly.
    const QByteArray head = filter.left(filter.size() - tail.size());
    const QByteArray oneFilter = streamed([](QDataStream &out) { out << qint32(1) << qint32(0) << quint32(1); });
    const QByteArray noChildren = streamed([](QDataStream &out) { out << quint32(0); });
    // The order is a node with one filter, that filter up to its value, the nested values, the
    // innermost number and at last the outer node's count of children, which is 0.
    QTest::newRow("filter values holding filters 100,000 deep")
        << oneFilter + head + hop.repeated(depth) + tail + noChildren << true;
    // Trees in values in trees: each level of either counts.
    const QByteArray nodeHop = streamed([](QDataStream &out) { out << QVariant::fromValue(SearchNode()); });
    const QByteArray nodeInValue = nodeHop.left(nodeHop.size() - leaf.size());
    // Each round puts 41 nodes in a row, one with the filter and 40 parents, before the next value
    // begins. A count starting again at each value would never see more than that, while the whole
    // is 1,640 nodes deep above the leaf. The 40 counts at the end belong to the nodes with a
    // filter, whose children come after it.
    QTest::newRow("nodes in filter values in nodes, 40 of each")
        << (oneFilter + head + nodeInValue + parent.repeated(40)).repeated(40) + leaf + noChildren.repeated(40)
        << true;

    // What a saved search holds: a tree a few levels deep, values with lists.
    SearchNode tree;
    tree.filters << Filter(MEDIA_SPACES_NAMES, EQUAL_TO, QVariantList{QVariantList{1, 2}, QStringList{"a"}});
    // Each pass makes the tree so far the only child of a new node, which leaves the filter 20
    // levels below the root. This must still be read, so a lower limit on the depth would fail
    // here.
    for (int i = 0; i < 20; ++i) {
        SearchNode outer;
        outer.children << tree;
        tree = outer;
    }
    QTest::newRow("saved search 20 deep") << streamed([&](QDataStream &out) { out << tree; }) << false;
}

// A stored search or a peer's stream nesting its trees and values past any
// saved search is refused with a warning; the readers never run out of stack.
void TestSearchDescription::deepNestingIsRefused()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, refused);
    SearchNode node;
    node.filters << Filter(TAPE, CONTAINS, "kept");
    const SearchNode before = node;
    MessageLog log;
    QDataStream in(bytes);
    in >> node;
    // The comparison works both ways: a refused stream must fail, and the saved search must read
    // without an error. The same holds for the warning in the next line.
    QCOMPARE(in.status() != QDataStream::Ok, refused);
    QCOMPARE(log.contains(QtWarningMsg, "deeper than"), refused);
    // A refused stream leaves the node untouched. An accepted one must give the same bytes when
    // written again, which shows that no level or list value was dropped on the way.
    if (refused)
        QCOMPARE(node, before);
    else
        QCOMPARE(streamed([&](QDataStream &out) { out << node; }).toHex(), bytes.toHex());
}

QTEST_MAIN(TestSearchDescription)
#include "tst_searchdescription.moc"
