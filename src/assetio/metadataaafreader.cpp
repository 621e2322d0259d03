/*
 * Scanning ignores its device, logs a warning and returns an empty asset.
 */
#include "assetio/metadataaafreader.h"

#include <QDebug>

namespace AssetIO {

ImportAsset MetadataAAFReader::scan(QIODevice *, bool)
{
    qWarning() << "AAFLocalImporter:  AAF SDK not available!";
    return ImportAsset();
}

} // namespace AssetIO
