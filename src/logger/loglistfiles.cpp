/*
 * Turns log-list files into log entries by handing the device to the reader that matches the
 * format number, and sends entries out through a modal export dialog; neither method keeps state
 * between calls.
 */
#include "logger/loglistfiles.h"

#include "assetio/logentryimport.h"
#include "assetio/markerimport.h"
#include "assetio/metadataexportdialog.h"
#include "data/importexportformat.h"

QList<Kelm::LogEntryData> LogListFiles::read(int format, QIODevice *device)
{
    switch (format) {
    case AssetIO::ImportExportXML:
        return AssetIO::logEntriesFromXMLData(device);
    case AssetIO::ImportExportCSV:
        return AssetIO::logEntriesFromCSV(device);
    case AssetIO::ImportExportAvidSubtitle:
        return AssetIO::logEntriesFromSubtitleBody(device);
    case AssetIO::ImportExportTranscript:
        return AssetIO::logEntriesFromTranscript(device);
    case AssetIO::ImportExportAvidMarkers:
        return AssetIO::markerListFromAvidMarkers(device);
    case AssetIO::ImportExportAvidLogExchange:
        return AssetIO::logEntriesFromAvidSubtitle(device);
    // A format without a reader here gives an empty list and leaves the device unread.
    default:
        return {};
    }
}

void LogListFiles::exportEntries(const QList<Kelm::LogEntryData> &records, const QString &baseName, QWidget *parent)
{
    MetaDataExportDialog dialog(parent);
    dialog.setFileName(baseName);
    dialog.setMarkers(records);
    dialog.updateDefaultFileName();
    // Blocks until the dialog closes; its result is dropped, so callers cannot tell a cancelled
    // export from a finished one.
    dialog.exec();
}
