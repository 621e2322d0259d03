#include "data/customfielddata.h"

#include "data/enumtext_p.h"
#include "util/json.h"

#include <QLocale>
#include <QRect>
#include <QUrl>
#include <algorithm>

#include <limits>

namespace Kelm {

namespace {

const EnumText kExtends[] = {{CustomMetaDataField::Assets, "assets"},
                             {CustomMetaDataField::Logs, "logs"},
                             {CustomMetaDataField::Markers, "markers"}};
const EnumText kCustomUI[] = {{CustomMetaDataField::Normal, "normal"},
                              {CustomMetaDataField::Icons, "icons"},
                              {CustomMetaDataField::Buttons, "buttons"}};
const EnumText kAttributes[] = {{CustomMetaDataField::Editable, "editable"},
                                {CustomMetaDataField::ReadOnly, "read-only"},
                                {CustomMetaDataField::WriteOnce, "write-once"}};

template<size_t N>
int readEnum(const EnumText (&table)[N], const QString &text, const char *warning)
{
    bool found = false;
    const int value = enumFromText(table, text, 0, &found);
    if (!found)
        qWarning() << warning << text;
    return value;
}

template<size_t N>
QString writeEnum(const EnumText (&table)[N], int value, const char *warning)
{
    const char *text = enumToText(table, value);
    if (!text) {
        qWarning() << warning << value;
        return QString();
    }
    return QString::fromLatin1(text);
}

const QString kID = QStringLiteral("custom_field_id");
const QString kUuid = QStringLiteral("uuid");
const QString kDbKey = QStringLiteral("db_key");
const QString kName = QStringLiteral("name");
const QString kType = QStringLiteral("type");
const QString kExtendsKey = QStringLiteral("extends");
const QString kUI = QStringLiteral("ui");
const QString kAttributesKey = QStringLiteral("attributes");
const QString kMultiSelect = QStringLiteral("multi_select");
const QString kRequired = QStringLiteral("required_field");
const QString kGroupID = QStringLiteral("custom_metadata_group_id");
const QString kGroupRow = QStringLiteral("custom_metadata_group_ui_group_row");
const QString kGroupColumn = QStringLiteral("custom_metadata_group_ui_group_column");
const QString kGroupShowLabel = QStringLiteral("custom_metadata_group_ui_group_show_label");
const QString kAllowedValues = QStringLiteral("allowed_values");
const QString kInConfiguration = QStringLiteral("custom_field_in_configuration_id");

bool isList(const QVariant &value)
{
    return value.userType() == QMetaType::QStringList || value.userType() == QMetaType::QVariantList;
}

} // namespace

namespace CustomMetaDataField {

Extends stringToExtends(const QString &text)
{
    return Extends(readEnum(kExtends, text, "Unknown CustomMetaDataField::Extends string:"));
}

QString extendsToString(int extends)
{
    return writeEnum(kExtends, extends, "Unknown CustomMetaDataField::Extends enum:");
}

CustomUI stringToCustomUI(const QString &text)
{
    return CustomUI(readEnum(kCustomUI, text, "Unknown CustomMetaDataField::CustomUI string:"));
}

QString customUIToString(int ui)
{
    return writeEnum(kCustomUI, ui, "Unknown CustomMetaDataField::CustomUI enum:");
}

Attributes stringToAttributes(const QString &text)
{
    return Attributes(readEnum(kAttributes, text, "Unknown CustomMetaDataField::stringToAttributes string:"));
}

QString attributesToString(int attributes)
{
    return writeEnum(kAttributes, attributes, "Unknown CustomMetaDataField::attributesToString enum:");
}

} // namespace CustomMetaDataField

bool CustomMetaDataFieldData::convertValue(QVariant &value, int type)
{
    int target = type == QMetaType::QVariantMap ? int(QMetaType::QString) : type;
    QVariant copy = value;
    if (copy.userType() != target) {
        if (target == QMetaType::QString && isList(copy)) {
            const QVariantList items = copy.toList();
            if (items.isEmpty())
                copy = QString();
            else if (items.size() == 1)
                copy = items.first().toString();
        }
        if (isList(copy)) {
            value = QString::fromUtf8(Util::JSON::toJson(copy));
            return true;
        }
        if (target == QMetaType::QUrl && copy.userType() == QMetaType::QString)
            target = QMetaType::QString;
        if (copy.userType() != target && copy.canConvert(target)) {
            QVariant converted = copy;
            if (!converted.convert(target))
                return false;
            copy = converted;
        }
    }
    if (!copy.isNull() && copy.userType() != target)
        return false;
    value = copy;
    return true;
}

bool CustomMetaDataFieldData::hasValue(const QVariant &value) const
{
    if (!value.isValid())
        return false;
    switch (m_type) {
    case QMetaType::QString:
        return isList(value) ? !value.toStringList().isEmpty() : !value.toString().isEmpty();
    case QMetaType::QUrl:
        return !value.toString().isEmpty();
    case QMetaType::QVariantMap: {
        const QString text = value.toString();
        return !text.isEmpty() && text != QLatin1String("{}");
    }
    default:
        return true;
    }
}

QString CustomMetaDataFieldData::toSimpleString(const QVariant &value) const
{
    static const QList<int> unsupported{0, 3, 4, 5, 7, 8, 9, 11, 12, 13};
    if (m_type > QMetaType::QUrl || unsupported.contains(m_type)) {
        qWarning() << "CustomMetaDataFieldData::toSimpleString: type" << QMetaType::typeName(m_type)
                   << "is not yet supported";
        return QString();
    }
    if (value.isNull())
        return QString();
    if (m_type == QMetaType::QString && isList(value))
        return value.toStringList().join(QStringLiteral(", "));
    QVariant converted = value;
    if (!converted.canConvert(m_type) || !converted.convert(m_type)) {
        qWarning() << "CustomField::toSimpleString: can't convert" << value << "to type"
                   << QMetaType::typeName(m_type);
        return QString();
    }
    switch (m_type) {
    case QMetaType::Bool:
        return converted.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QMetaType::Int:
        return QString::number(converted.toInt());
    case QMetaType::Double:
        return QString::number(converted.toDouble(), 'g', 6);
    case QMetaType::QDate:
        return QLocale::system().toString(converted.toDate(), QLocale::LongFormat);
    case QMetaType::QTime:
        return QLocale::system().toString(converted.toTime(), QLocale::LongFormat);
    case QMetaType::QDateTime:
        return QLocale::system().toString(converted.toDateTime(), QLocale::LongFormat);
    case QMetaType::QUrl:
        return converted.toUrl().toString();
    default:
        return converted.toString();
    }
}

bool CustomMetaDataFieldData::lessByPosition(const CustomMetaDataFieldData &a, const CustomMetaDataFieldData &b)
{
    if (a.m_groupRow != b.m_groupRow)
        return a.m_groupRow < b.m_groupRow;
    if (a.m_groupColumn != b.m_groupColumn)
        return a.m_groupColumn < b.m_groupColumn;
    return QString::localeAwareCompare(a.m_name, b.m_name) < 0;
}

void CustomMetaDataFieldData::sortByPosition(QList<CustomMetaDataFieldData> &fields)
{
    std::sort(fields.begin(), fields.end(), lessByPosition);
}

QVariant CustomMetaDataFieldData::toJSON(int flags) const
{
    const bool modifiedOnly = flags & ModifiedOnly;
    QVariantMap json;
    if (m_id != -1)
        json.insert(kID, m_id);
    if (!m_uuid.isNull())
        json.insert(kUuid, uuidText(m_uuid));
    if (!m_dbKey.isEmpty() && writes(flags, DbKeyField))
        json.insert(kDbKey, m_dbKey);
    if (writes(flags, NameField))
        json.insert(kName, m_name);
    if (writes(flags, TypeField))
        json.insert(kType, m_type == 0 ? QString() : QString::fromLatin1(QMetaType::typeName(m_type)));
    if (writes(flags, ExtendsField))
        json.insert(kExtendsKey, CustomMetaDataField::extendsToString(m_extends));
    if (writes(flags, UIField))
        json.insert(kUI, CustomMetaDataField::customUIToString(m_ui));
    if (writes(flags, AttributesField))
        json.insert(kAttributesKey, CustomMetaDataField::attributesToString(m_attributes));
    if (writes(flags, MultiSelectField))
        json.insert(kMultiSelect, m_multiSelect);
    if (writes(flags, RequiredField))
        json.insert(kRequired, m_requiredField);
    if (writes(flags, GroupIDField))
        json.insert(kGroupID, idToVariant(m_groupID));
    if (writes(flags, GroupRowField))
        json.insert(kGroupRow, m_groupRow);
    if (writes(flags, GroupColumnField))
        json.insert(kGroupColumn, m_groupColumn);
    if (writes(flags, GroupShowLabelField))
        json.insert(kGroupShowLabel, m_groupShowLabel);
    if (isFieldModified(AllowedValuesField) || (!modifiedOnly && !m_allowedValues.isEmpty()))
        json.insert(kAllowedValues, m_allowedValues.toJSON(flags));
    if (m_configurationID > 0 && m_id > 0)
        json.insert(kInConfiguration, QStringLiteral("%1.%2").arg(m_configurationID).arg(m_id));
    return json;
}

bool CustomMetaDataFieldData::fromJSON(const QVariant &body)
{
    QVariantMap json;
    if (!bodyToMap(body, json, "CustomMetaDataFieldData"))
        return false;
    // Every field goes back to its default so that reading twice gives the same definition.
    const int configurationID = m_configurationID;
    const QSet<int> marks = modifiedFields();
    *this = CustomMetaDataFieldData();
    for (int field : marks)
        markModified(field);
    m_configurationID = configurationID;

    m_id = intFromJSON(json, kID);
    readUuid(json, kUuid, m_uuid);
    readField(json, kDbKey, m_dbKey, DbKeyField);
    readField(json, kName, m_name, NameField);
    if (json.contains(kType)) {
        const QByteArray name = json.value(kType).toString().toLocal8Bit();
        m_type = name.isEmpty() ? 0 : QMetaType::type(name.constData());
        markModified(TypeField);
    }
    if (json.contains(kExtendsKey)) {
        m_extends = CustomMetaDataField::stringToExtends(json.value(kExtendsKey).toString());
        markModified(ExtendsField);
    }
    if (json.contains(kUI)) {
        m_ui = CustomMetaDataField::stringToCustomUI(json.value(kUI).toString());
        markModified(UIField);
    }
    if (json.contains(kAttributesKey)) {
        m_attributes = CustomMetaDataField::stringToAttributes(json.value(kAttributesKey).toString());
        markModified(AttributesField);
    }
    readField(json, kMultiSelect, m_multiSelect, MultiSelectField);
    readField(json, kRequired, m_requiredField, RequiredField);
    if (json.contains(kGroupID)) {
        m_groupID = intFromJSON(json, kGroupID);
        markModified(GroupIDField);
    }
    readField(json, kGroupRow, m_groupRow, GroupRowField);
    readField(json, kGroupColumn, m_groupColumn, GroupColumnField);
    if (json.contains(kGroupShowLabel)) {
        m_groupShowLabel = json.value(kGroupShowLabel).toInt() != 0;
        markModified(GroupShowLabelField);
    }
    if (json.contains(kAllowedValues)) {
        m_allowedValues.fromJSON(json.value(kAllowedValues));
        markModified(AllowedValuesField);
    }
    return true;
}

// ---------------------------------------------------------------------------

CustomMetaDataUIGroupData::Cell CustomMetaDataUIGroupData::findFreeCell(const QList<CustomMetaDataUIGroupData> &placed,
                                                                        int row, int column)
{
    // Cells are compared as 64-bit ranges, so a cell at the last int column (the
    // server's numbers are taken as they come) is no overflow; a cell with an
    // empty span covers nothing.
    auto blocking = [&](qint64 at) -> const Cell * {
        for (const CustomMetaDataUIGroupData &g : placed) {
            const Cell &c = g.m_cell;
            if (c.rowSpan < 1 || c.columnSpan < 1 || row < c.row || row >= qint64(c.row) + c.rowSpan)
                continue;
            if (at >= c.column && at < qint64(c.column) + c.columnSpan)
                return &c;
        }
        return nullptr;
    };
    qint64 at = column;
    bool wrapped = false;
    // Each step passes a whole placed cell, so the search ends after a pass over all
    // of them; past the last column the row goes on from its first.
    for (int step = 0; step <= 2 * placed.size() + 1; ++step) {
        const Cell *taken = blocking(at);
        if (!taken)
            return Cell{row, int(at), 1, 1};
        at = qint64(taken->column) + taken->columnSpan;
        if (at > std::numeric_limits<int>::max()) {
            if (wrapped)
                break;
            at = 0;
            wrapped = true;
        }
    }
    qWarning() << "CustomMetaDataUIGroupData::findFreeCell: no free cell in row" << row;
    return Cell{row, column, 1, 1};
}

QList<CustomMetaDataUIGroupData> CustomMetaDataUIGroupData::fieldsByGroup(const QList<CustomMetaDataFieldData> &fields,
                                                                          const QList<CustomMetaDataUIGroupData> &groups)
{
    QList<CustomMetaDataUIGroupData> result;
    Cell last;
    auto advanceLast = [&last](const Cell &cell) {
        if (cell.row > last.row)
            last = cell;
        else if (cell.row == last.row && cell.column > last.column)
            last.column = cell.column;
    };
    for (const CustomMetaDataUIGroupData &group : groups) {
        qDebug() << "group:" << group.m_name << group.m_row << group.m_column;
        CustomMetaDataUIGroupData copy = group;
        copy.m_fields.clear();
        copy.m_cell = findFreeCell(result, std::max(0, group.m_row), std::max(0, group.m_column));
        result.append(copy);
        advanceLast(copy.m_cell);
    }
    QList<CustomMetaDataFieldData> ungrouped;
    for (const CustomMetaDataFieldData &field : fields) {
        if (field.customMetadataGroupID() <= 0) {
            ungrouped.append(field);
            continue;
        }
        for (CustomMetaDataUIGroupData &group : result) {
            if (group.m_id == field.customMetadataGroupID()) {
                group.m_fields.append(field);
                break;
            }
        }
    }
    if (!ungrouped.isEmpty()) {
        CustomMetaDataUIGroupData rest;
        rest.m_fields = ungrouped;
        rest.m_cell = findFreeCell(result, last.row, last.column);
        result.append(rest);
    }
    for (CustomMetaDataUIGroupData &group : result)
        CustomMetaDataFieldData::sortByPosition(group.m_fields);
    return result;
}

QVariant CustomMetaDataUIGroupData::toJSON(int flags) const
{
    QVariantMap json;
    if (m_id != -1)
        json.insert(kGroupID, m_id);
    if (flags & ModifiedOnly)
        return json;
    if (!m_name.isEmpty())
        json.insert(kName, m_name);
    const std::pair<const char *, int> numbers[] = {
        {"row", m_row}, {"column", m_column}, {"row_span", m_rowSpan}, {"column_span", m_columnSpan}};
    for (const auto &number : numbers) {
        if (number.second != -1)
            json.insert(QLatin1String(number.first), number.second);
    }
    return json;
}

bool CustomMetaDataUIGroupData::fromJSON(const QVariant &body)
{
    QVariantMap json;
    if (!bodyToMap(body, json, "CustomMetaDataUIGroupData"))
        return false;
    m_id = intFromJSON(json, kGroupID);
    m_name = json.value(kName).toString();
    m_row = json.value(QStringLiteral("row")).toInt();
    m_column = json.value(QStringLiteral("column")).toInt();
    m_rowSpan = json.value(QStringLiteral("row_span")).toInt();
    m_columnSpan = json.value(QStringLiteral("column_span")).toInt();
    return true;
}

} // namespace Kelm
