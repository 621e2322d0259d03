#include "util/imageutils.h"

#include "util/utilities.h"

#include <QBuffer>
#include <QDebug>

namespace Util {

namespace {

constexpr int ThumbnailSide = 177;

} // namespace

QImage imageFromData(const QByteArray &bytes)
{
    const QImage image = QImage::fromData(bytes, "PNG");
    if (image.isNull()) {
        qWarning() << "failed to convert data to image:";
        hexDump(bytes.left(16), 16, QString());
    }
    return image;
}

QByteArray imageToPng(const QImage &image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

QImage scaledImage(const QImage &image)
{
    if (image.width() < ThumbnailSide && image.height() < ThumbnailSide)
        return image;
    return image.scaled(ThumbnailSide, ThumbnailSide, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

QImage scaledImageToSection(const QImage &image, const Rational &aspectRatio)
{
    // A ratio without a width part has no box; the square one stands in.
    const qint64 height = aspectRatio.numerator() > 0
        ? qint64(ThumbnailSide) * aspectRatio.denominator() / aspectRatio.numerator()
        : ThumbnailSide;
    const int boxHeight = int(qBound<qint64>(1, height, 1 << 14));
    if (image.width() < ThumbnailSide && image.height() < boxHeight)
        return image;
    return image.scaled(ThumbnailSide, boxHeight, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

} // namespace Util
