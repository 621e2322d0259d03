/*
 * Answers every question about a format from one constant table whose row index is the format's
 * number. Lookups by number go through rowOf(), which does the range check, while the lookup by
 * key name scans the rows. The table must therefore stay in the exact order of the enum, without
 * gaps; a new format needs its enum value and its row at the same position.
 */
#include "data/importexportformat.h"

#include <QDebug>

namespace AssetIO {

namespace {

// A null suffix and an empty one differ: null makes importExportFormatSuffix() warn, while "" is a
// valid answer for formats that have no suffix.
struct FormatRow
{
    const char *key;
    const char *userName; // null: none
    const char *suffix;   // null: none (warning)
};

// Indexed by the format's number.
const FormatRow kFormats[] = {
    { "ImportExportInvalid", nullptr, nullptr },
    { "ImportExportHTML", "HTML", "html" },
    { "ImportExportXML", "XML", "xml" },
    { "ImportExportCSV", "CSV", "csv" },
    { "ImportExportKelmXML", "KELM XML", "xml" },
    { "ImportExportFCPXML", "FCP XML", "xml" },
    { "ImportExportCatDVXML", "CatDV XML", "xml" },
    { "ImportExportSportsCodeXML", "Sports Code XML", "xml" },
    { "ImportExportDixonSportsXML", "Dixon Sports XML", "xml" },
    { "ImportExportEVSXML", "EVS XML", "xml" },
    { "ImportExportAAF", "AAF", "aaf" },
    { "ImportExportAvidSubtitle", "Avid Subtitle", "txt" },
    { "ImportExportTranscript", "Transcript", "txt" },
    { "ImportExportPDF", "PDF", nullptr },
    { "ImportExportMXFContainer", "MXF", "mxf" },
    { "ImportExportR3DContainer", "R3D", "r3d" },
    { "ImportExportP2Device", "P2 Device", "xml" },
    { "ImportExportCanonXFDevice", "CanonXF Device", "xml" },
    { "ImportExportXDCAMDevice", "XDCAM EX/HD Device", "xml" },
    { "ImportExportARRIDevice", "ARRI Device", "xml" },
    { "ImportExportFilePath", "File Path", "" },
    { "ImportExportKelmJSON", "KELM JSON", "json" },
    { "ImportExportAvidMarkers", "Avid Markers", "txt" },
    { "ImportExportR3DDevice", nullptr, nullptr },
    { "ImportExportAvidLogExchange", "Avid Log Exchange (ALE)", "ale" },
    { "ImportExportEXIF", "EXIF", "jpg" },
    { "ImportExportXMP", "XMP", "jpg" },
    { "ImportExportFileName", "File Name", "" },
};

// Follows the table: 28 rows, so the valid numbers are 0 to 27.
constexpr int formatCount = int(sizeof(kFormats) / sizeof(kFormats[0]));

// The single bounds check for numbers from outside; null for -1 or 28, for example.
const FormatRow *rowOf(int format)
{
    return format >= 0 && format < formatCount ? &kFormats[format] : nullptr;
}

// Initialising this constant registers the type under its qualified name at load time; the value
// itself is not used.
[[maybe_unused]] const int registered = qRegisterMetaType<ImportExportFormat>("AssetIO::ImportExportFormat");

} // namespace

QString importExportFormatEnumName(int format)
{
    const FormatRow *row = rowOf(format);
    return row ? QString::fromLatin1(row->key) : QString();
}

// Exact, case-sensitive match. "ImportExportInvalid" is itself a row, so it returns 0 with found
// set to true.
ImportExportFormat importExportFormatFromEnumName(const QString &text, bool *found)
{
    for (int i = 0; i < formatCount; ++i) {
        if (text == QLatin1String(kFormats[i].key)) {
            if (found)
                *found = true;
            return ImportExportFormat(i);
        }
    }
    if (found)
        *found = false;
    return ImportExportInvalid;
}

// 0 and 28 both return ImportExportInvalid; only found tells them apart, true for 0 and false for
// 28.
ImportExportFormat importExportFormatFromInt(int number, bool *found)
{
    const bool ok = rowOf(number) != nullptr;
    if (found)
        *found = ok;
    return ok ? ImportExportFormat(number) : ImportExportInvalid;
}

// In number order, with ImportExportInvalid as the first element; callers offering a choice have
// to skip it.
QList<ImportExportFormat> importExportFormats()
{
    QList<ImportExportFormat> list;
    for (int i = 0; i < formatCount; ++i)
        list.append(ImportExportFormat(i));
    return list;
}

// Several formats share a suffix, "xml" above all, so a suffix cannot be turned back into one
// format.
QString importExportFormatSuffix(int format)
{
    const FormatRow *row = rowOf(format);
    if (!row || !row->suffix) {
        qWarning() << "no standard suffix for" << format;
        return QString();
    }
    return QString::fromLatin1(row->suffix);
}

QString formatName(int format)
{
    const FormatRow *row = rowOf(format);
    if (!row || !row->userName) {
        qWarning() << "No username for" << format << importExportFormatEnumName(format);
        // Number 23 thus shows as "ImportExportR3DDevice", while a number outside the table gives
        // a null string.
        return importExportFormatEnumName(format);
    }
    return QString::fromLatin1(row->userName);
}

} // namespace AssetIO
