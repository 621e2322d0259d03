/*
 * Keeps the record of a shared file, with its name, type, size and thumbnail, and tracks changes
 * by field number. The ID and the thumbnail picture are set without a change mark.
 */
#pragma once

#include "data/systemdata.h"

#include <QImage>

namespace Kelm {

//! One shared file of a project.
class SharedResourceData : public SystemData
{
public:
    // Numbers identify fields in the change tracking and must be unique within this class; 5 is
    // not in use here.
    enum Field { UuidField = 1, FileNameField = 2, TypeField = 3, FileSizeField = 4, NameField = 6,
                 ThumbnailField = 7 };

    SharedResourceData() = default;

    int id() const { return m_id; }
    QUuid uuid() const { return m_uuid; }
    QString fileName() const { return m_fileName; }
    QString type() const { return m_type; }
    qint64 fileSize() const { return m_fileSize; }
    QString name() const { return m_name; }
    QString thumbnail() const { return m_thumbnail; }
    QImage thumbnailImage() const { return m_thumbnailImage; }

    void setID(int id) { m_id = id; }
    void setUuid(const QUuid &uuid) { setField(m_uuid, uuid, UuidField); }
    void setFileName(const QString &name) { setField(m_fileName, name, FileNameField); }
    void setType(const QString &type) { setField(m_type, type, TypeField); }
    void setFileSize(qint64 size) { setField(m_fileSize, size, FileSizeField); }
    void setName(const QString &name) { setField(m_name, name, NameField); }
    void setThumbnail(const QString &thumbnail) { setField(m_thumbnail, thumbnail, ThumbnailField); }
    // Stores the picture for use in memory. It is not part of the JSON, which carries only the
    // thumbnail name set by setThumbnail.
    void setThumbnailImage(const QImage &image) { m_thumbnailImage = image; }

    QVariant toJSON(int flags = 0) const override;
    bool fromJSON(const QVariant &json) override;

private:
    // -1 means no ID, and toJSON then leaves the key out.
    int m_id = -1;
    QUuid m_uuid;
    QString m_fileName;
    QString m_type;
    // 64 bits wide, so sizes beyond 2 GB fit.
    qint64 m_fileSize = 0;
    QString m_name;
    QString m_thumbnail;
    QImage m_thumbnailImage;
};

} // namespace Kelm
