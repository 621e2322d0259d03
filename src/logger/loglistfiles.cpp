#include "logger/loglistfiles.h"

#include "assetio/logentryimport.h"
#include "assetio/markerimport.h"
#include "assetio/metadataexportdialog.h"
#include "data/importexportformat.h"

QList<Kelm::LogEntryData> LogListFiles::read(int format, const QByteArray &bytes)
{
    switch (format) {
    case AssetIO::ImportExportXML:
        return AssetIO::logEntriesFromXMLData(bytes);
    case AssetIO::ImportExportCSV:
        return AssetIO::logEntriesFromCSV(bytes);
    case AssetIO::ImportExportAvidSubtitle:
        return AssetIO::logEntriesFromSubtitleBody(bytes);
    case AssetIO::ImportExportTranscript:
        return AssetIO::logEntriesFromTranscript(bytes);
    case AssetIO::ImportExportAvidMarkers:
        return AssetIO::markerListFromAvidMarkers(bytes);
    case AssetIO::ImportExportAvidLogExchange:
        return AssetIO::logEntriesFromAvidSubtitle(bytes);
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
    dialog.exec();
}
