#include "assetio/metadataevsxmlreader.h"

#include "assetio/clipimport.h"

namespace AssetIO {

ImportAsset MetadataEVSXMLReader::scan(QIODevice *device, bool strict)
{
    if (!device)
        return ImportAsset();
    const ImportAsset parsed(evsClipFromXMLData(deviceBytes(device)));
    return mergeAndRead(device, strict, parsed, mapping());
}

} // namespace AssetIO
