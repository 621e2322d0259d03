#pragma once

#include "data/assetcollectiondata.h"

#include <QList>
#include <QString>
#include <QUuid>

// The statements of the asset-collection accessors, over plain values; the
// record forms sit on top of these.
namespace SQL::AssetCollection {

struct MemberRow
{
    int assetId = 0; //!< 0 when the member has no asset id (stored as NULL)
    int assetType = 0;
    QString name;
};

//! The collection's uuid and name and its member rows in server order; false
//! when there is no such collection.
bool readCollection(int collectionId, QUuid *uuid, QString *name, QList<MemberRow> *members);
//! The collections that list the asset, each once.
QList<int> collectionIdsForAsset(int assetId);
//! Inside a transaction: locks the collection's row until the transaction
//! ends, so that reads after it see the latest members and no other client
//! changes them meanwhile; false when there is no such collection.
bool lockCollection(int collectionId);
bool insertMember(int collectionId, const MemberRow &member);
//! 0 failed, 1 a row changed, 2 none.
int writeName(int collectionId, const QString &name);
//! Replaces the members as a whole: all or nothing.
bool replaceMembers(int collectionId, const QList<MemberRow> &members);
//! Deletes the collection with its member rows: all or nothing.
bool deleteCollection(int collectionId);

//! The collection with its members (marked as set), or a default record.
Kelm::AssetCollectionData getAssetCollection(const int &collectionId);
//! The collections that hold the asset. With \a ok given, it says whether they
//! could be read: a failed read is not an asset in no collection.
QList<Kelm::AssetCollectionData> collectionsForAsset(int assetId, bool *ok = nullptr);
bool createAssetCollectionMember(int collectionId, const Kelm::AssetCollectionMember &member);
//! Writes the marked name and members: 0 failed, 1 written, 2 nothing to write.
int updateAssetCollection(Kelm::AssetCollectionData &collection);
bool deleteAssetCollection(const Kelm::AssetCollectionData &collection);

} // namespace SQL::AssetCollection
