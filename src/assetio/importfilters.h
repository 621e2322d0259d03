#pragma once

#include "data/logentrydata.h"
#include "data/markerdata.h"
#include "media/timecodeperiod.h"

#include <QList>

namespace AssetIO {

//! The two options of a log-entry or marker import.
struct ImportOptions
{
    //! Imported records whose time equals an existing one pass; the caller replaces.
    bool replaceMatching = false;
    //! Off: the imported times are offsets from the target's start.
    bool absoluteTimecodes = true;
};

//! An imported time on the target's rate. A time read without a rate (the
//! placeholder) keeps its fields and takes the rate; a time read with another
//! real rate (milliseconds, or a file written at another video rate) keeps its
//! hours, minutes and seconds and has its frame field rescaled, rounding down,
//! so that it names the same moment.
Media::Timecode timeOnTargetRate(const Media::Timecode &time, const Media::FrameRate &target);

//! The imported markers to store: on the bounds' rate, inside the bounds, and
//! (unless replacing) not at the time of an existing marker.
QList<Kelm::OldCaptureMarker> filterMarkers(const QList<Kelm::OldCaptureMarker> &imported,
                                            const QList<Kelm::OldCaptureMarker> &existing,
                                            const ImportOptions &options, const Media::TimecodePeriod &bounds);
//! The same for log entries; a duplicate has equal in and out times.
QList<Kelm::LogEntryData> filterLogEntries(const QList<Kelm::LogEntryData> &imported,
                                           const QList<Kelm::LogEntryData> &existing,
                                           const ImportOptions &options, const Media::TimecodePeriod &bounds);

} // namespace AssetIO
