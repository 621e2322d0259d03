#pragma once

#include "devices/devicetype.h"
#include "devices/leafstructure.h"
#include "util/filetype.h"

#include <QHash>

#include <optional>

//! An XDCAM EX card: "BPAV/CLPR" with MP4 or AVI clips, whose media profile
//! groups the files that form one clip.
class XDCamEXStructure : public LeafStructure
{
public:
    explicit XDCamEXStructure(const QDir &root);
    XDCamEXStructure();

    bool isValid() const override;
    Description description() const override;
    Media::ClipInfo readClipMetaData(const QString &clipName) const override;
    QString userClipName(const QString &clipName) const override;
    QString metaDataFile(const QString &clipName) const override;
    ImportFormat metaDataImportFormat() const override { return AssetIO::ImportExportXDCAMDevice; }
    StructureAssetPtr assetForLocation(const StructureLocation &location) const override;
    QVariant toJson() const override;
    bool fromJson(const QVariant &json) override;
    QString typeName() const override { return staticTypeName(); }
    static QString staticTypeName() { return QStringLiteral("XDCamEXStructure"); }
    virtual Util::FileType fileType() const { return m_containerType; }
    virtual QDir videoFolder() const;

    StructureLocation videoLocationForName(const QString &name) const;
    QList<QStringList> relatedLists() const;

private:
    void readRelatedLists() const;
    void indexRelatedLists() const;

    mutable std::optional<QList<QStringList>> m_relatedLists;
    //! Each name's group in m_relatedLists, so that finding a clip's group
    //! does not walk every group of the card.
    mutable QHash<QString, int> m_groupOfName;
    Util::FileType m_containerType;
    QString m_extension;
    bool m_inClipFolders = true;
};

class XDCamEXDeviceType : public DeviceType
{
public:
    Structure *match(const QDir &folder) const override;
    Structure *fromJson(const QVariant &json) const override { return structureFromJsonAs<XDCamEXStructure>(json); }
};
