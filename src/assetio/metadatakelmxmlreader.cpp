/*
 * Parses asset XML once and offers its clips, images or files as ImportAssets, of which scan uses
 * the first. Clips carry their whole log data, while images and files fill in the asset header
 * alone. scan then passes that entry with the mapping to mergeAndRead.
 */
#include "assetio/metadatakelmxmlreader.h"

#include "assetio/assetxml.h"
#include "util/dom.h"

#include <QDebug>

namespace AssetIO {

namespace {

QList<ImportAsset> fromAssetHeaders(const QList<Kelm::AssetData> &headers)
{
    QList<ImportAsset> result;
    result.reserve(headers.size());
    for (const Kelm::AssetData &header : headers) {
        ImportAsset parsed;
        parsed.asset = header;
        result.append(parsed);
    }
    return result;
}

} // namespace

QList<ImportAsset> MetadataKelmXMLReader::clips(QIODevice *device)
{
    // The first kind the document holds wins: clips, else images, else files.
    // One parse serves all three, as a large file's parse is most of its read.
    QDomDocument document;
    // A document that does not parse gives the same empty list as one holding none of the three
    // kinds, so callers cannot tell them apart here.
    if (!Util::Dom::readXMLFile(document, deviceBytes(device)))
        return {};
    const QList<ClipLogData> clipList = clipsFromXML(document);
    if (!clipList.isEmpty()) {
        if (clipList.size() > 1)
            qDebug() << "MetadataKelmXMLReader: more than 1 clip in the XML";
        QList<ImportAsset> result;
        result.reserve(clipList.size());
        for (const ClipLogData &clip : clipList)
            result.append(ImportAsset(clip));
        return result;
    }
    const QList<Kelm::AssetData> images = imagesFromXML(document);
    if (!images.isEmpty()) {
        if (images.size() > 1)
            qDebug() << "MetadataKelmXMLReader: more than 1 image in the XML";
        return fromAssetHeaders(images);
    }
    const QList<Kelm::AssetData> files = filesFromXML(document);
    if (files.size() > 1)
        qDebug() << "MetadataKelmXMLReader: more than 1 file in the XML";
    return fromAssetHeaders(files);
}

ImportAsset MetadataKelmXMLReader::scan(QIODevice *device, bool strict)
{
    if (!device)
        return ImportAsset();
    // value(0) gives a default ImportAsset when the list is empty, so mergeAndRead still runs for
    // a file without a clip, image or file.
    return mergeAndRead(device, strict, clips(device).value(0), mapping());
}

} // namespace AssetIO
