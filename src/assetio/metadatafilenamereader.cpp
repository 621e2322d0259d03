/*
 * Splits the device's text, a file name, into parts and stores part i through field mapping i, so
 * the order of the mappings decides where a part goes.
 */
#include "assetio/metadatafilenamereader.h"

#include "assetio/pathrules.h"
#include "assetio/storevalue.h"

namespace AssetIO {

ImportAsset MetadataFileNameReader::scan(QIODevice *device, bool strict)
{
    ImportAsset result;
    if (!device)
        return result;
    const QStringList parts = fileNameParts(QString::fromUtf8(deviceBytes(device)));
    const QList<Kelm::MetadataFieldMapping> fieldMappings = mapping().fieldMappings();
    // The shorter list ends the pairing: with 3 parts and 5 mappings, the last two mappings store
    // nothing.
    for (int i = 0; i < parts.size() && i < fieldMappings.size(); ++i) {
        const Kelm::MetadataFieldMapping &f = fieldMappings.at(i);
        // A part without a target is one the user chose not to map.
        if (!f.hasTarget())
            continue;
        if (!storeValue(f, parts.at(i), result, strict))
            result.messages.append(incorrectValueMessage(parts.at(i), f));
    }
    return result;
}

} // namespace AssetIO
