#include "util/packedimage.h"

#include "util/imageutils.h"

#include <QCache>
#include <QDebug>
#include <QMutex>
#include <QMutexLocker>

#include <atomic>

namespace Util {

namespace {

//! What the decoded pictures may take together, in kilobytes: a table's
//! visible rows and the timeline's marks at the sizes a logger's window shows.
constexpr int decodedCacheKb = 6 * 1024;

std::atomic<quint64> nextKey{ 1 };

QMutex &cacheMutex()
{
    static QMutex mutex;
    return mutex;
}

QCache<quint64, QImage> &decodedCache()
{
    static QCache<quint64, QImage> cache(decodedCacheKb);
    return cache;
}

//! Formats that PNG stores without loss and QImage reads back into the same
//! format or one converted back exactly.
bool packable(QImage::Format format)
{
    switch (format) {
    case QImage::Format_RGB32:
    case QImage::Format_ARGB32:
    case QImage::Format_RGB888:
    case QImage::Format_Grayscale8:
        return true;
    default:
        return false;
    }
}

int costKb(const QImage &image)
{
    return int(qMax<qint64>(1, image.sizeInBytes() / 1024));
}

} // namespace

PackedImage::PackedImage(const QImage &image)
{
    if (image.isNull())
        return;
    m_key = nextKey.fetch_add(1);
    if (packable(image.format())) {
        m_png = imageToPng(image);
        // The encoder's buffer grows by doubling: keep only the bytes.
        m_png.squeeze();
        if (!m_png.isEmpty()) {
            m_size = image.size();
            m_format = image.format();
            QMutexLocker lock(&cacheMutex());
            decodedCache().insert(m_key, new QImage(image), costKb(image));
            return;
        }
        qWarning() << "PackedImage::PackedImage - could not encode a picture of" << image.size() << "kept unpacked";
    }
    m_plain = image;
}

QImage PackedImage::image() const
{
    if (!m_plain.isNull() || m_png.isEmpty())
        return m_plain;
    {
        QMutexLocker lock(&cacheMutex());
        if (const QImage *known = decodedCache().object(m_key))
            return *known;
    }
    QImage decoded = QImage::fromData(m_png, "PNG");
    if (!decoded.isNull() && decoded.format() != m_format)
        decoded = decoded.convertToFormat(m_format);
    if (decoded.isNull() || decoded.size() != m_size) {
        qWarning() << "PackedImage::image - the kept bytes of a picture of" << m_size << "do not decode";
        return {};
    }
    QMutexLocker lock(&cacheMutex());
    decodedCache().insert(m_key, new QImage(decoded), costKb(decoded));
    return decoded;
}

QByteArray PackedImage::png() const
{
    if (!m_png.isEmpty())
        return m_png;
    return m_plain.isNull() ? QByteArray() : imageToPng(m_plain);
}

qint64 PackedImage::heldBytes() const
{
    return m_png.size() + (m_plain.isNull() ? 0 : m_plain.sizeInBytes());
}

bool PackedImage::operator==(const PackedImage &other) const
{
    if (m_key == other.m_key)
        return true;
    if (isNull() || other.isNull())
        return false;
    if (!m_png.isEmpty() && !other.m_png.isEmpty() && (m_size != other.m_size || m_format != other.m_format))
        return false;
    return image() == other.image();
}

void PackedImage::clearCache()
{
    QMutexLocker lock(&cacheMutex());
    decodedCache().clear();
}

} // namespace Util
