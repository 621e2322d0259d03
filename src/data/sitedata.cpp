/*
 * Converts sites and vendor values to and from JSON, and guards the setters that need more than a
 * plain assignment. Reading resets many members to a default before looking for their keys, so an
 * object can be filled again without keeping those old values. Fields found in a body are marked
 * as modified, whereas defaults are not, which keeps the two apart in a later toJSON with
 * ModifiedOnly.
 */
#include "data/sitedata.h"

namespace Kelm {

namespace {
// Shared by toJSON and fromJSON, so that both directions use the same spelling.
const QString kSiteID = QStringLiteral("site_id");
const QString kUuid = QStringLiteral("uuid");
const QString kName = QStringLiteral("name");
const QString kLabel = QStringLiteral("label");
const QString kColor = QStringLiteral("color");
const QString kIsLocal = QStringLiteral("is_local");
const QString kLan = QStringLiteral("gateway_lan_address");
const QString kHostname = QStringLiteral("hostname");
const QString kWan = QStringLiteral("gateway_wan_address");
const QString kDeleted = QStringLiteral("deleted");
const QString kConnected = QStringLiteral("connected");
const QString kStorage = QStringLiteral("storage");
} // namespace

void SiteData::setUuid(const QUuid &uuid)
{
    if (uuid == m_uuid)
        return;
    // Giving a UUID to a site that has none is the normal case and stays silent. Replacing one is
    // logged but still carried out.
    if (!m_uuid.isNull())
        qWarning() << "SiteData::setUuid replacing non-null uuid";
    m_uuid = uuid;
    markModified(UuidField);
}

QVariant SiteData::toJSON(int flags) const
{
    const bool modifiedOnly = flags & ModifiedOnly;
    QVariantMap json;
    // ID and UUID go out whenever they are set, whatever the flags, so that a partial body still
    // names its site.
    if (m_siteID != -1)
        json.insert(kSiteID, m_siteID);
    if (!m_uuid.isNull())
        json.insert(kUuid, uuidText(m_uuid));
    if (writes(flags, NameField))
        json.insert(kName, m_name);
    if (writes(flags, LabelField))
        json.insert(kLabel, m_label);
    // A full body leaves out a colour that was not set.
    if (modifiedOnly ? isFieldModified(ColorField) : m_color.isValid())
        json.insert(kColor, m_color.name());
    if (writes(flags, IsLocalField))
        json.insert(kIsLocal, m_isLocal);
    // The two modes ask different questions. A full body skips an empty address, but with
    // ModifiedOnly an address that was just cleared is written as an empty string, which is how
    // the receiver learns of the removal.
    if (modifiedOnly ? isFieldModified(GatewayLanField) : !m_gatewayLan.isEmpty()) {
        json.insert(kLan, m_gatewayLan);
        // The same address is written under a second key, and fromJSON accepts either one.
        json.insert(kHostname, m_gatewayLan);
    }
    if (modifiedOnly ? isFieldModified(GatewayWanField) : !m_gatewayLan.isEmpty())
        json.insert(kWan, m_gatewayWan);
    // A full body has this key only for a deleted site, so its absence means that the site is not
    // deleted.
    if (modifiedOnly ? isFieldModified(DeletedField) : m_deleted.isValid())
        json.insert(kDeleted, dateTimeToJSON(m_deleted));
    if (writes(flags, ConnectedField))
        json.insert(kConnected, m_connected);
    if (writes(flags, StorageField))
        json.insert(kStorage, m_storage);
    return json;
}

bool SiteData::fromJSON(const QVariant &body)
{
    QVariantMap json;
    if (!bodyToMap(body, json, "SiteData"))
        return false;
    m_siteID = intFromJSON(json, kSiteID);
    // A missing key resets the UUID to null without marking it, so no UUID from an earlier read is
    // left over.
    if (!json.contains(kUuid))
        m_uuid = QUuid();
    else if (readUuid(json, kUuid, m_uuid))
        markModified(UuidField);
    // Cleared first: a body without a name leaves an empty, unmarked name rather than the previous
    // one. The label follows the same pattern.
    m_name.clear();
    if (json.contains(kName)) {
        m_name = json.value(kName).toString();
        markModified(NameField);
    }
    m_label.clear();
    if (json.contains(kLabel)) {
        m_label = json.value(kLabel).toString();
        markModified(LabelField);
    }
    if (readColor(json, kColor, m_color))
        markModified(ColorField);
    m_isLocal = false;
    if (json.contains(kIsLocal)) {
        m_isLocal = json.value(kIsLocal).toBool();
        markModified(IsLocalField);
    }
    for (const QString &key : {kLan, kHostname}) {
        if (json.contains(key)) {
            m_gatewayLan = json.value(key).toString();
            markModified(GatewayLanField);
        }
    }
    if (json.contains(kWan)) {
        m_gatewayWan = json.value(kWan).toString();
        markModified(GatewayWanField);
    }
    // Reset before reading, so that a site whose new body has no deletion date counts as present
    // again.
    m_deleted = QDateTime();
    if (readDateTime(json, kDeleted, m_deleted))
        markModified(DeletedField);
    m_connected = false;
    if (json.contains(kConnected)) {
        m_connected = json.value(kConnected).toBool();
        markModified(ConnectedField);
    }
    // Unlike the other flags, this one defaults to true, matching the member's initial value. A
    // body without the key therefore describes a site with storage.
    m_storage = true;
    if (json.contains(kStorage)) {
        m_storage = json.value(kStorage).toBool();
        markModified(StorageField);
    }
    return true;
}

// ---------------------------------------------------------------------------

namespace {
// Unnamed namespaces in one source file are the same namespace, so these names must not clash with
// the site keys above, such as kName.
const QString kVendorID = QStringLiteral("vendor_data_id");
const QString kVendor = QStringLiteral("vendor");
const QString kKey = QStringLiteral("key");
const QString kValue = QStringLiteral("value");
const QString kFirstSeen = QStringLiteral("first_seen");
const QString kLastSeen = QStringLiteral("last_seen");
} // namespace

void VendorData::setVendor(const QString &vendor)
{
    if (vendor == m_vendor)
        return;
    // Vendor names set here are stored in lower case, so "ACME" is held as "acme".
    m_vendor = vendor.toLower();
    markModified(VendorField);
}

void VendorData::setFirstSeen(const QDateTime &when)
{
    if (when == m_firstSeen)
        return;
    // Times are cut to seconds here and in fromJSON, so that both ways in store the same
    // precision.
    m_firstSeen = truncateToSeconds(when);
    markModified(FirstSeenField);
}

void VendorData::setLastSeen(const QDateTime &when)
{
    if (when == m_lastSeen)
        return;
    m_lastSeen = truncateToSeconds(when);
    markModified(LastSeenField);
}

QVariant VendorData::toJSON(int flags) const
{
    QVariantMap json;
    if (m_id != -1)
        json.insert(kVendorID, m_id);
    if (writes(flags, VendorField))
        json.insert(kVendor, m_vendor);
    if (writes(flags, KeyField))
        json.insert(kKey, m_key);
    if (writes(flags, ValueField))
        json.insert(kValue, m_value);
    // A time that was not set is left out even if its field is selected; the same goes for the
    // first time below.
    if (writes(flags, LastSeenField) && m_lastSeen.isValid())
        json.insert(kLastSeen, dateTimeToJSON(m_lastSeen));
    if (writes(flags, FirstSeenField) && m_firstSeen.isValid())
        json.insert(kFirstSeen, dateTimeToJSON(m_firstSeen));
    return json;
}

bool VendorData::fromJSON(const QVariant &body)
{
    QVariantMap json;
    if (!bodyToMap(body, json, "VendorData"))
        return false;
    m_id = intFromJSON(json, kVendorID);
    m_vendor.clear();
    if (json.contains(kVendor)) {
        m_vendor = json.value(kVendor).toString();
        markModified(VendorField);
    }
    m_key.clear();
    if (json.contains(kKey)) {
        m_key = json.value(kKey).toString();
        markModified(KeyField);
    }
    m_value = QVariant();
    if (json.contains(kValue)) {
        // The value is taken as text whatever its JSON type, so a number 5 is held as the string
        // "5".
        m_value = json.value(kValue).toString();
        markModified(ValueField);
    }
    // Without a first_seen key, the value counts as first seen now. This default is not marked as
    // modified.
    m_firstSeen = QDateTime::currentDateTimeUtc();
    QDateTime parsed;
    if (readDateTime(json, kFirstSeen, parsed)) {
        m_firstSeen = truncateToSeconds(parsed);
        markModified(FirstSeenField);
    }
    // Must follow the reading of first_seen, whose result is the default here. A body with only
    // first_seen 10:00:00 gives 10:00:00 for both times.
    m_lastSeen = m_firstSeen;
    if (readDateTime(json, kLastSeen, parsed)) {
        m_lastSeen = truncateToSeconds(parsed);
        markModified(LastSeenField);
    }
    return true;
}

QList<VendorData> VendorData::listFromJSON(const QVariant &json)
{
    QList<VendorData> list;
    // Elements that cannot be read are skipped, so the result may be shorter than the input list.
    if (json.userType() == QMetaType::QVariantList) {
        const QVariantList items = json.toList();
        for (const QVariant &item : items) {
            VendorData value;
            if (value.fromJSON(item))
                list.append(value);
        }
        return list;
    }
    VendorData value;
    if (json.isNull() || value.fromJSON(json))
        list.append(value);
    return list;
}

QVariantList VendorData::listToJSON(const QList<VendorData> &list)
{
    QVariantList result;
    result.reserve(list.size());
    // Flags of 0 ask for the full form, so the output does not depend on which fields are marked.
    for (const VendorData &value : list)
        result.append(value.toJSON(0));
    return result;
}

} // namespace Kelm
