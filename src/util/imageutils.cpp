#include "util/imageutils.h"

#include "util/jpegheader.h"
#include "util/pngscaledread.h"
#include "util/utilities.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDebug>
#include <QFile>
#include <QImageReader>
#include <QSemaphore>
#include <QThread>
#include <QtEndian>

namespace Util {

namespace {

constexpr int ThumbnailSide = 177;

// A decode that holds more than this takes one of few turns: thumbnails are
// fetched in parallel, one a core, and each large one would otherwise hold its
// whole declared picture at the same time.
constexpr qint64 LargeDecodeBytes = qint64(16) << 20;
constexpr int LargeDecodesAtOnce = 2;
// Row by row, the decoder holds a few rows of the declared width: a picture
// one pixel high and millions wide would hold as much as a whole decode.
constexpr int MaxBandedWidth = 1 << 16;

QSemaphore &largeDecodeTurns()
{
    static QSemaphore turns(LargeDecodesAtOnce);
    return turns;
}

class DecodeTurn
{
public:
    explicit DecodeTurn(qint64 bytes)
    {
        if (bytes <= LargeDecodeBytes)
            return;
        // The window's thread never waits for a turn: two decodes of large
        // files elsewhere may hold them for seconds. It decodes one picture
        // at a time, so it adds at most one to those the turns bound.
        const QCoreApplication *app = QCoreApplication::instance();
        if (app && QThread::currentThread() == app->thread()) {
            m_held = largeDecodeTurns().tryAcquire();
            return;
        }
        largeDecodeTurns().acquire();
        m_held = true;
    }
    ~DecodeTurn()
    {
        if (m_held)
            largeDecodeTurns().release();
    }
    DecodeTurn(const DecodeTurn &) = delete;
    DecodeTurn &operator=(const DecodeTurn &) = delete;

private:
    bool m_held = false;
};

// The pixels of the picture the JPEG reader hands for a scaled size: libjpeg
// decodes at 1/2, 1/4 or 1/8 of the declared size, the largest of these that
// is still no smaller than the size asked for.
qint64 scaledJpegPixels(const QSize &declared, const QSize &target)
{
    const int ratio = qMin(declared.width() / qMax(1, target.width()), declared.height() / qMax(1, target.height()));
    const int denominator = ratio >= 8 ? 8 : ratio >= 4 ? 4 : ratio >= 2 ? 2 : 1;
    return qint64((declared.width() + denominator - 1) / denominator)
        * ((declared.height() + denominator - 1) / denominator);
}

// A picture that decodes whole is bounded by its bytes as well as its pixels,
// as many as the pixel bound's pixels take at 8 bits a sample.
qint64 decodedByteBound(qint64 maxPixels)
{
    return maxPixels * 4;
}

int wholeBytesPerPixel(const PngHeader &png, const QImageReader &reader)
{
    if (png.isValid())
        return png.wholeBytesPerPixel();
    const QImage::Format format = reader.imageFormat();
    const int bits = format == QImage::Format_Invalid ? 0 : QImage::toPixelFormat(format).bitsPerPixel();
    return qMax(4, bits / 8);
}

// An icon file's directory declares at most 256 x 256, and that is the size
// the reader reports; a PNG inside it is decoded whole at the size its own
// header declares. The most bytes any of its PNG entries decodes to.
qint64 iconEntryBytes(QIODevice *device)
{
    constexpr int HeadBytes = 6;
    constexpr int EntryBytes = 16;
    const QByteArray head = device->peek(HeadBytes);
    if (head.size() < HeadBytes || qFromLittleEndian<quint16>(head.constData()) != 0)
        return 0;
    const int type = qFromLittleEndian<quint16>(head.constData() + 2);
    const int count = qFromLittleEndian<quint16>(head.constData() + 4);
    if ((type != 1 && type != 2) || count == 0 || device->isSequential())
        return 0;
    const QByteArray directory = device->peek(HeadBytes + qint64(count) * EntryBytes);
    const qint64 start = device->pos();
    qint64 largest = 0;
    for (int i = 0; i < count && HeadBytes + (i + 1) * EntryBytes <= directory.size(); ++i) {
        const quint32 offset = qFromLittleEndian<quint32>(directory.constData() + HeadBytes + i * EntryBytes + 12);
        if (offset >= quint64(device->size() - start) || !device->seek(start + offset))
            continue;
        const PngHeader png = peekPngHeader(device);
        if (png.isValid())
            largest = qMax(largest, qint64(png.width) * png.height * png.wholeBytesPerPixel());
    }
    device->seek(start);
    return largest;
}

bool isJpeg(const QByteArray &format)
{
    return format.compare("jpeg", Qt::CaseInsensitive) == 0 || format.compare("jpg", Qt::CaseInsensitive) == 0;
}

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
    const PngHeader png = peekPngHeader(device);
    // Peeked before the reader reads its header past these bytes.
    const JpegHeader jpeg = png.isValid() ? JpegHeader() : peekJpegHeader(device);
    const qint64 iconBytes = png.isValid() ? 0 : iconEntryBytes(device);
    QImageReader reader(device, png.isValid() ? "PNG" : format);
    const QSize declared = png.isValid() ? QSize(png.width, png.height) : reader.size();
    if (!declared.isValid() || declared.isEmpty()) {
        qWarning() << "Util::readPicture: refusing a picture that declares no size" << what << reader.errorString();
        return QImage();
    }
    const qint64 pixels = qint64(declared.width()) * declared.height();
    if (pixels > maxPixels) {
        qWarning() << "Util::readPicture: refusing a picture of" << declared.width() << "x" << declared.height()
                   << what;
        return QImage();
    }
    const bool larger = fit.isValid() && (declared.width() > fit.width() || declared.height() > fit.height());
    const QSize target = larger ? declared.scaled(fit, Qt::KeepAspectRatio).expandedTo(QSize(1, 1)) : declared;
    // What a whole decode holds, from the depth the header declares: a 16-bit
    // picture takes twice the bytes of an 8-bit one of the same size.
    const int bytesPerPixel = wholeBytesPerPixel(png, reader);
    const qint64 wholeBytes = qMax(pixels * bytesPerPixel, iconBytes);
    if (png.isValid() && !png.interlaced && png.width <= MaxBandedWidth && wholeBytes > LargeDecodeBytes) {
        const DecodeTurn turn(wholeBytes);
        QString error;
        const QImage image = readPngScaled(device, png, target, &error);
        if (image.isNull())
            qWarning() << "Util::readPicture: the picture does not decode" << what << error;
        return image;
    }
    const bool scalesAsItDecodes = larger && isJpeg(reader.format());
    const qint64 decodedBytes = scalesAsItDecodes ? scaledJpegPixels(declared, target) * bytesPerPixel : wholeBytes;
    if (decodedBytes > decodedByteBound(maxPixels)) {
        qWarning() << "Util::readPicture: refusing a picture of" << declared.width() << "x" << declared.height()
                   << "that decodes to" << decodedBytes << "bytes" << what;
        return QImage();
    }
    if (larger)
        reader.setScaledSize(target);
    // A progressive JPEG is held whole as coefficients however small it
    // decodes: a 200 KB one of 5792 x 5792 holds 100 MB for a thumbnail.
    const DecodeTurn turn(decodedBytes + jpeg.coefficientBytes(declared));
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
