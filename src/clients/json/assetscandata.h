#pragma once

#include "data/scanassetmetadata.h"

#include <QDataStream>
#include <QDateTime>
#include <QMetaType>
#include <QStringList>
#include <QUuid>
#include <QVariant>

//! A request to scan single assets of a media space, with the metadata the
//! created assets receive.
class AssetScanData
{
public:
    QVariant toJSON() const;
    //! False (with \a error) without a media space or without a file path.
    bool fromJSON(const QVariant &json, QString *error = nullptr);

    QString mediaSpace;
    QString user;
    QString password;
    QStringList files;
    bool createProxy = true;
    bool createEditingProxy = false;
    bool fullScan = false;
    bool updatePmr = false;
    ScanAssetMetaData metadata;
    QUuid scanId;
    QDateTime uploadTime;
};

//! The variant of toJSON, and back through fromJSON.
QDataStream &operator<<(QDataStream &stream, const AssetScanData &scan);
QDataStream &operator>>(QDataStream &stream, AssetScanData &scan);

Q_DECLARE_METATYPE(AssetScanData)
