/*
 * Reads site records from the sites table, by id or by the local flag. getSite builds its column
 * list from field numbers through databaseFieldName and feeds each returned value to fromDBValue
 * with the same field number. localSite only finds an id and leaves the reading to getSite. A
 * failed lookup comes back as a default record, so callers have to check what they get.
 */
#include "database/sqlsites.h"

#include "database/databaseutil.h"

#include <QDebug>

namespace SQL::Sites {

namespace {
const QString q = QStringLiteral("quillmere");
}

QString databaseFieldName(int field)
{
    switch (field) {
    case 0: return QStringLiteral("site_id");
    case Kelm::SiteData::UuidField: return QStringLiteral("uuid");
    case Kelm::SiteData::NameField: return QStringLiteral("name");
    case Kelm::SiteData::LabelField: return QStringLiteral("label");
    case Kelm::SiteData::ColorField: return QStringLiteral("color");
    case Kelm::SiteData::IsLocalField: return QStringLiteral("is_local");
    // The column name differs from the field name here: the gateway LAN address is stored in
    // hostname.
    case Kelm::SiteData::GatewayLanField: return QStringLiteral("hostname");
    case Kelm::SiteData::DeletedField: return QStringLiteral("deleted");
    case Kelm::SiteData::ConnectedField: return QStringLiteral("connected");
    case Kelm::SiteData::StorageField: return QStringLiteral("storage");
    default:
        qWarning() << "SQL::Sites::databaseFieldName Do not know field name for " << field;
        return QString();
    }
}

// There is no case for field 0, the site id, which getSite sets itself. A false result means that
// the field number is unknown, not that the value was bad.
bool fromDBValue(Kelm::SiteData &site, int field, const QVariant &value)
{
    switch (field) {
    case Kelm::SiteData::UuidField: {
        const QUuid uuid(value.toString());
        // Text that does not parse as a uuid leaves the record's uuid as it was, and the field
        // still counts as handled.
        if (!uuid.isNull())
            site.setUuid(uuid);
        return true;
    }
    case Kelm::SiteData::NameField: site.setName(value.toString()); return true;
    case Kelm::SiteData::LabelField: site.setLabel(value.toString()); return true;
    case Kelm::SiteData::ColorField: site.setColor(DatabaseUtil::colorFromValue(value)); return true;
    case Kelm::SiteData::IsLocalField: site.setIsLocal(value.toBool()); return true;
    case Kelm::SiteData::GatewayLanField: site.setGatewayLanAddress(value.toString()); return true;
    case Kelm::SiteData::DeletedField: site.setDeleted(DatabaseUtil::markUtc(value.toDateTime())); return true;
    case Kelm::SiteData::ConnectedField: site.setConnected(value.toBool()); return true;
    case Kelm::SiteData::StorageField: site.setStorage(value.toBool()); return true;
    default:
        qWarning() << "SQL::Sites::fromDBValue Cannot convert from database value " << field;
        return false;
    }
}

Kelm::SiteData getSite(const int &siteId)
{
    if (siteId <= 0)
        return Kelm::SiteData();
    // The order here is free, because this one list sets both the column order and the decoding:
    // values.at(2) belongs to fields.at(2), the label. A field added here needs a case in
    // databaseFieldName and in fromDBValue.
    const QList<int> fields = {Kelm::SiteData::UuidField,      Kelm::SiteData::NameField,
                               Kelm::SiteData::LabelField,     Kelm::SiteData::ColorField,
                               Kelm::SiteData::GatewayLanField, Kelm::SiteData::IsLocalField,
                               Kelm::SiteData::DeletedField,   Kelm::SiteData::ConnectedField,
                               Kelm::SiteData::StorageField};
    QStringList columns;
    for (int field : fields)
        columns << databaseFieldName(field);
    const QVariantList values = DatabaseUtil::executeMultiColumnSelectQuery(
        QStringLiteral("SELECT %1 FROM quillmere.sites WHERE site_id = '%2'").arg(columns.join(QLatin1Char(',')))
            .arg(siteId),
        q, fields.size());
    // A missing row also lands here, since it does not bring the nine values expected.
    if (values.size() != fields.size()) {
        qWarning() << "SQL::Sites::getSite: incorrect number of values";
        return Kelm::SiteData();
    }
    Kelm::SiteData site;
    site.setSiteID(siteId);
    for (int i = 0; i < fields.size(); ++i)
        fromDBValue(site, fields.at(i), values.at(i));
    // Clears the marks left by loading, so it must follow the loop.
    site.clearModified();
    return site;
}

Kelm::SiteData localSite()
{
    const QList<int> ids =
        DatabaseUtil::selectIntList(QStringLiteral("SELECT site_id FROM quillmere.sites WHERE is_local = 1"), q);
    if (ids.isEmpty())
        return Kelm::SiteData();
    // Several local sites are logged but tolerated: the first id the database returns wins, and
    // the query sets no order.
    if (ids.size() > 1)
        qWarning() << "More than 1 local site in the database";
    return getSite(ids.first());
}

} // namespace SQL::Sites
