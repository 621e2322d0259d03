#pragma once

#include "data/sitedata.h"
#include "data/systemdata.h"

#include <QImage>
#include <QList>

namespace Kelm {

//! The header that every asset of the metadata service shares.
class AssetData : public CustomSystemData
{
public:
    // Fixed underlying type: a type number this client does not know yet is kept
    // and written back as it came.
    enum AssetType : int {
        Unknown = 0,
        File = 1,
        Image = 2,
        Clip = 3,
        LogEntry = 4,
        Marker = 5,
        Sequence = 10,
        Project = 11,
        MediaSpace = 12,
        User = 13,
    };
    enum Field { AssetTypeField = 1, CommentField = 3, ThumbnailField = 4, UuidField = 5,
                 LastModifiedField = 6, RevisionField = 7, NleIDField = 8, AssetVersionField = 9,
                 VersionCreationTimeField = 10, VersionCollectionUuidField = 11, VendorDataField = 12 };

    AssetData() = default;

    int assetID() const { return m_assetID; }
    AssetType assetType() const { return m_assetType; }
    int assetTypeID() const { return m_assetTypeID; }
    QString comment() const { return m_comment; }
    QString thumbnail() const { return m_thumbnail; }
    QImage thumbnailImage() const { return m_thumbnailImage; }
    QUuid uuid() const { return m_uuid; }
    QDateTime lastModified() const { return m_lastModified; }
    int revision() const { return m_revision; }
    SiteData originSite() const { return m_originSite; }
    SiteData &originSiteRef() { return m_originSite; }
    bool associatedAssetsGiven() const { return m_associatedGiven; }
    QList<int> associatedAssets() const { return m_associatedAssets; }
    int assetVersion() const { return m_assetVersion; }
    QDateTime versionCreationTime() const { return m_versionCreationTime; }
    QUuid versionCollectionUuid() const { return m_versionCollectionUuid; }
    QString nleID() const { return m_nleID; }
    QList<VendorData> vendorData() const { return m_vendorData; }
    bool isValid() const { return m_assetID > 0; }

    void setAssetID(int id) { m_assetID = id; }
    void setAssetType(AssetType type);
    void setFileID(int id) { setTypeAndID(File, id); }
    void setImageID(int id) { setTypeAndID(Image, id); }
    void setClipID(int id) { setTypeAndID(Clip, id); }
    void setSequenceID(int id) { setTypeAndID(Sequence, id); }
    void setComment(const QString &comment) { setField(m_comment, comment, CommentField); }
    void setThumbnail(const QString &thumbnail) { setField(m_thumbnail, thumbnail, ThumbnailField); }
    void setThumbnailImage(const QImage &image);
    void setUuid(const QUuid &uuid);
    void setLastModified(const QDateTime &when) { setField(m_lastModified, when, LastModifiedField); }
    void setRevision(int revision) { setField(m_revision, revision, RevisionField); }
    void setOriginSite(const SiteData &site);
    void setAssociatedAssets(const QList<int> &ids);
    void setNleID(const QString &id) { setField(m_nleID, id, NleIDField); }
    void setAssetVersion(int version) { setField(m_assetVersion, version, AssetVersionField); }
    void setVersionCreationTime(const QDateTime &when);
    void setVersionCollectionUuid(const QUuid &uuid) { setField(m_versionCollectionUuid, uuid, VersionCollectionUuidField); }
    void setVendorData(const QList<VendorData> &values);

    void resetIDs();

    static AssetType typeFromString(const QString &text);
    static QString typeToString(int type);
    static QString statusText(int statusFlags);

    QVariant toJSON(int flags = 0) const override;
    bool fromJSON(const QVariant &json) override;

private:
    void setTypeAndID(AssetType type, int id)
    {
        m_assetType = type;
        m_assetTypeID = id;
    }

    int m_assetID = -1;
    AssetType m_assetType = Unknown;
    int m_assetTypeID = -1;
    QString m_comment;
    QString m_thumbnail;
    QImage m_thumbnailImage;
    QUuid m_uuid;
    QDateTime m_lastModified;
    int m_revision = -1;
    SiteData m_originSite;
    bool m_associatedGiven = false;
    QList<int> m_associatedAssets;
    int m_assetVersion = -1;
    QDateTime m_versionCreationTime;
    QUuid m_versionCollectionUuid;
    QString m_nleID;
    QList<VendorData> m_vendorData;
};

//! Second base of the records that embed an asset header under "asset".
class AssetSystemData
{
public:
    AssetSystemData() = default;
    AssetSystemData(const AssetSystemData &) = default;
    AssetSystemData &operator=(const AssetSystemData &) = default;
    virtual ~AssetSystemData();

    AssetData &asset() { return m_asset; }
    const AssetData &asset() const { return m_asset; }
    void setAsset(const AssetData &asset) { m_asset = asset; }

    bool assetFromJSON(const QVariant &json);
    QVariant assetToJSON(int flags) const;
    void addAssetToJSON(QVariantMap &json, int flags) const;

protected:
    AssetData m_asset;
};

} // namespace Kelm
