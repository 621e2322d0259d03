#pragma once

#include "devices/devicetype.h"
#include "devices/simpledevicestructure.h"

//! An Ikegami GFCAM card: "BIN001" with video, audio, clip information,
//! proxies and thumbnails in sibling folders, found by a clip's four-letter prefix.
class GFCAMStructure : public SimpleDeviceStructure
{
public:
    explicit GFCAMStructure(const QDir &root) : SimpleDeviceStructure(root) {}
    GFCAMStructure() = default;

    Description description() const override;
    Media::ClipInfo readClipMetaData(const QString &clipName) const override;
    QString proxyFile(const QString &clipName) const override;
    QString metaDataFile(const QString &clipName) const override;
    StructureAssetPtr assetForLocation(const StructureLocation &location) const override;
    QString typeName() const override { return staticTypeName(); }
    static QString staticTypeName() { return QStringLiteral("GFCAMStructure"); }
    Util::FileType fileType() const override { return Util::FileType::mxfOpAtom(); }
    QDir videoFolder() const override;
    QStringList videoFileFilters() const override { return {QStringLiteral("*.MXF")}; }

    //! The clip's audio files in name order, so that tracks follow channel numbers.
    QStringList audioFiles(const QString &clipName) const;
    QString thumbnailFile(const QString &clipName, const QString &suffix) const;
    static QString clipPrefix(const QString &clipName);

private:
    static bool siblingFolder(const QString &clipName, const QString &sibling, QDir *folder);
    static QStringList filesStartingWith(const QDir &folder, const QString &prefix, bool filesOnly);
};

class GFCAMDeviceType : public DeviceType
{
public:
    Structure *match(const QDir &folder) const override;
    Structure *fromJson(const QVariant &json) const override { return structureFromJsonAs<GFCAMStructure>(json); }
};
