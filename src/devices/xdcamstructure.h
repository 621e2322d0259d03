/*
 * Declares the XDCAM structure and the device type that creates it, either by testing a folder or
 * from stored JSON. The structure has no fields of its own: it answers through overrides that work
 * from the root directory held by its base class.
 */
#pragma once

#include "devices/devicetype.h"
#include "devices/simpledevicestructure.h"

//! An XDCAM HD Professional Disc root: MXF clips in "Clip", their metadata
//! beside them, proxies in "Sub" and thumbnails in "Thmbnl".
class XDCamStructure : public SimpleDeviceStructure
{
public:
    explicit XDCamStructure(const QDir &root) : SimpleDeviceStructure(root) {}
    XDCamStructure() = default;

    Description description() const override;
    Media::ClipInfo readClipMetaData(const QString &clipName) const override;
    QString proxyFile(const QString &clipName) const override;
    QVariant metaDataValue(const QString &clipName, const QString &query, int type) const override;
    QString metaDataFile(const QString &clipName) const override;
    ImportFormat metaDataImportFormat() const override { return AssetIO::ImportExportXDCAMDevice; }
    QString typeName() const override { return staticTypeName(); }
    static QString staticTypeName() { return QStringLiteral("XDCamStructure"); }
    Util::FileType fileType() const override { return Util::FileType::mxfOp1a(); }
    QDir videoFolder() const override;
    QStringList videoFileFilters() const override { return {QStringLiteral("*.MXF")}; }

    // Empty unless the planning folder holds exactly one XML file.
    QString planningFile() const;
};

class XDCamDeviceType : public DeviceType
{
public:
    // Returns nullptr when the folder does not match, otherwise a structure newly allocated for
    // the caller.
    Structure *match(const QDir &folder) const override;
    Structure *fromJson(const QVariant &json) const override { return structureFromJsonAs<XDCamStructure>(json); }
};
