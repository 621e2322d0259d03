#pragma once

#include "data/assetdata.h"

namespace SQL::Asset {

QString databaseFieldName(int field);
bool fromDBValue(Kelm::AssetData &asset, int field, const QVariant &value);
//! The asset header with its custom values, typed row id and origin site, or a
//! default record. Reading writes nothing.
Kelm::AssetData getAsset(const int &assetId, bool customFlag);
//! Deletes the asset's vendor data and its row; a missing row is success.
bool deleteAsset(const int &assetId);
int siteForAsset(int assetId);
int assetIdForClip(const int &clipId);
bool linkToSite(int assetId, int siteId);
//! Raises the revision in one statement and gives the new revision, or -1.
int updateRevision(const int &assetId);

} // namespace SQL::Asset
