/*
 * Converts between the asset XML and ImportAssets: read wraps each clip the XML yields, while
 * write copies just the clip, its log entries and its markers, so values held in an ImportAsset's
 * asset header are not written.
 */
#include "assetio/metadatakelmxml.h"

#include "assetio/assetxml.h"

namespace AssetIO {

QList<ImportAsset> MetaDataKelmXML::read(const QByteArray &bytes)
{
    QList<ImportAsset> result;
    for (const ClipLogData &clip : clipsFromXMLData(bytes))
        result.append(ImportAsset(clip));
    return result;
}

QByteArray MetaDataKelmXML::write(const QList<ImportAsset> &list)
{
    QList<ClipLogData> clips;
    for (const ImportAsset &asset : list) {
        ClipLogData clip;
        clip.clip = asset.clip;
        clip.logEntries = asset.logEntries;
        clip.markers = asset.markers;
        clips.append(clip);
    }
    return assetsToXML(clips, {}, {}, ExportOptions());
}

} // namespace AssetIO
