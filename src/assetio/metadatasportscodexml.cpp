/*
 * Turns the instances of a Sports Code file into log entries of a single asset, timed at a video
 * rate taken from the import's assets.
 */
#include "assetio/metadatasportscodexml.h"

#include "assetio/sportscode.h"

#include <QCoreApplication>

namespace AssetIO {

QList<ImportAsset> MetaDataSportsCodeXML::read(const QByteArray &bytes)
{
    Media::FrameRate rate;
    // The last asset with video decides: after 25 and 50 frames per second, 50 is used.
    for (const ImportAsset &asset : qAsConst(assets)) {
        if (!asset.clip.video().isEmpty())
            rate = asset.clip.video().first().frameRate();
    }
    if (!rate.isValid())
        throw QCoreApplication::translate("AssetIO", "Unable to import SportsCodeXML - missing/invalid framerate");
    ImportAsset result;
    result.logEntries = logEntriesFromSportsCodeInstances(sportsCodeInstancesFromXML(bytes), rate);
    return {result};
}

QByteArray MetaDataSportsCodeXML::write(const QList<ImportAsset> &) { return QByteArray(); }

} // namespace AssetIO
