/*
 * Sorts a card's locations by folder and type: a media file inside the video folder becomes a
 * single-clip asset built with the subclass's fileType(), anything else a plain single-file asset.
 */
#include "devices/simpledevicestructure.h"

#include "devices/structureasset.h"

bool SimpleDeviceStructure::isValid() const
{
    return hasVideoFiles();
}

StructureAssetPtr SimpleDeviceStructure::assetForLocation(const StructureLocation &location) const
{
    if (liesInside(location.path(), videoFolder().absolutePath())
        && Util::FileType::fromFileInfo(location.fileInfo()).isMedia())
        return StructureAssetPtr(new SingleClipStructureAsset(location, {}, fileType()));
    return StructureAssetPtr(new SingleFileStructureAsset(location));
}

QString SimpleDeviceStructure::typeName() const
{
    return QStringLiteral("SimpleDeviceStructure");
}
