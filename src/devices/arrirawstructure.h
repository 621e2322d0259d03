#pragma once

#include "devices/devicetype.h"
#include "devices/leafstructure.h"

//! A folder of ARRI RAW frames in a frame-size sub-folder, with "wav" and "xml" beside it.
class ArriRawStructure : public LeafStructure
{
public:
    explicit ArriRawStructure(const QDir &root) : LeafStructure(root) {}
    ArriRawStructure() = default;

    bool isValid() const override;
    Description description() const override;
    QString metaDataFile(const QString &clipName) const override;
    ImportFormat metaDataImportFormat() const override { return AssetIO::ImportExportARRIDevice; }
    StructureAssetPtr assetForLocation(const StructureLocation &location) const override;
    QString typeName() const override { return staticTypeName(); }
    static QString staticTypeName() { return QStringLiteral("ArriRawStructure"); }

    //! The frame-size folders recognition and validity know, in order.
    static const QStringList &frameSizeFolders();
    //! The first frame-size folder that exists, the root when none does.
    QDir clipFolder() const;
};

class ArriRawDeviceType : public DeviceType
{
public:
    Structure *match(const QDir &folder) const override;
    Structure *fromJson(const QVariant &json) const override { return structureFromJsonAs<ArriRawStructure>(json); }
};
