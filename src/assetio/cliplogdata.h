#pragma once

#include "data/clipdata.h"
#include "data/logentrydata.h"
#include "data/markerdata.h"

#include <QList>

namespace AssetIO {

//! A clip with its log entries and markers, as the asset writers take it and
//! the asset XML reader returns it.
struct ClipLogData
{
    Kelm::ClipData clip;
    QList<Kelm::LogEntryData> logEntries;
    QList<Kelm::OldCaptureMarker> markers;
};

} // namespace AssetIO
