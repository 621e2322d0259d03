#pragma once

#include "assets/asset.h"
#include "data/imageessencedata.h"

#include <QMutex>

namespace Kelm {

//! The live object behind one still image of the asset database. Every image is
//! registered. Its record sits behind the image's own mutex; readers get copies.
class Image : public Asset
{
    Q_OBJECT

public:
    explicit Image(const ImageEssenceData &record, bool registered = true);
    explicit Image(int imageId, bool registered = true);
    ~Image() override;

    static ImagePtr get(int imageId, int mode);
    static ImagePtr fromData(const ImageEssenceData &record);

    int id() const;
    int assetId() const;
    ImageEssenceData record() const;
    FileLocationData fileLocation() const;
    Media::FrameSize size() const;
    //! The record's thumbnail picture, fetched on first use; a picture the service
    //! does not have becomes the blank thumbnail and is not asked for again.
    QImage previewImage();
    //! Takes a new record, keeping a fetched picture whose name did not change.
    void setData(const ImageEssenceData &record);
    void discardThumbnailImage() override;

    GenerateResult generate() override;
    bool isValid() const override;
    void invalidate() override;
    QString debugString() const override;
    QString name() const override;
    AssetData *assetData() override;
    const AssetData *assetData() const override;
    int statusFlags() const override;
    bool update() override;

protected:
    QMutex *recordLock() const override { return &m_mutex; }

private:
    friend class AssetRegister;
    bool isRegistered() const { return m_registered; }
    void setRegistered(bool registered) { m_registered = registered; }

    mutable QMutex m_mutex;
    ImageEssenceData m_record;
    std::atomic<bool> m_loaded{ false };
    bool m_registered = false;
};

} // namespace Kelm
