/*
 * Joins the essence and asset bases into one image record, adding a frame size, a thumbnail name
 * and a decoded thumbnail.
 */
#pragma once

#include "data/assetdata.h"
#include "data/essencedata.h"

#include <QImage>

namespace Kelm {

//! A still image asset: one file with its own asset header, size and thumbnail.
struct ImageEssenceData : public EssenceData, public AssetSystemData
{
    // One number covers both m_thumbnail and m_thumbnailImage, so setting either marks the same
    // field.
    enum Field { ThumbnailField = 3 };

    ImageEssenceData() : EssenceData(QStringLiteral("image_id")) {}

    Media::FrameSize size() const { return m_size; }
    QString thumbnail() const { return m_thumbnail; }
    QImage thumbnailImage() const { return m_thumbnailImage; }
    // Marks nothing as modified; toJSON() writes the size every time, so none is lost.
    void setSize(const Media::FrameSize &size) { m_size = size; }
    void setThumbnail(const QString &name) { setField(m_thumbnail, name, ThumbnailField); }
    void setThumbnailImage(const QImage &image);

    void resetIDs() override;
    // The asset header tracks its own changes and must be cleared along with this record.
    void clearModifiedChildren() override { m_asset.clearModified(); }

    QVariant toJSON(int flags = 0) const override;
    bool fromJSON(const QVariant &json) override;

    Media::FrameSize m_size;
    QString m_thumbnail;
    QImage m_thumbnailImage;
};

} // namespace Kelm
