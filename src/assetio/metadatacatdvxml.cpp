/*
 * Wraps each clip parsed from a CatDV export in an asset, keeping the parser's order; writing
 * gives empty bytes.
 */
#include "assetio/metadatacatdvxml.h"

#include "assetio/clipimport.h"

namespace AssetIO {

QList<ImportAsset> MetaDataCatDVXML::read(const QByteArray &bytes)
{
    QList<ImportAsset> result;
    for (const ClipLogData &clip : catDVClipsFromXMLData(bytes))
        result.append(ImportAsset(clip));
    return result;
}

QByteArray MetaDataCatDVXML::write(const QList<ImportAsset> &) { return QByteArray(); }

} // namespace AssetIO
