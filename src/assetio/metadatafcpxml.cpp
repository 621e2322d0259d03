/*
 * Reads a Final Cut Pro 7 XML into one asset per parsed clip; write ignores its assets and returns
 * empty bytes.
 */
#include "assetio/metadatafcpxml.h"

#include "assetio/clipimport.h"

namespace AssetIO {

QList<ImportAsset> MetaDataFCPXML::read(const QByteArray &bytes)
{
    QList<ImportAsset> result;
    for (const FCPClipData &clip : fcpClipsFromXMLData(bytes))
        result.append(ImportAsset(clipLogDataFromFCPClip(clip)));
    return result;
}

QByteArray MetaDataFCPXML::write(const QList<ImportAsset> &) { return QByteArray(); }

} // namespace AssetIO
