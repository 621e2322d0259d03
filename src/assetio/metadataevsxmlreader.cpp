#include "assetio/metadataevsxmlreader.h"

#include "assetio/clipimport.h"

namespace AssetIO {

QList<ImportAsset> MetadataEVSXMLReader::clips(QIODevice *device)
{
    // An EVS file describes exactly one clip, even one without a name.
    return {ImportAsset(evsClipFromXMLData(deviceBytes(device)))};
}

ImportAsset MetadataEVSXMLReader::scan(QIODevice *device, bool strict)
{
    if (!device)
        return ImportAsset();
    return mergeAndRead(device, strict, clips(device).value(0), mapping());
}

} // namespace AssetIO
