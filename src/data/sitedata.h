/*
 * Holds the state of a site and of a value attached by an outside system, each with its own change
 * tracking. Plain setters pass a field number to setField, while those defined out of line first
 * check or adjust what they are given. Record IDs are stored without a change mark, since they
 * identify the record and are not part of its content.
 */
#pragma once

#include "data/systemdata.h"

#include <QColor>
#include <QList>

namespace Kelm {

//! One site of a multi-site installation.
class SiteData : public SystemData
{
public:
    // The numbers only need to be unique within SiteData and do not follow the order of the
    // members; VendorData below has its own set starting at 1.
    enum Field { UuidField = 1, NameField = 2, LabelField = 3, ColorField = 4, IsLocalField = 6,
                 GatewayWanField = 7, GatewayLanField = 8, DeletedField = 9, ConnectedField = 10,
                 StorageField = 11 };

    SiteData() = default;

    int siteID() const { return m_siteID; }
    QUuid uuid() const { return m_uuid; }
    QString name() const { return m_name; }
    QString label() const { return m_label; }
    QColor color() const { return m_color; }
    QString gatewayLanAddress() const { return m_gatewayLan; }
    QString gatewayWanAddress() const { return m_gatewayWan; }
    bool isLocal() const { return m_isLocal; }
    QDateTime deleted() const { return m_deleted; }
    bool connected() const { return m_connected; }
    bool storage() const { return m_storage; }
    // Both identifiers are required: a site with ID 3 but a null UUID is not valid. A site marked
    // as deleted can still be valid, as the date is not looked at.
    bool isValid() const { return m_siteID > 0 && !m_uuid.isNull(); }

    void setSiteID(int id) { m_siteID = id; }
    // Replaces an existing UUID too, but logs a warning when it does.
    void setUuid(const QUuid &uuid);
    void setName(const QString &name) { setField(m_name, name, NameField); }
    void setLabel(const QString &label) { setField(m_label, label, LabelField); }
    void setColor(const QColor &color) { setField(m_color, color, ColorField); }
    void setIsLocal(bool local) { setField(m_isLocal, local, IsLocalField); }
    void setGatewayLanAddress(const QString &a) { setField(m_gatewayLan, a, GatewayLanField); }
    void setGatewayWanAddress(const QString &a) { setField(m_gatewayWan, a, GatewayWanField); }
    void setDeleted(const QDateTime &when) { setField(m_deleted, when, DeletedField); }
    void setConnected(bool connected) { setField(m_connected, connected, ConnectedField); }
    void setStorage(bool storage) { setField(m_storage, storage, StorageField); }

    QVariant toJSON(int flags = 0) const override;
    bool fromJSON(const QVariant &json) override;

private:
    // -1 means no ID yet, and toJSON then omits the key.
    int m_siteID = -1;
    QUuid m_uuid;
    QString m_name;
    QString m_label;
    QColor m_color;
    QString m_gatewayLan;
    QString m_gatewayWan;
    bool m_isLocal = false;
    // A valid date means that the site was deleted at that time; an invalid one, the initial
    // state, means it was not.
    QDateTime m_deleted;
    bool m_connected = false;
    // True unless told otherwise, here as well as in fromJSON.
    bool m_storage = true;
};

//! A value that an outside system attached to an asset, folder or project.
class VendorData : public SystemData
{
public:
    enum Field { VendorField = 1, KeyField = 2, ValueField = 3, FirstSeenField = 4, LastSeenField = 5 };

    VendorData() = default;

    int vendorDataID() const { return m_id; }
    QString vendor() const { return m_vendor; }
    QString key() const { return m_key; }
    QVariant value() const { return m_value; }
    QDateTime firstSeen() const { return m_firstSeen; }
    QDateTime lastSeen() const { return m_lastSeen; }

    void setVendorDataID(int id) { m_id = id; }
    // Stores the name in lower case, so vendor() may differ from the text passed in.
    void setVendor(const QString &vendor);
    void setKey(const QString &key) { setField(m_key, key, KeyField); }
    void setValue(const QVariant &value) { setField(m_value, value, ValueField); }
    // Drops fractions of a second before storing; setLastSeen does the same. The two times are not
    // checked against each other.
    void setFirstSeen(const QDateTime &when);
    void setLastSeen(const QDateTime &when);

    QVariant toJSON(int flags = 0) const override;
    bool fromJSON(const QVariant &json) override;

    // Accepts a list of values or a single one.
    static QList<VendorData> listFromJSON(const QVariant &json);
    // Writes the full form of each value, in list order.
    static QVariantList listToJSON(const QList<VendorData> &list);

private:
    int m_id = -1;
    QString m_vendor;
    QString m_key;
    // A variant, so setValue can keep a number or other type; a value read by fromJSON is held as
    // a string.
    QVariant m_value;
    QDateTime m_firstSeen;
    QDateTime m_lastSeen;
};

} // namespace Kelm
