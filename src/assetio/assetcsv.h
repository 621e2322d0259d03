#pragma once

#include "assetio/cliplogdata.h"
#include "assetio/exportoptions.h"
#include "data/assetdata.h"
#include "data/filelocationdata.h"
#include "data/imageessencedata.h"
#include "media/timecode.h"
#include "util/texttable.h"

#include <QDateTime>
#include <QStringList>

//! The asset list export: clips, images and files as one CSV line each.
namespace AssetIO {

//! The values of one line before they are formatted.
struct AssetCSVRow
{
    QString clipName;
    QString project;
    QString tape;
    QString scene;
    QString take;
    QDateTime captured;
    QDateTime modified;
    QStringList mediaSpaces;
    QString status;
    QString fileType;
    QString videoCodec;
    int width = 0;
    int height = 0;
    QString aspectRatio;
    QString frameRate;
    QString audioFileType;
    int audioBitDepth = 0;
    int audioSampleRate = 0;
    Media::Timecode start;
    Media::Timecode end;
    Media::Timecode in;
    Media::Timecode out;
};

QByteArray clipsToCSV(const QList<ClipLogData> &clips, const QList<Kelm::ImageEssenceData> &images,
                      const QList<Kelm::FileLocationData> &files, const ExportOptions &options);
//! The comment lines (when asked for) and the heading line.
void clipsCSVHeadings(TextTable &table, const ExportOptions &options);
void clipCSVLine(TextTable &table, const Kelm::ClipData &clip, const ExportOptions &options);
void imageCSVLine(TextTable &table, const Kelm::ImageEssenceData &image, const ExportOptions &options);
void fileCSVLine(TextTable &table, const Kelm::FileLocationData &file, const ExportOptions &options);
AssetCSVRow clipCSVRow(const Kelm::ClipData &clip);
AssetCSVRow imageCSVRow(const Kelm::ImageEssenceData &image);
AssetCSVRow fileCSVRow(const Kelm::FileLocationData &file);
void assetCSVLine(TextTable &table, const AssetCSVRow &row, const Kelm::AssetData &asset, const ExportOptions &options);
//! The distinct media space names of the file's locations, gone and archive locations.
QStringList mediaSpaceNames(const Kelm::FileLocationData &file);

} // namespace AssetIO
