/*
 * Puts a Sports Code file's log entries on the base asset, then lets read apply the field mappings
 * to the result.
 */
#include "assetio/metadatasportscodexmlreader.h"

#include "assetio/sportscode.h"

namespace AssetIO {

QList<ImportAsset> MetadataSportsCodeXMLReader::clips(QIODevice *device)
{
    // The instances are counted at 100 frames per second, whatever the clip's rate.
    ImportAsset parsed;
    // At this rate an instance 2.5 seconds in falls on frame 250.
    parsed.logEntries = logEntriesFromSportsCodeInstances(sportsCodeInstancesFromXML(deviceBytes(device)),
                                                          Media::FrameRate(100, 1, false));
    return {parsed};
}

ImportAsset MetadataSportsCodeXMLReader::scan(QIODevice *device, bool strict)
{
    if (!device)
        return ImportAsset();
    ImportAsset merged = base();
    // The file's entries replace those of the base, even when it has none.
    merged.logEntries = clips(device).value(0).logEntries;
    return read(device, strict, merged, mapping());
}

} // namespace AssetIO
