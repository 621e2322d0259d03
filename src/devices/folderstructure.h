#pragma once

#include "devices/devicetype.h"
#include "devices/leafstructure.h"

//! Any folder offered file by file, its own files only.
class FolderStructure : public LeafStructure
{
public:
    explicit FolderStructure(const QDir &root);
    FolderStructure();
    ~FolderStructure() override;

    Description description() const override;
    StructureAssetPtr assetForLocation(const StructureLocation &location) const override;
    QString typeName() const override { return staticTypeName(); }
    static QString staticTypeName() { return QStringLiteral("FolderStructure"); }
};

class FolderDeviceType : public DeviceType
{
public:
    Structure *match(const QDir &folder) const override { return new FolderStructure(folder); }
    Structure *fromJson(const QVariant &json) const override { return structureFromJsonAs<FolderStructure>(json); }
};
