#pragma once

#include "data/systemdata.h"

#include <QList>

namespace Kelm {

//! One asset in a collection, with its display name.
struct AssetCollectionMember
{
    AssetCollectionMember() = default;
    AssetCollectionMember(int assetID, int assetType, const QString &name)
        : assetID(assetID), assetType(assetType), name(name)
    {
    }

    int assetID = -1;
    int assetType = 0;
    QString name;

    QVariant toJSON(int flags = 0) const;
    bool fromJSON(const QVariant &json);
};

//! A named set of assets shown as one group.
class AssetCollectionData : public SystemData
{
public:
    enum Field { UuidField = 1, NameField = 2, MembersField = 3 };

    AssetCollectionData() = default;

    int collectionID() const { return m_id; }
    QUuid uuid() const { return m_uuid; }
    QString name() const { return m_name; }
    QList<AssetCollectionMember> &members() { return m_members; }
    const QList<AssetCollectionMember> &members() const { return m_members; }

    void setID(int id) { m_id = id; }
    void setUuid(const QUuid &uuid);
    void setName(const QString &name) { setField(m_name, name, NameField); }
    void addMember(const AssetCollectionMember &member);
    //! Removes the first member with the same asset id and name.
    void removeMember(const AssetCollectionMember &member);

    QVariant toJSON(int flags = 0) const override;
    bool fromJSON(const QVariant &json) override;

private:
    int m_id = -1;
    QUuid m_uuid;
    QString m_name;
    QList<AssetCollectionMember> m_members;
};

} // namespace Kelm
