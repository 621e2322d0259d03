#pragma once

#include "data/clipdata.h"

#include <QList>

namespace SQL::Clip {

QList<int> clipIdsForName(const QString &clipName);
int clipIdForAsset(int assetId);
//! The clip (not a virtual subclip) whose video, else audio, essence uses the file.
int clipIdForFile(int fileId);
int clipIdForVideoFile(int fileId);
//! Deletes the clip with its rows, and with \a deleteMedia its essences, file
//! locations, files and backup tags, all in one transaction: false, and
//! nothing deleted, when any step fails. Files that other clips still use stay.
bool deleteClip(const Kelm::ClipData &clip, bool deleteMedia = false);
//! Deletes the file links, and with \a deleteFiles the files, unused locations
//! and backup tags; stops at the first failure.
bool deleteLocations(const QList<Kelm::LocationData> &locations, const QList<Kelm::BackupLocationData> &backups,
                     bool deleteFiles);

} // namespace SQL::Clip
