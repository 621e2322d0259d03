#pragma once

#include "assetio/timedtextsegment.h"
#include "data/logentrydata.h"
#include "util/texttable.h"

#include <QByteArray>
#include <QDomElement>
#include <QList>

#include <functional>

class QIODevice;

//! The readers of log lists written by other tools and by the program's own
//! exports, and the writer of Avid subtitle texts. Nothing fails as a whole:
//! what cannot be used is skipped and the rest is read, in file order.
namespace AssetIO {

//! The records a reader of devices finds in \a bytes.
QList<Kelm::LogEntryData> readLogList(const QByteArray &bytes, QList<Kelm::LogEntryData> (*reader)(QIODevice *));

// The readers of devices read from where the device stands to its end, one
// line at a time: they hold what they make of the lines, never the text. A
// CSV list is read twice (its columns are chosen from all of it), so its
// device must be able to seek.

//! Avid Log Exchange text.
QList<Kelm::LogEntryData> logEntriesFromAvidSubtitle(QIODevice *device);
QList<Kelm::LogEntryData> logEntriesFromAvidSubtitle(const QByteArray &bytes);
QList<Kelm::LogEntryData> logEntriesFromSubtitleBody(QIODevice *device);
QList<Kelm::LogEntryData> logEntriesFromSubtitleBody(const QByteArray &bytes);
//! Entries without a comment or without both times are left out.
QByteArray logEntriesToAvidSubtitle(const QList<Kelm::LogEntryData> &entries);
QList<Kelm::LogEntryData> logEntriesFromTranscript(QIODevice *device);
QList<Kelm::LogEntryData> logEntriesFromTranscript(const QByteArray &bytes);
//! Marker CSVs (a "Timecode" column) give markers.
QList<Kelm::LogEntryData> logEntriesFromCSV(QIODevice *device);
QList<Kelm::LogEntryData> logEntriesFromCSV(const QByteArray &bytes);
//! The version 1 log-entry XML below the element.
QList<Kelm::LogEntryData> logEntriesFromXML(const QDomElement &element, int version);

//! What a first pass over a CSV list finds: its first data line, and whether
//! any cell names the marker time or the colour column.
struct CsvSurvey
{
    TextTable::Line firstLine;
    bool timecode = false;
    bool colour = false;
};
CsvSurvey surveyCSV(QIODevice *device);
//! Hands every data line of the CSV text on the device to \a take, with a table
//! that knows the columns: \a expectedHeadings looked for on the first data
//! line, which is then no record (TextTable::matchHeadings).
void readCSVRecords(QIODevice *device, const TextTable::Line &firstLine, const QStringList &expectedHeadings,
                    const std::function<void(const TextTable &head, const TextTable::Line &line)> &take);

TimedTextSegment transcriptSegmentFromLine(const QString &line);

//! A log entry from the "in", "out", "name", "comment", "rating", "color" and
//! "custom" children of an element; false when it has neither time.
bool logEntryFromXMLElement(const QDomElement &element, Kelm::LogEntryData *entry);

} // namespace AssetIO
