/*
 * Converts a named group of assets to and from JSON and tracks which of its fields have changed.
 * Setters and fromJSON mark fields through markModified, and toJSON asks writes() with the
 * caller's flags which of them to put out. Members are small values converted one by one and
 * tracked only as a whole list, under MembersField.
 */
#include "data/assetcollectiondata.h"

#include "data/assetdata.h"

namespace Kelm {

// Values still at their defaults (-1, 0, empty) are left out, so a new member gives an empty map.
QVariant AssetCollectionMember::toJSON(int) const
{
    QVariantMap json;
    if (assetID != -1)
        json.insert(QStringLiteral("asset_id"), assetID);
    if (assetType != 0)
        json.insert(QStringLiteral("type"), AssetData::typeToString(assetType));
    if (!name.isEmpty())
        json.insert(QStringLiteral("name"), name);
    return json;
}

bool AssetCollectionMember::fromJSON(const QVariant &json)
{
    const QVariantMap map = json.toMap();
    assetID = SystemData::intFromJSON(map, QStringLiteral("asset_id"));
    // An absent type or name keeps the present value; the type travels as text, such as "clip".
    if (map.contains(QStringLiteral("type")))
        assetType = AssetData::typeFromString(map.value(QStringLiteral("type")).toString());
    if (map.contains(QStringLiteral("name")))
        name = map.value(QStringLiteral("name")).toString();
    return true;
}

void AssetCollectionData::setUuid(const QUuid &uuid)
{
    if (uuid == m_uuid)
        return;
    // Only replacing one real uuid by another is warned about, and it still goes ahead. A first
    // assignment and a reset to null are silent.
    if (!m_uuid.isNull() && !uuid.isNull())
        qWarning() << "AssetCollectionData::setUuid replacing non-null uuid";
    m_uuid = uuid;
    markModified(UuidField);
}

void AssetCollectionData::addMember(const AssetCollectionMember &member)
{
    markModified(MembersField);
    m_members.append(member);
}

void AssetCollectionData::removeMember(const AssetCollectionMember &member)
{
    // The asset type is not compared. The same asset under another name is a different member and
    // stays. Returning right after removeAt keeps the loop from going on with shifted indexes.
    for (int i = 0; i < m_members.size(); ++i) {
        if (m_members.at(i).assetID == member.assetID && m_members.at(i).name == member.name) {
            markModified(MembersField);
            m_members.removeAt(i);
            return;
        }
    }
    qWarning() << "Kelm::AssetCollectionData::removeMember: could not find member to remove" << member.assetID
               << member.name;
}

QVariant AssetCollectionData::toJSON(int flags) const
{
    QVariantMap json;
    // The id does not depend on the flags, so a body limited to modified fields still tells which
    // collection it is about.
    if (m_id != -1)
        json.insert(QStringLiteral("asset_collection_id"), m_id);
    if (writes(flags, UuidField))
        json.insert(QStringLiteral("asset_collection_uuid"), uuidToVariant(m_uuid));
    if (!m_name.isEmpty() && writes(flags, NameField))
        json.insert(QStringLiteral("name"), m_name);
    if (!m_members.isEmpty() && writes(flags, MembersField)) {
        QVariantList members;
        for (const AssetCollectionMember &member : m_members)
            members.append(member.toJSON(flags));
        json.insert(QStringLiteral("members"), members);
    }
    return json;
}

bool AssetCollectionData::fromJSON(const QVariant &json)
{
    QVariantMap map;
    if (!bodyToMap(json, map, "AssetCollectionData"))
        return false;
    m_id = intFromJSON(map, QStringLiteral("asset_collection_id"));
    if (readUuid(map, QStringLiteral("asset_collection_uuid"), m_uuid))
        markModified(UuidField);
    readField(map, QStringLiteral("name"), m_name, NameField);
    // A list in the body replaces the members as a whole, and an empty one clears them. Without
    // the key they stay as they are.
    if (map.contains(QStringLiteral("members"))) {
        m_members.clear();
        for (const QVariant &element : map.value(QStringLiteral("members")).toList()) {
            AssetCollectionMember member;
            member.fromJSON(element);
            m_members.append(member);
        }
        markModified(MembersField);
    }
    return true;
}

} // namespace Kelm
