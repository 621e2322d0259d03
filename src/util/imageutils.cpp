#include "util/imageutils.h"

#include "util/utilities.h"

#include <QBuffer>
#include <QDebug>
#include <QFile>
#include <QImageReader>

namespace Util {

namespace {

constexpr int ThumbnailSide = 177;

} // namespace

QSize shownPictureBox()
{
    // The largest thumbnail any view paints is 300 pixels wide.
    return QSize(512, 512);
}

QImage readPicture(QIODevice *device, const QSize &fit, const char *format, const QString &what, qint64 maxPixels)
{
    if (!device)
        return QImage();
    QImageReader reader(device, format);
    const QSize declared = reader.size();
    if (!declared.isValid() || declared.isEmpty()) {
        qWarning() << "Util::readPicture: refusing a picture that declares no size" << what << reader.errorString();
        return QImage();
    }
    if (qint64(declared.width()) * declared.height() > maxPixels) {
        qWarning() << "Util::readPicture: refusing a picture of" << declared.width() << "x" << declared.height()
                   << what;
        return QImage();
    }
    const bool larger = fit.isValid() && (declared.width() > fit.width() || declared.height() > fit.height());
    const QSize target = larger ? declared.scaled(fit, Qt::KeepAspectRatio).expandedTo(QSize(1, 1)) : declared;
    if (larger)
        reader.setScaledSize(target);
    QImage image;
    if (!reader.read(&image)) {
        qWarning() << "Util::readPicture: the picture does not decode" << what << reader.errorString();
        return QImage();
    }
    // A reader that cannot scale as it decodes hands the declared size.
    if (image.size() != target)
        image = image.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return image;
}

QImage pictureFromData(const QByteArray &bytes, const QSize &fit, const char *format)
{
    QByteArray data = bytes;
    QBuffer buffer(&data);
    if (bytes.isEmpty() || !buffer.open(QIODevice::ReadOnly))
        return QImage();
    return readPicture(&buffer, fit, format, QStringLiteral("(%1 bytes)").arg(bytes.size()));
}

QImage pictureFromFile(const QString &path, const QSize &fit, const char *format, qint64 maxPixels)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        qWarning() << "Util::readPicture: cannot open" << path << file.errorString();
        return QImage();
    }
    return readPicture(&file, fit, format, path, maxPixels);
}

QImage imageFromData(const QByteArray &bytes)
{
    const QImage image = pictureFromData(bytes, shownPictureBox(), "PNG");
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
