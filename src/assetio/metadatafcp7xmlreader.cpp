#include "assetio/metadatafcp7xmlreader.h"

#include "assetio/clipimport.h"

#include <QDebug>

namespace AssetIO {

ImportAsset MetadataFCP7XMLReader::scan(QIODevice *device, bool strict)
{
    if (!device)
        return ImportAsset();
    const QList<FCPClipData> clips = fcpClipsFromXMLData(deviceBytes(device));
    if (clips.size() > 1)
        qDebug() << "MetadataFCP7XMLReader: more than 1 clip in the XML";
    const ImportAsset parsed = clips.isEmpty() ? ImportAsset() : ImportAsset(clipLogDataFromFCPClip(clips.first()));
    return mergeAndRead(device, strict, parsed, mapping());
}

} // namespace AssetIO
