#pragma once

#include <QMap>
#include <QString>

namespace AssetIO {

//! The options of every log-entry and asset exporter, passed by value.
struct ExportOptions
{
    //! Titles read "KELM Export of Markers from <name>" when it is not empty.
    QString name;
    bool assetHeader = true;
    bool customMetadata = true;
    bool files = true;
    bool locations = true;
    bool backups = true;
    bool goneLocations = true;
    bool logEntries = true;
    //! CSV: timecodes with their frame rate.
    bool frameRates = true;
    //! CSV: four comment lines before the headings.
    bool comments = true;
    bool byteOrderMark = false;
    //! Custom field name -> user-visible name.
    QMap<QString, QString> clipFieldNames;
    QMap<QString, QString> logEntryFieldNames;
    QMap<QString, QString> markerFieldNames;
};

} // namespace AssetIO
