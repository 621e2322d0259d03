#pragma once

#include "assetio/timedtextsegment.h"
#include "data/logentrydata.h"
#include "util/texttable.h"

#include <QByteArray>
#include <QDomElement>
#include <QList>

//! The readers of log lists written by other tools and by the program's own
//! exports, and the writer of Avid subtitle texts. Nothing fails as a whole:
//! what cannot be used is skipped and the rest is read, in file order.
namespace AssetIO {

//! Avid Log Exchange text.
QList<Kelm::LogEntryData> logEntriesFromAvidSubtitle(const QByteArray &bytes);
QList<Kelm::LogEntryData> logEntriesFromSubtitleBody(const QByteArray &bytes);
//! Entries without a comment or without both times are left out.
QByteArray logEntriesToAvidSubtitle(const QList<Kelm::LogEntryData> &entries);
QList<Kelm::LogEntryData> logEntriesFromTranscript(const QByteArray &bytes);
//! Marker CSVs (a "Timecode" column) give markers.
QList<Kelm::LogEntryData> logEntriesFromCSV(const QByteArray &bytes);
QList<Kelm::LogEntryData> logEntriesFromCSVTable(TextTable table);
//! The version 1 log-entry XML below the element.
QList<Kelm::LogEntryData> logEntriesFromXML(const QDomElement &element, int version);

QList<TimedTextSegment> subtitleSegments(const QByteArray &bytes);
QList<TimedTextSegment> transcriptSegments(const QByteArray &bytes);
TimedTextSegment transcriptSegmentFromLine(const QString &line);

//! A log entry from the "in", "out", "name", "comment", "rating", "color" and
//! "custom" children of an element; false when it has neither time.
bool logEntryFromXMLElement(const QDomElement &element, Kelm::LogEntryData *entry);

} // namespace AssetIO
