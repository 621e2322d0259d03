#pragma once

#include "data/filelocationdata.h"

#include <QList>

namespace SQL::Clip {

QList<int> clipIdsForName(const QString &clipName);
int clipIdForAsset(int assetId);
//! The clip (not a virtual subclip) whose video, else audio, essence uses the file.
int clipIdForFile(int fileId);
int clipIdForVideoFile(int fileId);
//! Deletes the file links, and with \a deleteFiles the files, unused locations
//! and backup tags; stops at the first failure.
bool deleteLocations(const QList<Kelm::LocationData> &locations, const QList<Kelm::BackupLocationData> &backups,
                     bool deleteFiles);

} // namespace SQL::Clip
