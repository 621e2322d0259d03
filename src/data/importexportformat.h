#pragma once

#include <QList>
#include <QMetaType>
#include <QString>

namespace AssetIO {

//! Every file or metadata format the client imports or exports. Metadata mappings
//! store the numbers, so they are part of the stored data.
enum ImportExportFormat : qint32 {
    ImportExportInvalid = 0,
    ImportExportHTML = 1,
    ImportExportXML = 2,
    ImportExportCSV = 3,
    ImportExportKelmXML = 4,
    ImportExportFCPXML = 5,
    ImportExportCatDVXML = 6,
    ImportExportSportsCodeXML = 7,
    ImportExportDixonSportsXML = 8,
    ImportExportEVSXML = 9,
    ImportExportAAF = 10,
    ImportExportAvidSubtitle = 11,
    ImportExportTranscript = 12,
    ImportExportPDF = 13,
    ImportExportMXFContainer = 14,
    ImportExportR3DContainer = 15,
    ImportExportP2Device = 16,
    ImportExportCanonXFDevice = 17,
    ImportExportXDCAMDevice = 18,
    ImportExportARRIDevice = 19,
    ImportExportFilePath = 20,
    ImportExportKelmJSON = 21,
    ImportExportAvidMarkers = 22,
    ImportExportR3DDevice = 23,
    ImportExportAvidLogExchange = 24,
    ImportExportEXIF = 25,
    ImportExportXMP = 26,
    ImportExportFileName = 27,
};

//! The key name ("ImportExportXML" ...); null outside the table.
QString importExportFormatEnumName(int format);
//! The format whose key name is exactly \a text; \a found false (and 0) otherwise.
ImportExportFormat importExportFormatFromEnumName(const QString &text, bool *found = nullptr);
//! Found for 0 to 27.
ImportExportFormat importExportFormatFromInt(int number, bool *found = nullptr);
QList<ImportExportFormat> importExportFormats();
//! The standard suffix without a dot; empty for File Path and File Name, null with
//! a warning for Invalid, PDF, R3D Device and values outside the table.
QString importExportFormatSuffix(int format);
//! The user name; the key name, with a warning, for Invalid, R3D Device and
//! values outside the table.
QString formatName(int format);

} // namespace AssetIO

Q_DECLARE_METATYPE(AssetIO::ImportExportFormat)
