/*
 * Reads and writes custom field values, kept in kelm_custom with one table per record kind, one
 * row per record and one column per field, while custom_fields defines the fields. A read turns
 * the field definitions into a column list, fetches the record's row and types each value by its
 * field. A write checks that the field is defined for the kind, converts the value, makes sure the
 * row exists and then updates it. Table, key column and field names become statement text, so they
 * are checked on the way there; field values are bound.
 */
#include "database/sqlcustommetadata.h"

#include "database/databaseutil.h"
#include "util/json.h"

#include <QDebug>

namespace SQL::CustomMetaData {

namespace {

const QString schema = QStringLiteral("kelm_custom");

// Where the values of one record kind are stored, and the column that holds the record's id.
struct KindTable
{
    const char *table;
    const char *keyColumn;
};

// The position is the record kind: 0 assets, 1 log entries, 2 markers. Reordering would send
// values to the wrong table, as the functions below use fixed positions. A further kind goes at
// the end and needs the range check in tableForKind raised.
const KindTable kindTables[] = {
    {"link_custom_asset_meta_data", "asset_id"},
    {"link_custom_log_entry_data", "log_entry_id"},
    {"link_custom_marker_data", "marker_id"},
};

// Table and key column go into the statement text: only the tables of the
// record kinds are accepted.
bool knownTable(int kind, const QString &table, const QString &keyColumn)
{
    // Both names must be the ones listed for this kind. Kind 0 with the marker table is refused,
    // although that table is a known one.
    QString t;
    QString k;
    if (tableForKind(kind, &t, &k) && t == table && k == keyColumn)
        return true;
    qWarning() << "SQL::CustomMetaData: refusing the table" << table << keyColumn << "for kind" << kind;
    return false;
}

QVariant typeDefault(int type, bool typed)
{
    // Untyped defaults are invalid variants, which lets a caller tell "no value" from false or 0.
    // Even with typed set, types without a case below, strings and dates among them, have an
    // invalid variant as default.
    if (!typed)
        return QVariant();
    switch (type) {
    case QMetaType::Bool: return false;
    case QMetaType::Int: return 0;
    case QMetaType::Double: return 0.0;
    default: return QVariant();
    }
}

// Turns a column value into what the field's type calls for. valueMap has already dealt with
// nulls, so the value is not null here.
QVariant typedValue(int type, const QVariant &value)
{
    switch (type) {
    case QMetaType::QDateTime: {
        const QDateTime dt = value.toDateTime();
        // A value that can't be read as a date is passed on unchanged rather than lost.
        return dt.isValid() ? QVariant(DatabaseUtil::markUtc(dt)) : value;
    }
    case QMetaType::Bool:
        // Numbers from 1 up are true; 0 and negative ones are false.
        return value.toInt() >= 1;
    case QMetaType::QString: {
        const QByteArray bytes = value.toByteArray();
        // A string field can hold a JSON list. Text without both brackets is returned as it is,
        // and so is bracketed text whose parsing gives null. Otherwise [] becomes an empty string,
        // ["a"] becomes a, and ["a","b"] is returned as a list, so callers of a string field must
        // be ready for one.
        if (!bytes.startsWith('[') || !bytes.endsWith(']'))
            return value;
        const QVariant parsed = Util::JSON::toVariant(bytes);
        if (parsed.isNull())
            return value;
        if (parsed.userType() == QMetaType::QVariantList || parsed.userType() == QMetaType::QStringList) {
            const QVariantList list = parsed.toList();
            if (list.isEmpty())
                return QString();
            if (list.size() == 1)
                return list.first().toString();
        }
        return parsed;
    }
    case QMetaType::QStringList:
        return Util::JSON::toVariant(value.toByteArray());
    default:
        return value;
    }
}

} // namespace

bool tableForKind(int kind, QString *table, QString *keyColumn)
{
    // The kind is used as an array index next, so it is checked first. On false the two outputs
    // are left untouched.
    if (kind < 0 || kind > 2)
        return false;
    *table = QLatin1String(kindTables[kind].table);
    *keyColumn = QLatin1String(kindTables[kind].keyColumn);
    return true;
}

QList<Kelm::CustomMetaDataFieldData> fieldsFor(int kind)
{
    QList<Kelm::CustomMetaDataFieldData> fields;
    const QList<QVariantList> rows = DatabaseUtil::executeMultiRowSelectQuery(
        QStringLiteral("SELECT custom_field_id, custom_field_uuid, column_key, type FROM kelm_custom.custom_fields "
                       "WHERE ( extends=? )"),
        schema, 4, {kind});
    for (const QVariantList &row : rows) {
        // A row of any other width is skipped, since the columns are read by position.
        if (row.size() != 4)
            continue;
        Kelm::CustomMetaDataFieldData field;
        field.setID(row.at(0).toInt());
        field.setUuid(QUuid(row.at(1).toString()));
        field.setDbKey(row.at(2).toString());
        // The type is stored by its Qt name, such as QString, and becomes the number that
        // typeDefault and typedValue switch on.
        field.setType(QVariant::nameToType(row.at(3).toString().toLocal8Bit().constData()));
        field.setExtends(static_cast<Kelm::CustomMetaDataField::Extends>(kind));
        fields << field;
    }
    return fields;
}

// False also stands for a table that was refused, not only for a missing row.
bool hasRow(int kind, const QString &table, const QString &keyColumn, int recordId)
{
    if (!knownTable(kind, table, keyColumn))
        return false;
    return DatabaseUtil::selectSingleInt(
               QStringLiteral("SELECT COUNT(*) FROM kelm_custom.%1 WHERE( %2='%3')").arg(table, keyColumn).arg(recordId),
               schema)
        > 0;
}

int ensureRow(int kind, const QString &table, const QString &keyColumn, int recordId)
{
    if (!knownTable(kind, table, keyColumn))
        return 0;
    // Checked first so that calling this again for the same record adds no second row.
    if (hasRow(kind, table, keyColumn, recordId))
        return 2;
    if (DatabaseUtil::executeInsert(
            QStringLiteral("INSERT INTO kelm_custom.%1 (%2 ) VALUES( '%3' )").arg(table, keyColumn).arg(recordId),
            schema))
        return 1;
    qWarning() << "Failed to add CustomMetaDataField database entry";
    return 0;
}

void ensureMarkerRow(int markerId)
{
    QString table;
    QString key;
    // The result needs no test because kind 2 is within the table's range.
    tableForKind(2, &table, &key);
    ensureRow(2, table, key, markerId);
}

QVariantMap valueMap(const QList<Kelm::CustomMetaDataFieldData> &fields, const QVariantList &values,
                     bool typedDefaults)
{
    QVariantMap map;
    // Values and fields are paired by position, so the query must list its columns in the order of
    // the fields. If the sizes differ, no value is used: three fields and an empty row give three
    // defaults, not values under the wrong keys.
    const bool matched = values.size() == fields.size();
    for (int i = 0; i < fields.size(); ++i) {
        const Kelm::CustomMetaDataFieldData &field = fields.at(i);
        if (!matched || values.at(i).isNull())
            map.insert(field.dbKey(), typeDefault(field.type(), typedDefaults));
        else
            map.insert(field.dbKey(), typedValue(field.type(), values.at(i)));
    }
    return map;
}

// Returns an entry for each field's key even when its column can't be read, so a caller can look
// up any field it asked for. Only an invalid id or an empty field list gives an empty map.
QVariantMap values(int kind, const QString &table, const QString &keyColumn, int recordId,
                   const QList<Kelm::CustomMetaDataFieldData> &fields, bool typedDefaults)
{
    if (!DatabaseUtil::isValidId(recordId) || fields.isEmpty())
        return QVariantMap();
    // Column names come from the field definitions; a name that is no plain
    // identifier is never pasted into the statement and reads as its default.
    QList<Kelm::CustomMetaDataFieldData> readable;
    QVariantMap result;
    QStringList columns;
    for (const Kelm::CustomMetaDataFieldData &field : fields) {
        if (DatabaseUtil::isSafeIdentifier(field.dbKey())) {
            // Field and column are added together, which keeps both lists in the same order for
            // valueMap.
            readable << field;
            columns << DatabaseUtil::quoteIdentifier(field.dbKey());
        } else {
            qWarning() << "SQL::CustomMetaData::values: refusing the column name" << field.dbKey();
            result.insert(field.dbKey(), typeDefault(field.type(), typedDefaults));
        }
    }
    // Stays empty when no column is readable or the table is refused; valueMap then fills in the
    // defaults.
    QVariantList row;
    if (!readable.isEmpty() && knownTable(kind, table, keyColumn)) {
        row = DatabaseUtil::executeMultiColumnSelectQuery(QStringLiteral("SELECT %1 FROM kelm_custom.%2 WHERE( %3='%4' )")
                                                              .arg(columns.join(QLatin1Char(',')), table, keyColumn)
                                                              .arg(recordId),
                                                          schema, readable.size());
    }
    const QVariantMap read = valueMap(readable, row, typedDefaults);
    // Adds the read values to the defaults already entered for refused names.
    for (auto it = read.cbegin(); it != read.cend(); ++it)
        result.insert(it.key(), it.value());
    return result;
}

// Loads the field definitions on every call. For many records of one kind, load them once with
// fieldsFor and call values with that list.
QVariantMap valuesForKind(int kind, const QString &table, const QString &keyColumn, int recordId, bool typedDefaults)
{
    if (!DatabaseUtil::isValidId(recordId))
        return QVariantMap();
    return values(kind, table, keyColumn, recordId, fieldsFor(kind), typedDefaults);
}

QVariantMap assetValues(int assetId, bool typedDefaults)
{
    return valuesForKind(0, QLatin1String(kindTables[0].table), QLatin1String(kindTables[0].keyColumn), assetId,
                         typedDefaults);
}

QVariantMap assetValues(int assetId, const QList<Kelm::CustomMetaDataFieldData> &fields, bool typedDefaults)
{
    return values(0, QLatin1String(kindTables[0].table), QLatin1String(kindTables[0].keyColumn), assetId, fields,
                  typedDefaults);
}

// Always asks for typed defaults, so an unset flag reads as false and an unset number as 0.
QVariantMap logEntryValues(int logEntryId, const QList<Kelm::CustomMetaDataFieldData> &fields)
{
    return values(1, QLatin1String(kindTables[1].table), QLatin1String(kindTables[1].keyColumn), logEntryId, fields,
                  true);
}

// Table and key column come from the same entry that knownTable compares with, so that check
// passes.
int setMarkerValue(int markerId, const QString &columnKey, const QVariant &value)
{
    return CustomMetaDataField::setValue(2, QLatin1String(kindTables[2].table), QLatin1String(kindTables[2].keyColumn),
                                         markerId, columnKey, value);
}

} // namespace SQL::CustomMetaData

namespace CustomField {

// Looks the field up by column key alone, without its kind; setValue has checked by then that the
// kind has such a field.
int type(const QString &columnKey)
{
    const QString name = DatabaseUtil::selectSingleResult(
        QStringLiteral("SELECT type FROM kelm_custom.custom_fields WHERE( column_key=? )"), QStringLiteral("kelm_custom"),
        {columnKey});
    if (name.isEmpty()) {
        qWarning() << "CustomField::type: could not retrieve type for" << columnKey;
        return 0;
    }
    return QVariant::nameToType(name.toLocal8Bit().constData());
}

} // namespace CustomField

namespace CustomMetaDataField {

int setValue(int kind, const QString &table, const QString &keyColumn, int recordId, const QString &columnKey,
             const QVariant &value)
{
    if (!SQL::CustomMetaData::knownTable(kind, table, keyColumn))
        return 0;
    // The name check stands first, so an unfit name is never looked up. The field must also belong
    // to this kind: a key defined only for markers is refused for an asset.
    const bool defined =
        DatabaseUtil::isSafeIdentifier(columnKey)
        && DatabaseUtil::selectSingleInt(
               QStringLiteral("SELECT COUNT(*) FROM kelm_custom.custom_fields WHERE( column_key=? AND extends=? )"),
               QStringLiteral("kelm_custom"), {columnKey, kind})
               > 0;
    if (!defined) {
        qWarning() << "CustomMetaDataField::setValue: refusing the column" << columnKey << "(no such field of kind"
                   << kind << ")";
        return 0;
    }
    // The conversion changes this copy in place, so the warning below can still show the value as
    // it was passed in.
    QVariant converted = value;
    const int type = CustomField::type(columnKey);
    if (!Kelm::CustomMetaDataFieldData::convertValue(converted, type)) {
        qWarning() << "CustomMetaDataField::setValue: unexpected type" << columnKey << value << "Expected:" << type
                   << "and could not convert to it";
        return 0;
    }
    // Without its row the update would touch nothing and look like "no change".
    if (SQL::CustomMetaData::ensureRow(kind, table, keyColumn, recordId) == 0)
        return 0;
    // The update runs through executeDelete because its result tells failed, changed and no row
    // changed apart, the three codes this function returns. Only the new value is bound; the names
    // were checked above and the id is a number.
    const int result = DatabaseUtil::executeDelete(QStringLiteral("UPDATE kelm_custom.%1 SET %2=? WHERE( %3='%4')")
                                                       .arg(table, DatabaseUtil::quoteIdentifier(columnKey), keyColumn)
                                                       .arg(recordId),
                                                   QStringLiteral("kelm_custom"), {converted});
    if (result == DatabaseUtil::DeleteFailed)
        qWarning() << "CustomMetaDataField::setValue - update failed";
    return result;
}

} // namespace CustomMetaDataField
