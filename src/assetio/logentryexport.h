#pragma once

#include "assetio/exportoptions.h"
#include "data/logentrydata.h"
#include "util/htmltable.h"
#include "util/texttable.h"

#include <QByteArray>
#include <QDomDocument>
#include <QList>

//! The writers of log entries (and markers, which travel as log entries): CSV
//! for spreadsheets, an HTML page, a transcript text and KELM XML.
namespace AssetIO {

QByteArray logEntriesToCSV(const QList<Kelm::LogEntryData> &entries, const ExportOptions &options);
void logEntriesCSVTable(TextTable &table, const QList<Kelm::LogEntryData> &entries, const ExportOptions &options);
void logEntriesCSVComments(TextTable &table, const ExportOptions &options);
void logEntriesCSVHeadings(TextTable &table, const ExportOptions &options);
void logEntryCSVLine(TextTable &table, const Kelm::LogEntryData &entry, const ExportOptions &options);

QByteArray logEntriesToHtml(const QList<Kelm::LogEntryData> &entries, const ExportOptions &options);
void logEntriesHtmlTable(HtmlTable &table, const QList<Kelm::LogEntryData> &entries, const ExportOptions &options);

//! The options are not consulted; the heading carries the current UTC time.
QByteArray logEntriesToTranscript(const QList<Kelm::LogEntryData> &entries, const ExportOptions &options);

QByteArray logEntriesToXML(const QList<Kelm::LogEntryData> &entries, const ExportOptions &options);
void logEntriesXMLBlock(QDomDocument &document, QDomElement &parent, const QList<Kelm::LogEntryData> &entries,
                        const ExportOptions &options);
void logEntryToXML(QDomDocument &document, QDomElement &parent, const Kelm::LogEntryData &entry,
                   const ExportOptions &options);

//! "KELM Export of Markers", with " from <name>" when the name is set.
QString exportTitle(const ExportOptions &options);
//! A custom value as one cell: list items joined by \a joiner.
QString customValueText(const Kelm::CustomSystemData &record, const QString &field, const QString &joiner);

} // namespace AssetIO
