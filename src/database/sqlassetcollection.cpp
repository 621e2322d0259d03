/*
 * Reads, writes and deletes asset collections and their member rows in two layers. The lower
 * functions run the statements over plain values and MemberRow; the upper ones convert to and from
 * Kelm::AssetCollectionData and call the lower ones. Changes that touch several rows run inside a
 * Database::Transaction and count only once commit() has succeeded. updateAssetCollection relies
 * on the record's modified marks to decide what to write.
 */
#include "database/sqlassetcollection.h"

#include "database/databaseutil.h"
#include "database/transaction.h"

#include <QDebug>

namespace SQL::AssetCollection {

namespace {
const QString q = QStringLiteral("quillmere");
}

// Fills the three outputs, none of which may be null. They stay untouched when the result is
// false, because the collection's own row is checked before anything is assigned.
bool readCollection(int collectionId, QUuid *uuid, QString *name, QList<MemberRow> *members)
{
    if (collectionId <= 0)
        return false;
    const QVariantList row = DatabaseUtil::executeMultiColumnSelectQuery(
        QStringLiteral("SELECT collection_uuid, name FROM quillmere.asset_collections WHERE collection_id = ?"), q, 2,
        {collectionId});
    if (row.size() != 2)
        return false;
    *uuid = QUuid(row.at(0).toString());
    *name = row.at(1).toString();
    // The caller's list may hold rows from an earlier read, and the loop below only appends.
    members->clear();
    const QList<QVariantList> rows = DatabaseUtil::executeMultiRowSelectQuery(
        QStringLiteral("SELECT linked_asset_id, linked_asset_type, name FROM quillmere.asset_collection_links WHERE "
                       "linked_collection_id = ?"),
        q, 3, {collectionId});
    for (const QVariantList &r : rows) {
        if (r.size() != 3) {
            qWarning() << "SQL::AssetCollection::getAssetCollection: incorrect number of values";
            continue;
        }
        MemberRow m;
        m.assetId = r.at(0).toInt();
        // A NULL or negative type reads as 0. The asset id above needs no such step: the NULL that
        // insertMember stores for a member without an asset converts to 0.
        m.assetType = r.at(1).toInt() > 0 ? r.at(1).toInt() : 0;
        m.name = r.at(2).toString();
        *members << m;
    }
    return true;
}

// False when the links could not be read (an asset in no collection reads as true).
static bool readCollectionIds(int assetId, QList<int> *ids)
{
    ids->clear();
    // An asset without a database id cannot be in a collection, so this is a successful read of an
    // empty list, not a failure.
    if (assetId <= 0)
        return true;
    bool read = false;
    // The flag tells a failed statement from one that found no rows. DISTINCT is needed because a
    // collection may list the same asset in more than one member row.
    QSqlQuery query = DatabaseUtil::executeQuery(QStringLiteral("SELECT DISTINCT linked_collection_id FROM "
                                                                "quillmere.asset_collection_links WHERE linked_asset_id = ?"),
                                                 q, {assetId}, &read);
    if (!read)
        return false;
    while (query.next())
        *ids << query.value(0).toInt();
    return true;
}

// Drops the flag, so an empty list can also mean a failed read; collectionsForAsset uses the
// helper directly to tell the two apart.
QList<int> collectionIdsForAsset(int assetId)
{
    QList<int> ids;
    readCollectionIds(assetId, &ids);
    return ids;
}

bool lockCollection(int collectionId)
{
    if (collectionId <= 0)
        return false;
    // FOR UPDATE holds the row lock only as long as the transaction. Without an open one the lock
    // ends with the statement and protects nothing that follows.
    return !DatabaseUtil::selectIntList(
                QStringLiteral("SELECT collection_id FROM quillmere.asset_collections WHERE collection_id = ? FOR UPDATE"),
                q, {collectionId})
                .isEmpty();
}

bool insertMember(int collectionId, const MemberRow &member)
{
    if (collectionId < 1) {
        qWarning() << "SQL::AssetCollection::createAssetCollectionMember: can't create if no collection id";
        return false;
    }
    // Ids below 1 are stored as NULL, typed as an integer, so that a member known only by its name
    // does not point to an asset 0.
    const QVariant assetId = member.assetId < 1 ? QVariant(QVariant::Int) : QVariant(member.assetId);
    if (!DatabaseUtil::executeInsert(QStringLiteral("INSERT INTO quillmere.asset_collection_links ( linked_collection_id, "
                                                    "linked_asset_id, linked_asset_type, name ) VALUES ( ?, ?, ?, ? )"),
                                     q, {collectionId, assetId, member.assetType, member.name})) {
        qWarning() << "failed to exec asset collection member insert query";
        return false;
    }
    return true;
}

int writeName(int collectionId, const QString &name)
{
    // executeDelete is used for its three-way result: writing the name that is already stored
    // changes no row and gives 2, which callers must not take for a failure.
    const int result = DatabaseUtil::executeDelete(
        QStringLiteral("UPDATE quillmere.asset_collections SET name=? WHERE collection_id=?"), q, {name, collectionId});
    if (result == DatabaseUtil::DeleteFailed)
        qWarning() << "failed to exec asset collection update query";
    return result;
}

bool replaceMembers(int collectionId, const QList<MemberRow> &members)
{
    // A collection left with only some of its members would be a silent loss.
    Database::Transaction transaction(q);
    if (!transaction.isValid())
        return false;
    // The old rows have to go before the new ones are written, since this statement removes every
    // row of the collection. An empty member list therefore leaves the collection empty. Each
    // early return below skips commit(), so the old list stays.
    if (!DatabaseUtil::executeUpdate(
            QStringLiteral("DELETE FROM quillmere.asset_collection_links WHERE linked_collection_id=?"), q,
            {collectionId})) {
        qWarning() << "failed to delete old members during asset collection update query";
        return false;
    }
    for (const MemberRow &member : members) {
        if (!insertMember(collectionId, member))
            return false;
    }
    return transaction.commit();
}

bool deleteCollection(int collectionId)
{
    if (collectionId <= 0) {
        qWarning() << "SQL::AssetCollection::deleteAssetCollection: can't delete if we have no database id";
        return false;
    }
    // Member rows of a deleted collection would still list it for their assets.
    Database::Transaction transaction(q);
    if (!transaction.isValid())
        return false;
    // The || stops at the first failure, so the collection's row is not touched when its member
    // rows could not be deleted, and commit() is not reached.
    if (!DatabaseUtil::executeUpdate(
            QStringLiteral("DELETE FROM quillmere.asset_collection_links WHERE linked_collection_id=?"), q,
            {collectionId})
        || !DatabaseUtil::executeUpdate(QStringLiteral("DELETE FROM quillmere.asset_collections WHERE collection_id=?"),
                                        q, {collectionId}))
        return false;
    return transaction.commit();
}

// Builds the record through its setters and, unlike SQL::Asset::getAsset, does not clear the marks
// they leave. Given unchanged to updateAssetCollection, the result would be written again.
Kelm::AssetCollectionData getAssetCollection(const int &collectionId)
{
    QUuid uuid;
    QString name;
    QList<MemberRow> members;
    if (!readCollection(collectionId, &uuid, &name, &members))
        return Kelm::AssetCollectionData();
    Kelm::AssetCollectionData collection;
    collection.setID(collectionId);
    collection.setUuid(uuid);
    collection.setName(name);
    for (const MemberRow &m : qAsConst(members))
        collection.addMember(Kelm::AssetCollectionMember(m.assetId, m.assetType, m.name));
    return collection;
}

QList<Kelm::AssetCollectionData> collectionsForAsset(int assetId, bool *ok)
{
    QList<Kelm::AssetCollectionData> result;
    QList<int> ids;
    // The flag is passed on before the early return, so a caller that gave ok learns of a failure
    // as well as of success.
    const bool read = readCollectionIds(assetId, &ids);
    if (ok)
        *ok = read;
    if (!read) {
        qWarning() << "SQL::AssetCollection::collectionsForAsset: the collections of asset" << assetId
                   << "could not be read";
        return result;
    }
    for (int id : qAsConst(ids)) {
        const Kelm::AssetCollectionData collection = getAssetCollection(id);
        // A collection deleted since its links were read is no longer one of them.
        if (collection.collectionID() == id)
            result << collection;
    }
    return result;
}

bool createAssetCollectionMember(int collectionId, const Kelm::AssetCollectionMember &member)
{
    return insertMember(collectionId, MemberRow{member.assetID, member.assetType, member.name});
}

int updateAssetCollection(Kelm::AssetCollectionData &collection)
{
    if (collection.collectionID() <= 0) {
        qWarning() << "SQL::AssetCollection::updateAssetCollection: can't update if there is no database id";
        return 0;
    }
    // Nothing is marked, so no statement runs; 2 keeps this apart from 1, written, and 0, failed.
    if (!collection.isModified())
        return 2;
    // Only DeleteFailed stops the update. A marked name equal to the stored one goes on to the
    // members and can still end in 1.
    if (collection.isFieldModified(Kelm::AssetCollectionData::NameField)
        && writeName(collection.collectionID(), collection.name()) == DatabaseUtil::DeleteFailed)
        return 0;
    if (collection.isFieldModified(Kelm::AssetCollectionData::MembersField)) {
        // Members are written as the full list, not as a difference: taking one out of three
        // deletes three rows and inserts two.
        QList<MemberRow> rows;
        for (const Kelm::AssetCollectionMember &m : collection.members())
            rows << MemberRow{m.assetID, m.assetType, m.name};
        if (!replaceMembers(collection.collectionID(), rows))
            return 0;
    }
    // Reached only when every marked part was written. After a failure the marks remain, so the
    // same record can be passed in again.
    collection.clearModified();
    return 1;
}

bool deleteAssetCollection(const Kelm::AssetCollectionData &collection)
{
    // Only the id of the record is used; its name, members and marks play no part.
    return deleteCollection(collection.collectionID());
}

} // namespace SQL::AssetCollection
