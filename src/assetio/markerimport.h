#pragma once

#include "assetio/exportoptions.h"
#include "data/logentrydata.h"
#include "util/texttable.h"

#include <QByteArray>
#include <QDomDocument>
#include <QList>

class QIODevice;

//! The readers of marker lists (Avid marker lists, marker CSVs, the program's
//! own XML) and the writer of Avid marker lists. A marker comes back as a log
//! entry whose in time is the marker's time and whose out time is null.
namespace AssetIO {

QList<Kelm::LogEntryData> markerListFromAvidMarkers(QIODevice *device);
QList<Kelm::LogEntryData> markerListFromAvidMarkers(const QByteArray &bytes);
//! Empty when the list is empty or the options' log-entry flag is off.
QByteArray markerListToAvidMarkers(const QList<Kelm::LogEntryData> &entries, const ExportOptions &options);
//! The markers of a CSV list with a "Timecode" column (its first data line
//! given, as surveyCSV() found it).
QList<Kelm::LogEntryData> markerListFromCSV(QIODevice *device, const TextTable::Line &firstLine);
//! The "XML" format: the program's log-entry XML, older version 1 documents
//! and marker documents; text that does not parse gives nothing.
QList<Kelm::LogEntryData> logEntriesFromXMLData(QIODevice *device);
QList<Kelm::LogEntryData> logEntriesFromXMLData(const QByteArray &bytes);
QList<Kelm::LogEntryData> logEntriesAndMarkersFromDocument(const QDomDocument &document);
//! Version 1: the capture-marker form; any other: the log-entry form.
QList<Kelm::LogEntryData> markerListFromXML(const QDomElement &element, int version);

} // namespace AssetIO
