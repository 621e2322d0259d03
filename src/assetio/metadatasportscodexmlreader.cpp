#include "assetio/metadatasportscodexmlreader.h"

#include "assetio/sportscode.h"

namespace AssetIO {

ImportAsset MetadataSportsCodeXMLReader::scan(QIODevice *device, bool strict)
{
    if (!device)
        return ImportAsset();
    ImportAsset merged = base();
    merged.logEntries = logEntriesFromSportsCodeInstances(sportsCodeInstancesFromXML(deviceBytes(device)),
                                                          Media::FrameRate(100, 1, false));
    return read(device, strict, merged, mapping());
}

} // namespace AssetIO
