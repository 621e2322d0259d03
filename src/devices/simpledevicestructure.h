#pragma once

#include "devices/leafstructure.h"
#include "devices/simplevideofolder.h"
#include "util/filetype.h"

//! A card whose clip files lie in one folder: each media file there is one clip.
class SimpleDeviceStructure : public LeafStructure, public SimpleVideoFolder
{
public:
    explicit SimpleDeviceStructure(const QDir &root, int recursive = 1) : LeafStructure(root, recursive) {}
    SimpleDeviceStructure() = default;

    bool isValid() const override;
    StructureAssetPtr assetForLocation(const StructureLocation &location) const override;
    QString typeName() const override;
    virtual Util::FileType fileType() const = 0;
};
