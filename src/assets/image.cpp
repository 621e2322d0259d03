/*
 * Keeps one still image record alive in memory and hands out copies of its parts under the mutex.
 * A record fetched by generate() goes through setData(), which carries over the fetched picture
 * and the unsent header edits from the old record. The picture is loaded separately, by name, when
 * previewImage() is first asked for it. Requests to the server run with the mutex released, so
 * previewImage() compares the record again before it stores the answer.
 */
#include "assets/image.h"

#include "assets/assetdatagenerator.h"
#include "assets/assetregister.h"
#include "assets/assetwriteback.h"
#include "clients/json/kelmapi.h"
#include "util/jsonclient.h"

#include <QDebug>

namespace Kelm {

Image::Image(const ImageEssenceData &record, bool registered) : m_record(record)
{
    noteId(m_record.essenceID());
    m_loaded.store(true);
    setGeneratePending(false);
    if (registered) {
        if (AssetRegister *reg = AssetRegister::instance()) {
            m_registered = true;
            reg->addImage(this);
        }
    }
}

// Holds nothing but the id, so isValid() stays false until setData() or generate() brings a
// record.
Image::Image(int imageId, bool registered)
{
    m_record.setEssenceID(imageId);
    noteId(imageId);
    if (registered) {
        if (AssetRegister *reg = AssetRegister::instance()) {
            m_registered = true;
            reg->addImage(this);
        }
    }
}

Image::~Image()
{
    disconnect();
    // From the register that holds it, which need not be the current one.
    if (AssetRegister *reg = heldBy())
        reg->removeImage(this);
}

ImagePtr Image::get(int imageId, int mode)
{
    AssetRegister *reg = AssetRegister::instance();
    if (!reg)
        return {};
    bool created = false;
    ImagePtr image = reg->findOrCreateImage(imageId, created);
    return loadOrQueue(image, created, mode);
}

ImagePtr Image::fromData(const ImageEssenceData &record)
{
    AssetRegister *reg = AssetRegister::instance();
    if (!reg)
        return {};
    bool created = false;
    return reg->findOrCreateImage(record, created);
}

int Image::id() const
{
    QMutexLocker lock(&m_mutex);
    return m_record.essenceID();
}

int Image::assetId() const
{
    QMutexLocker lock(&m_mutex);
    return m_record.asset().assetID();
}

ImageEssenceData Image::record() const
{
    QMutexLocker lock(&m_mutex);
    return m_record;
}

FileLocationData Image::fileLocation() const
{
    QMutexLocker lock(&m_mutex);
    return m_record.file();
}

Media::FrameSize Image::size() const
{
    QMutexLocker lock(&m_mutex);
    return m_record.size();
}

QImage Image::previewImage()
{
    QString name;
    {
        QMutexLocker lock(&m_mutex);
        // Nothing to fetch: either the record names no thumbnail or its picture is already held.
        if (m_record.thumbnail().isEmpty() || !m_record.thumbnailImage().isNull())
            return m_record.thumbnailImage();
        name = m_record.thumbnail();
    }
    QImage picture = KelmAPI::getThumbnail(name);
    // Only a definite 404 becomes the placeholder. After another failure the picture stays null,
    // and the next call asks again.
    if (picture.isNull() && Util::JSONClient::lastStatusCode() == 404)
        picture = placeholderThumbnail();
    QMutexLocker lock(&m_mutex);
    // setData() may have run during the fetch. If the record now names another thumbnail, this
    // picture belongs to the old name and is dropped.
    if (m_record.thumbnail() == name && m_record.thumbnailImage().isNull()) {
        m_record.setThumbnailImage(picture);
        // Without this a fetched picture would count as an edit of the record.
        m_record.unmarkModified(ImageEssenceData::ThumbnailField);
    }
    return m_record.thumbnailImage();
}

void Image::setData(const ImageEssenceData &record)
{
    setGeneratePending(false);
    {
        QMutexLocker lock(&m_mutex);
        const ImageEssenceData old = m_record;
        m_record = record;
        noteId(m_record.essenceID());
        // If both records name a.jpg, the picture already held moves over and is not fetched
        // again. If the new one names b.jpg, the old picture is let go.
        if (record.thumbnail() == old.thumbnail() && !old.thumbnailImage().isNull()) {
            m_record.setThumbnailImage(old.thumbnailImage());
            m_record.unmarkModified(ImageEssenceData::ThumbnailField);
        }
        AssetWriteBack::carryUnsent(old.asset(), m_record.asset());
    }
    // Set after the record is in place, so that a thread seeing a first load as valid also finds
    // its data.
    m_loaded.store(true);
    bumpRevision();
}

void Image::discardThumbnailImage()
{
    {
        QMutexLocker lock(&m_mutex);
        // The thumbnail's name stays, so the next previewImage() fetches the picture afresh.
        m_record.m_thumbnailImage = QImage();
        m_record.unmarkModified(ImageEssenceData::ThumbnailField);
    }
    // Called with the mutex released, because the base class can reach the same mutex through
    // recordLock().
    Asset::discardThumbnailImage();
}

Asset::GenerateResult Image::generate()
{
    const int imageId = id();
    const ImageEssenceData record = KelmAPI::getImageData(imageId);
    if (Util::JSONClient::hasError() || record.essenceID() != imageId) {
        // The record, the id and any unsent edit stay; the image reads as not loaded.
        qWarning() << "Image::generate - could not load" << debugString() << Util::JSONClient::lastError();
        setGeneratePending(false);
        m_loaded.store(false);
        bumpRevision();
    } else {
        setData(record);
    }
    // Sent for success and failure alike, since setData() emits nothing itself.
    emit valueChanged(ValidityField);
    return Done;
}

bool Image::isValid() const
{
    return m_loaded.load();
}

void Image::invalidate()
{
    if (m_loaded.exchange(false))
        emit valueChanged(ValidityField);
}

QString Image::debugString() const
{
    return QStringLiteral("IMAGE %1").arg(id());
}

QString Image::name() const
{
    QMutexLocker lock(&m_mutex);
    return m_record.file().baseName();
}

AssetData *Image::assetData()
{
    return &m_record.asset();
}

const AssetData *Image::assetData() const
{
    return &m_record.asset();
}

int Image::statusFlags() const
{
    QMutexLocker lock(&m_mutex);
    // The added bit follows the thumbnail's name, not its picture, so it is set before anything is
    // fetched. File flags of 1 with a named thumbnail give 9.
    return m_record.file().statusFlags() | (m_record.thumbnail().isEmpty() ? 0 : 8);
}

bool Image::update()
{
    return writeBackHeader(m_mutex, m_record.asset());
}

} // namespace Kelm
