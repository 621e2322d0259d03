#pragma once

#include "data/filelocationdata.h"
#include "delete/deletableasset.h"

#include <QDebug>
#include <QList>

//! What is to be deleted for one asset.
struct AssetDeleteRecord
{
    DeletableAsset entry;
    bool deleteMetadata = false;
    bool deleteProxy = false;
    bool deleteAaf = false;
    QList<Kelm::LocationData> onlineLocations;
    QList<Kelm::BackupLocationData> diskBackups;
    QList<Kelm::BackupLocationData> tapeBackups;

    //! Adds a location unless the record lists its file on that media-space
    //! location already: a copy is deleted once, however many views list it.
    void addOnlineLocation(const Kelm::LocationData &location);
    //! Adds a backup unless the record lists that backup already.
    void addBackup(const Kelm::BackupLocationData &backup);
};

using AssetDeleteRecordList = QList<AssetDeleteRecord>;

QDebug operator<<(QDebug debug, const AssetDeleteRecord &record);
