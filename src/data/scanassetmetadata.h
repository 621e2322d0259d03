#pragma once

#include "data/logentrydata.h"
#include "data/markerdata.h"

#include <QList>
#include <QString>
#include <QUuid>
#include <QVariantMap>

namespace Kelm {
class AssetData;
class ClipData;
} // namespace Kelm

//! The metadata supplied with an asset that a scan creates or updates: clip texts,
//! comment, custom values keyed by database key, project placement, the uuids that
//! tie it to an existing asset or capture, and a thumbnail offset.
class ScanAssetMetaData
{
public:
    void clear();
    //! Resets the record, then reads a map ("comments" wins over "comment").
    void fromJSON(const QVariant &json);
    //! Only what is set; always a map.
    QVariant toJSON() const;

    QString clipName;
    QString scene;
    QString project;
    QString take;
    QString tape;
    QString comment;
    QVariantMap custom;
    QList<Kelm::LogEntryData> logEntries;
    QList<Kelm::OldCaptureMarker> markers;
    QUuid assetUuid;
    QUuid assetAssociationUuid;
    QUuid captureUuid;
    qint32 projectId = -1;
    qint32 projectFolderId = -1;
    qint32 thumbnailOffset = -1;
};

namespace AssetIO {

//! Writes the non-empty supplied texts onto a clip record (marking them).
void applySuppliedMetaData(const ScanAssetMetaData &supplied, Kelm::ClipData &clip);
//! Sets the supplied custom values keyed "field_..." on an asset header; other
//! keys are skipped with a warning.
void addSuppliedCustomMetaData(const ScanAssetMetaData &supplied, Kelm::AssetData &asset);

} // namespace AssetIO
