#pragma once

#include "data/filedata.h"
#include "data/hash.h"

#include <QList>

namespace SQL::FileData {
QString fieldName(int field);
QList<int> allFields();
bool setField(const QVariant &value, int field, Kelm::FileData &file);
//! The file row with its asset header; a default record (file id -1) when there is none.
Kelm::FileData getFileData(int fileId, bool withAsset, bool typedDefaults);
Kelm::FileData getFileData(int fileId, bool typedDefaults);
} // namespace SQL::FileData

namespace SQL::File {
int fileIdForHash(const Kelm::Hash &hash);
QList<int> fileIdsForAsset(int assetId);
int fileIdForAsset(int assetId);
bool removeFromDatabase(int fileId);
bool deleteFileAsset(Kelm::FileData file);
//! True when a clip other than \a clipId uses the file through an essence or a
//! virtual-subclip link.
bool isUsedByOtherClip(int fileId, int clipId);
} // namespace SQL::File
