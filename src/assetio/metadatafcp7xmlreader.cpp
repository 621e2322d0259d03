/*
 * Turns the clips of a Final Cut Pro 7 XML into import assets; scan takes the first and hands it,
 * with the same device, to mergeAndRead.
 */
#include "assetio/metadatafcp7xmlreader.h"

#include "assetio/clipimport.h"

#include <QDebug>

namespace AssetIO {

QList<ImportAsset> MetadataFCP7XMLReader::clips(QIODevice *device)
{
    QList<ImportAsset> result;
    const QList<FCPClipData> parsed = fcpClipsFromXMLData(deviceBytes(device));
    result.reserve(parsed.size());
    for (const FCPClipData &clip : parsed)
        result.append(ImportAsset(clipLogDataFromFCPClip(clip)));
    return result;
}

ImportAsset MetadataFCP7XMLReader::scan(QIODevice *device, bool strict)
{
    if (!device)
        return ImportAsset();
    const QList<ImportAsset> parsed = clips(device);
    // Further clips are only logged: value(0) below takes the first, or a default asset from an
    // empty list.
    if (parsed.size() > 1)
        qDebug() << "MetadataFCP7XMLReader: more than 1 clip in the XML";
    // A file without a clip still goes through the field mappings.
    return mergeAndRead(device, strict, parsed.value(0), mapping());
}

} // namespace AssetIO
