/*
 * Describes what a single criterion looks at and turns it into JSON, a binary stream and debug
 * text. A field given by its enum value alone takes its group and value type from one table, in
 * which the row number is the field's value; the other constructors take both from the caller. The
 * binary form carries the same three members that equality compares, while the JSON form adds the
 * type and, unless the short form is asked for, the descriptive attributes.
 */
#include "search/searchfielddefinition.h"

#include <QDebug>

namespace Search {

namespace {

// The type is kept as a name and looked up when asked for, so the table needs no meta type ids at
// compile time. A row must stay at its field's number: one inserted in the middle would shift the
// defaults of the fields after it.
struct DefaultRow
{
    Group group;
    const char *type;
};

// The group and type a field's description takes, indexed by the field's value.
const DefaultRow kDefaults[] = {
    { SEARCH_NONE, "QString" }, // 0
    { SEARCH_FILES, "QString" }, // 1
    { SEARCH_FILES, "QString" }, // 2
    { SEARCH_FILES, "QString" }, // 3
    { SEARCH_NONE, "QString" }, // 4
    { SEARCH_FILES, "QDate" }, // 5
    { SEARCH_FILES, "QDateTime" }, // 6
    { SEARCH_FILES, "QDate" }, // 7
    { SEARCH_FILES, "QDateTime" }, // 8
    { SEARCH_NONE, "QString" }, // 9
    { SEARCH_FILES, "QString" }, // 10
    { SEARCH_FILES, "QString" }, // 11
    { SEARCH_FILES, "QString" }, // 12
    { SEARCH_FILES, "QString" }, // 13
    { SEARCH_NONE, "QString" }, // 14
    { SEARCH_FILES, "QString" }, // 15
    { SEARCH_FILES, "QString" }, // 16
    { SEARCH_FILES, "QString" }, // 17
    { SEARCH_FILES, "QString" }, // 18
    { SEARCH_ASSETS, "QString" }, // 19
    { SEARCH_FILES, "QDate" }, // 20
    { SEARCH_FILES, "QDateTime" }, // 21
    { SEARCH_FILES, "QTime" }, // 22
    { SEARCH_FILES, "QTime" }, // 23
    { SEARCH_FILES, "QTime" }, // 24
    { SEARCH_FILES, "int" }, // 25
    { SEARCH_FILES, "int" }, // 26
    { SEARCH_FILES, "int" }, // 27
    { SEARCH_ASSETS, "QString" }, // 28
    { SEARCH_ASSETS, "QString" }, // 29
    { SEARCH_LOGS, "QString" }, // 30
    { SEARCH_LOGS, "int" }, // 31
    { SEARCH_LOGS, "QString" }, // 32
    { SEARCH_LOGS, "QTime" }, // 33
    { SEARCH_LOGS, "QTime" }, // 34
    { SEARCH_LOGS, "QColor" }, // 35
    { SEARCH_LOGS, "QString" }, // 36
    { SEARCH_NONE, "QString" }, // 37
    { SEARCH_LOGS, "bool" }, // 38
    { SEARCH_NONE, "QString" }, // 39
    { SEARCH_SEQUENCES, "QString" }, // 40
    { SEARCH_SEQUENCES, "QColor" }, // 41
    { SEARCH_SEQUENCES, "QTime" }, // 42
    { SEARCH_FILES, "QDate" }, // 43
    { SEARCH_FILES, "QString" }, // 44
    { SEARCH_FILES, "QString" }, // 45
    { SEARCH_FILES, "int" }, // 46
    { SEARCH_FILES, "int" }, // 47
    { SEARCH_FILES, "int" }, // 48
    { SEARCH_SEQUENCES, "QString" }, // 49
    { SEARCH_SEQUENCES, "QString" }, // 50
    { SEARCH_SEQUENCES, "QString" }, // 51
    { SEARCH_FILES, "QString" }, // 52
    { SEARCH_FILES, "QString" }, // 53
    { SEARCH_FILES, "QString" }, // 54
    { SEARCH_FILES, "qulonglong" }, // 55
    { SEARCH_FILES, "int" }, // 56
    { SEARCH_FILES, "int" }, // 57
    { SEARCH_FILES, "int" }, // 58
    { SEARCH_FILES, "QString" }, // 59
    { SEARCH_FILES, "QString" }, // 60
    { SEARCH_FILES, "QString" }, // 61
    { SEARCH_FILES, "QString" }, // 62
    { SEARCH_FILES, "bool" }, // 63
    { SEARCH_FILES, "bool" }, // 64
    { SEARCH_FILES, "bool" }, // 65
    { SEARCH_FILES, "bool" }, // 66
    { SEARCH_FILES, "QString" }, // 67
    { SEARCH_FILES, "int" }, // 68
    { SEARCH_FILES, "bool" }, // 69
    { SEARCH_FILES, "bool" }, // 70
    { SEARCH_NONE, "QString" }, // 71
    { SEARCH_NONE, "QString" }, // 72
    { SEARCH_NONE, "QString" }, // 73
    { SEARCH_NONE, "QString" }, // 74
    { SEARCH_NONE, "QString" }, // 75
    { SEARCH_NONE, "QString" }, // 76
    { SEARCH_FILES, "QString" }, // 77
    { SEARCH_FILES, "QString" }, // 78
    { SEARCH_FILES, "QString" }, // 79
    { SEARCH_SEQUENCE_MARKERS, "QString" }, // 80
    { SEARCH_SEQUENCE_MARKERS, "int" }, // 81
    { SEARCH_SEQUENCE_MARKERS, "QString" }, // 82
    { SEARCH_SEQUENCE_MARKERS, "QTime" }, // 83
    { SEARCH_SEQUENCE_MARKERS, "QTime" }, // 84
    { SEARCH_SEQUENCE_MARKERS, "QColor" }, // 85
    { SEARCH_SEQUENCE_MARKERS, "QString" }, // 86
    { SEARCH_NONE, "QString" }, // 87
    { SEARCH_SEQUENCE_MARKERS, "bool" }, // 88
    { SEARCH_SEQUENCE_MARKERS, "QString" }, // 89
    { SEARCH_NONE, "QString" }, // 90
};

// 91 rows, so 0 to 90 are valid indexes. The count follows the table by itself when rows are
// appended.
constexpr int defaultCount = int(sizeof(kDefaults) / sizeof(kDefaults[0]));

// Registers the type and its stream operators before main() so that a QVariant can hold, save and
// load a field under this name.
[[maybe_unused]] const int registered = [] {
    qRegisterMetaType<SearchField>("Search::SearchField");
    qRegisterMetaTypeStreamOperators<SearchField>("Search::SearchField");
    return 0;
}();

} // namespace

// Takes an int rather than a Field, so a number outside the table is allowed for: -1 or 91 gives
// SEARCH_NONE, the same as a row without a group.
Group SearchField::defaultGroup(int field)
{
    return field >= 0 && field < defaultCount ? kDefaults[field].group : SEARCH_NONE;
}

// Example: 41 finds "QColor" and returns that type's id, while 91 is past the last row and falls
// back to "QString". QMetaType::type() returns 0 for a name it does not know, which toJSON() then
// writes as an empty type.
int SearchField::defaultType(int field)
{
    const char *name = field >= 0 && field < defaultCount ? kDefaults[field].type : "QString";
    return QMetaType::type(name);
}

// The defaults are copied in at construction; assigning another fixedField later leaves the group
// and type as they were.
SearchField::SearchField(Field field) : group(defaultGroup(field)), fixedField(field), type(defaultType(field)) {}

SearchField::SearchField(Group group, Field field, int type) : group(group), fixedField(field), type(type) {}

// The fixed field stays NO_FIELD, so the database key in customField is what tells two custom
// fields of a group apart.
SearchField::SearchField(Group group, const QString &customField, int type)
    : group(group), customField(customField), type(type)
{
}

QVariant SearchField::toJSON(int flags) const
{
    QVariantMap json;
    json.insert(QStringLiteral("group"), groupsAsString(group));
    json.insert(QStringLiteral("fixed_field"), fieldsString(fixedField));
    if (!customField.isEmpty()) {
        json.insert(QStringLiteral("custom_field"), customField);
        // Replaces the fixed name inserted above, since a map holds one value per key. A custom
        // field with the key "mood" gives "custom_field": "mood" and "fixed_field": "CUSTOM_mood".
        json.insert(QStringLiteral("fixed_field"), QStringLiteral("CUSTOM_") + customField);
    }
    json.insert(QStringLiteral("type"), type == 0 ? QString() : QString::fromLatin1(QMetaType::typeName(type)));
    // The short form ends here. What follows describes the field rather than identifies it, and is
    // left out where it is unset, apart from "read_only", which the long form writes in either
    // state.
    if (flags & 1)
        return json;
    if (id > 0)
        json.insert(QStringLiteral("search_field_id"), id);
    if (!name.isEmpty())
        json.insert(QStringLiteral("name"), name);
    if (!matchOptions.isEmpty())
        json.insert(QStringLiteral("match_options"), matchesAsStrings(matchOptions));
    if (!allowedValues.isEmpty())
        json.insert(QStringLiteral("allowed_values"), allowedValues);
    json.insert(QStringLiteral("read_only"), readOnly);
    return json;
}

// Group and field go out as plain numbers, so the enum values are part of the stored form:
// renumbering them would change what saved searches look for. The order here must match the
// reader's.
QDataStream &operator<<(QDataStream &stream, const SearchField &field)
{
    return stream << qint32(field.group) << qint32(field.fixedField) << field.customField;
}

// The type is not in the stream and keeps the target's value, which is 0 in a new field. The
// stream's status is left for the caller to check.
QDataStream &operator>>(QDataStream &stream, SearchField &field)
{
    qint32 group = 0;
    qint32 fixed = 0;
    QString custom;
    stream >> group >> fixed >> custom;
    field.group = Group(group);
    field.fixedField = Field(fixed);
    field.customField = custom;
    return stream;
}

QDebug operator<<(QDebug debug, const SearchField &field)
{
    QDebugStateSaver saver(debug);
    debug << groupsAsString(field.group) << fieldsString(field.fixedField) << field.customField;
    return debug;
}

} // namespace Search
