/*
 * Declares the reading of vendor data by field number, id or linked asset, and its removal; the
 * functions that remove links take a vendor data id and leave the row itself in place.
 */
#pragma once

#include "data/sitedata.h"

#include <QList>

namespace SQL::VendorData {

QString databaseFieldName(int field);
bool fromDBValue(Kelm::VendorData &record, int field, const QVariant &value);
Kelm::VendorData get(int vendorDataId);
QList<int> idsForAsset(int assetId);
QList<Kelm::VendorData> forAsset(int assetId);
bool remove(int vendorDataId);
bool remove(const QList<Kelm::VendorData> &records);
void removeForAsset(int assetId);
bool removeAssetLinks(int vendorDataId);
bool removeProjectLinks(int vendorDataId);
bool removeUserFolderLinks(int vendorDataId);

} // namespace SQL::VendorData
