#pragma once

#include "assetio/fcpmarkerdata.h"
#include "assets/clip.h"
#include "assets/sequence.h"
#include "clients/json/interchangefield.h"
#include "clients/json/interchangefile.h"
#include "clients/json/interchangemarker.h"
#include "data/logentrydata.h"
#include "media/timecodeperiod.h"

#include "data/customfielddata.h"
#include "data/markerdata.h"

#include <QFileInfo>
#include <QList>

//! What a drag gathers for the interchange writers and the metadata server:
//! markers from log entries and named fields (the id lists drags carry are in
//! widgets/mimeidlist.h).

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

//! The stored markers of a sequence: interchange frames counted from the
//! sequence's start, FCP markers at their sequence times.
void sequenceMarkersForDrag(const Kelm::SequencePtr &sequence, QList<Kelm::InterchangeMarker> &markers,
                            QList<NLE::FCP::FCPMarkerData> &fcpMarkers);
//! The records' markers as frames from \a start of a sequence of \a length
//! frames (0 when not known).
void sequenceMarkersFromRecords(const QList<Kelm::SequenceMarkerData> &records, const Media::Timecode &start,
                                qint64 length, QList<Kelm::InterchangeMarker> &markers,
                                QList<NLE::FCP::FCPMarkerData> &fcpMarkers);
//! The clip's stored values of the fields as named pairs; a field without a
//! value is left out, the others still go.
void clipFieldsForDrag(const Kelm::ClipPtr &clip, const QList<Kelm::CustomMetaDataFieldData> &fields,
                       QList<Kelm::InterchangeField> &result);
void logEntryFieldsForDrag(int logEntryId, const QList<Kelm::CustomMetaDataFieldData> &fields,
                           QList<Kelm::InterchangeField> &result);
void fieldsFromValues(const QVariantMap &values, const QList<Kelm::CustomMetaDataFieldData> &fields,
                      const char *label, QList<Kelm::InterchangeField> &result);
//! The media file the server builds AAF for: the file of the clip's video.
Kelm::InterchangeFile interchangeFileForClip(const Kelm::ClipPtr &clip, int nleType);
//! Frames from the start of the whole chunked recording when the server keeps
//! it as one master mob; 0 otherwise.
qint32 masterMobOffset(const Kelm::ClipPtr &clip);
//! The AAF file the server keeps for the sequence, written for the drag.
bool getStoredSequenceAaf(int sequenceId, QFileInfo &file);
//! The name the stored AAF of a sequence is fetched under.
QString storedSequenceAafName(const QString &aaf);
