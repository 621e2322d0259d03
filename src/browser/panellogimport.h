#pragma once

#include "data/logentrydata.h"
#include "data/markerdata.h"

#include <QList>

//! Adds the log entries and markers a metadata import read for the entry shown
//! now to the logging panel's logging of it, replacing entries at the same
//! times, with the times taken as absolute.
void panelLogImport(const QList<Kelm::LogEntryData> &logEntries, const QList<Kelm::OldCaptureMarker> &markers);
