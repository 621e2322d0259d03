/*
 * Reads and deletes rows of quillmere.vendor_data and of the link tables that tie them to assets,
 * projects and user folders. Field numbers drive the reading: get() turns 1 to 5 into column
 * names, runs one select and hands each value to fromDBValue() under the same number. Deleting
 * goes through removeLinks(), first for the link rows and last for the row they point at. No
 * function here opens a transaction, so deletes that must stand or fall together need one around
 * the call.
 */
#include "database/sqlvendordata.h"

#include "database/databaseutil.h"
#include "util/json.h"

#include <QDebug>

namespace SQL::VendorData {

namespace {

// Passed with each statement, also those on kelm_bins tables, which name their schema in the SQL
// itself.
const QString q = QStringLiteral("quillmere");

// Puts the id in place of %1 and runs the statement. Pasting it into the SQL works because the
// text of an int holds nothing but digits and a sign.
bool removeLinks(const QString &statement, int id, const char *warning)
{
    const bool ok = DatabaseUtil::executeUpdate(statement.arg(id), q);
    if (!ok)
        qWarning() << warning;
    return ok;
}

} // namespace

// Field 0 is the id column. An unknown field gives a null string, so a caller that joins names
// into SQL has to stay within the known fields.
QString databaseFieldName(int field)
{
    switch (field) {
    case 0: return QStringLiteral("id");
    case Kelm::VendorData::VendorField: return QStringLiteral("vendor_name");
    case Kelm::VendorData::KeyField: return QStringLiteral("item_key");
    case Kelm::VendorData::ValueField: return QStringLiteral("json_value");
    case Kelm::VendorData::FirstSeenField: return QStringLiteral("first_seen");
    case Kelm::VendorData::LastSeenField: return QStringLiteral("last_seen");
    default:
        qWarning() << "SQL::VendorData::databaseFieldName Do not know field name for " << field;
        return QString();
    }
}

// Returns false with the record unchanged for a field it has no setter for. Field 0 is one of
// these: get() sets the id from its own argument.
bool fromDBValue(Kelm::VendorData &record, int field, const QVariant &value)
{
    switch (field) {
    case Kelm::VendorData::VendorField: record.setVendor(value.toString()); return true;
    case Kelm::VendorData::KeyField: record.setKey(value.toString()); return true;
    case Kelm::VendorData::ValueField: record.setValue(Util::JSON::toVariant(value.toByteArray())); return true;
    case Kelm::VendorData::FirstSeenField: record.setFirstSeen(DatabaseUtil::markUtc(value.toDateTime())); return true;
    case Kelm::VendorData::LastSeenField: record.setLastSeen(DatabaseUtil::markUtc(value.toDateTime())); return true;
    default:
        qWarning() << "SQL::VendorData::fromDBValue Cannot convert from database value " << field;
        return false;
    }
}

// An invalid id, or a select that doesn't give exactly five values, ends in a default record;
// beyond that only the log tells of the failure.
Kelm::VendorData get(int vendorDataId)
{
    if (!DatabaseUtil::isValidId(vendorDataId))
        return Kelm::VendorData();
    QStringList columns;
    // The columns are selected in the order of their field numbers, so the value of field n lies
    // at index n - 1: field 3 is read from values.at(2). This relies on the five field constants
    // being 1 to 5.
    for (int field = 1; field <= 5; ++field)
        columns << databaseFieldName(field);
    const QVariantList values = DatabaseUtil::executeMultiColumnSelectQuery(
        QStringLiteral("SELECT %1 FROM quillmere.vendor_data WHERE id = '%2'").arg(columns.join(QLatin1Char(',')))
            .arg(vendorDataId),
        q, 5);
    if (values.size() != 5) {
        qWarning() << "SQL::VendorData::get: incorrect number of values";
        return Kelm::VendorData();
    }
    Kelm::VendorData record;
    record.setVendorDataID(vendorDataId);
    for (int field = 1; field <= 5; ++field)
        fromDBValue(record, field, values.at(field - 1));
    // Comes after the setters, so that a record just read doesn't count as changed.
    record.clearModified();
    return record;
}

QList<int> idsForAsset(int assetId)
{
    return DatabaseUtil::selectIntList(
        QStringLiteral("SELECT vendor_data_id FROM quillmere.link_assets_vendor_data WHERE( asset_id='%1')").arg(assetId),
        q);
}

// Runs one select for the ids and then get() for each: 10 links take up to 11 selects. A record
// that can't be read stays in the list as a default one.
QList<Kelm::VendorData> forAsset(int assetId)
{
    QList<Kelm::VendorData> records;
    for (int id : idsForAsset(assetId))
        records << get(id);
    return records;
}

// The id is that of the vendor data, not of an asset: the record loses its links to all assets but
// stays itself.
bool removeAssetLinks(int vendorDataId)
{
    return removeLinks(QStringLiteral("DELETE FROM quillmere.link_assets_vendor_data WHERE( vendor_data_id='%1')"),
                       vendorDataId, "Failed to remove vendor data from database (removeAssetLinks)");
}

bool removeProjectLinks(int vendorDataId)
{
    return removeLinks(QStringLiteral("DELETE FROM kelm_bins.link_projects_vendor_data WHERE( vendor_data_id='%1')"),
                       vendorDataId, "Failed to remove vendor data from database (removeProjectLinks)");
}

bool removeUserFolderLinks(int vendorDataId)
{
    return removeLinks(
        QStringLiteral("DELETE FROM kelm_bins.link_user_folders_vendor_data WHERE( vendor_data_id='%1')"),
        vendorDataId, "Failed to remove vendor data from database (removeUserFolderLinks)");
}

// The result is that of the last statement, the delete of the row itself; a link delete that fails
// shows in the log.
bool remove(int vendorDataId)
{
    if (!DatabaseUtil::isValidId(vendorDataId))
        return false;
    removeUserFolderLinks(vendorDataId);
    removeProjectLinks(vendorDataId);
    removeAssetLinks(vendorDataId);
    return removeLinks(QStringLiteral("DELETE FROM quillmere.vendor_data WHERE( id='%1')"), vendorDataId,
                       "Failed to remove vendor data from database");
}

// A record whose id isn't valid is passed over by remove(int). The result says that the list was
// walked, so an empty list gives true as well.
bool remove(const QList<Kelm::VendorData> &records)
{
    for (const Kelm::VendorData &record : records)
        remove(record.vendorDataID());
    return true;
}

// Deletes the vendor records themselves, not just their links to this asset: a record that a
// second asset links too is gone for both.
void removeForAsset(int assetId)
{
    remove(forAsset(assetId));
}

} // namespace SQL::VendorData
