#pragma once

#include "assetio/fcpmarkerdata.h"
#include "clients/json/interchangefield.h"
#include "clients/json/interchangemarker.h"
#include "data/logentrydata.h"
#include "media/timecodeperiod.h"

#include <QList>

class QMimeData;

//! What a drag gathers for the interchange writers and the metadata server:
//! markers from log entries, named fields, and the id lists drags carry.

//! The log entries of a capture whose in time lies in the period, as markers
//! at frames counted from the period's start plus the origin's frames, and as
//! FCP markers (in the server's order).
void clipMarkersForDrag(int captureId, const Media::TimecodePeriod &period, const Media::Timecode &origin,
                        QList<Kelm::InterchangeMarker> &markers, QList<NLE::FCP::FCPMarkerData> &fcpMarkers);
void markersFromLogEntries(const QList<Kelm::LogEntryData> &entries, const Media::TimecodePeriod &period,
                           const Media::Timecode &origin, QList<Kelm::InterchangeMarker> &markers,
                           QList<NLE::FCP::FCPMarkerData> &fcpMarkers);
//! By frame; markers on one frame keep their order.
void sortInterchangeMarkers(QList<Kelm::InterchangeMarker> &markers);
//! Appends the pair unless the value is empty or the name is already listed.
void addInterchangeField(const QString &name, QList<Kelm::InterchangeField> &fields, const QString &value);
//! The 32-bit ids stored under the format; a partial id at the end is ignored.
QList<qint32> idListFromMimeData(const QMimeData *data, const QString &format);
