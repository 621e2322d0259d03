#pragma once

#include "assetio/cliplogdata.h"
#include "data/assetdata.h"
#include "data/clipdata.h"
#include "data/logentrydata.h"
#include "data/markerdata.h"

#include <QStringList>

namespace AssetIO {

//! The metadata of one asset as an import sees it: an asset given to the
//! import, or one found in the file.
struct ImportAsset
{
    ImportAsset() = default;
    explicit ImportAsset(const ClipLogData &clipLog)
        : clip(clipLog.clip), asset(clipLog.clip.asset()), logEntries(clipLog.logEntries), markers(clipLog.markers)
    {
    }

    //! The path of the asset's media file for an asset of the program's lists;
    //! empty for one read from a file.
    QString name;
    Kelm::ClipData clip;
    //! The asset header whose comment and custom values an import writes.
    Kelm::AssetData asset;
    QList<Kelm::LogEntryData> logEntries;
    QList<Kelm::OldCaptureMarker> markers;
    //! Warnings gathered for the asset, for the import report.
    QStringList messages;
};

} // namespace AssetIO
