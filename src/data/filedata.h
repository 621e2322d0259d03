#pragma once

#include "data/assetdata.h"
#include "data/systemdata.h"
#include "util/filetype.h"

namespace Kelm {

//! One media file as the metadata service and the asset database know it.
class FileData : public SystemData, public AssetSystemData
{
public:
    enum Field { CreatedField = 0, ModifiedField = 1, OwnerField = 2, TypeField = 3, FilesizeField = 4,
                 HashField = 5, PlaceholderField = 7 };
    enum StatusFlag {
        StatusOnline = 1,
        StatusArchived = 2,
        StatusLocal = 4,
        StatusProxy = 8,
        StatusPlaceholder = 16,
        StatusEditingProxy = 1 << 20,
    };

    FileData() = default;

    int fileID() const { return m_fileID; }
    QDateTime created() const { return m_created; }
    QDateTime modified() const { return m_modified; }
    QString owner() const { return m_owner; }
    Util::FileType type() const { return m_type; }
    qint64 filesize() const { return m_filesize; }
    QByteArray hash() const { return m_hash; }
    bool isPlaceholder() const { return m_placeholder; }
    QVariantMap mxfDescriptorData() const { return m_mxfDescriptorData; }
    QVariantMap mobIDs() const { return m_mobIDs; }
    bool isValid() const { return m_fileID >= 1 && (m_placeholder || m_hash.size() > 16); }

    void setFileID(int id) { m_fileID = id; }
    void setCreated(const QDateTime &when) { setField(m_created, when, CreatedField); }
    void setModifiedTime(const QDateTime &when) { setField(m_modified, when, ModifiedField); }
    void setOwner(const QString &owner) { setField(m_owner, owner, OwnerField); }
    void setType(const Util::FileType &type) { setField(m_type, type, TypeField); }
    void setFilesize(qint64 size);
    void setHash(const QByteArray &hash) { setField(m_hash, hash, HashField); }
    void setPlaceholder(bool placeholder) { setField(m_placeholder, placeholder, PlaceholderField); }
    void setMxfDescriptorData(const QVariantMap &data) { m_mxfDescriptorData = data; }
    void setMobIDs(const QVariantMap &ids) { m_mobIDs = ids; }

    void resetIDs();
    void clearModifiedChildren() override { m_asset.clearModified(); }

    static QStringList statusNames(int flags);
    static QStringList statusDisplayNames(int flags);
    static QString statusText(int flags);

    QVariant toJSON(int flags = 0) const override;
    bool fromJSON(const QVariant &json) override;

private:
    int m_fileID = -1;
    QDateTime m_created;
    QDateTime m_modified;
    QString m_owner;
    Util::FileType m_type;
    qint64 m_filesize = 0;
    QByteArray m_hash;
    bool m_placeholder = false;
    QVariantMap m_mxfDescriptorData;
    QVariantMap m_mobIDs;
};

} // namespace Kelm
