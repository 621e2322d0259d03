#include "assetio/metadatakelmxmlreader.h"

#include "assetio/assetxml.h"

#include <QDebug>

namespace AssetIO {

namespace {

ImportAsset fromAssetHeader(const Kelm::AssetData &header)
{
    ImportAsset parsed;
    parsed.asset = header;
    return parsed;
}

} // namespace

ImportAsset MetadataKelmXMLReader::scan(QIODevice *device, bool strict)
{
    if (!device)
        return ImportAsset();
    const QByteArray bytes = deviceBytes(device);
    ImportAsset parsed;
    const QList<ClipLogData> clips = clipsFromXMLData(bytes);
    if (!clips.isEmpty()) {
        if (clips.size() > 1)
            qDebug() << "MetadataKelmXMLReader: more than 1 clip in the XML";
        parsed = ImportAsset(clips.first());
    } else {
        const QList<Kelm::AssetData> images = imagesFromXMLData(bytes);
        if (!images.isEmpty()) {
            if (images.size() > 1)
                qDebug() << "MetadataKelmXMLReader: more than 1 image in the XML";
            parsed = fromAssetHeader(images.first());
        } else {
            const QList<Kelm::AssetData> files = filesFromXMLData(bytes);
            if (files.size() > 1)
                qDebug() << "MetadataKelmXMLReader: more than 1 file in the XML";
            if (!files.isEmpty())
                parsed = fromAssetHeader(files.first());
        }
    }
    return mergeAndRead(device, strict, parsed, mapping());
}

} // namespace AssetIO
