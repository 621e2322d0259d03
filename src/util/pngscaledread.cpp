#include "util/pngscaledread.h"

#include <QIODevice>
#include <QtEndian>

#include <png.h>

#include <csetjmp>
#include <vector>

namespace Util {

namespace {

constexpr int SignatureBytes = 8;
// Signature, then the IHDR chunk's length, type and 13 bytes of data.
constexpr int HeaderBytes = SignatureBytes + 8 + 13;

bool depthFits(int colourType, int depth)
{
    switch (colourType) {
    case 0: return depth == 1 || depth == 2 || depth == 4 || depth == 8 || depth == 16;
    case 3: return depth == 1 || depth == 2 || depth == 4 || depth == 8;
    case 2:
    case 4:
    case 6: return depth == 8 || depth == 16;
    default: return false;
    }
}

// Everything the decode keeps lives here, outside the frame libpng's error
// jump returns to, so that the jump skips no destructor.
struct Decode
{
    QIODevice *device = nullptr;
    QString error;
    std::vector<png_byte> row;
    std::vector<int> column;      // the target column of each declared column
    std::vector<quint64> columnPixels; // declared columns averaged into each target column
    std::vector<quint64> sums;    // per target column: alpha, then red, green, blue weighted by alpha
    QImage image;
    bool alpha = false;
    int targetRow = 0;
    quint64 rowsInBand = 0;

    void flush()
    {
        if (rowsInBand == 0)
            return;
        QRgb *out = reinterpret_cast<QRgb *>(image.scanLine(targetRow));
        const int width = image.width();
        for (int x = 0; x < width; ++x) {
            const quint64 *s = &sums[size_t(x) * 4];
            const quint64 pixels = columnPixels[size_t(x)] * rowsInBand;
            if (pixels == 0)
                continue;
            if (!alpha) {
                out[x] = qRgb(int(s[1] / pixels), int(s[2] / pixels), int(s[3] / pixels));
            } else if (s[0] == 0) {
                out[x] = qRgba(0, 0, 0, 0);
            } else {
                out[x] = qRgba(int(s[1] / s[0]), int(s[2] / s[0]), int(s[3] / s[0]), int(s[0] / pixels));
            }
        }
        std::fill(sums.begin(), sums.end(), 0);
        rowsInBand = 0;
    }

    void add(int declaredRow, int declaredHeight)
    {
        const int target = int(qint64(declaredRow) * image.height() / declaredHeight);
        if (target != targetRow) {
            flush();
            targetRow = target;
        }
        const png_byte *p = row.data();
        const size_t width = column.size();
        for (size_t x = 0; x < width; ++x, p += 4) {
            quint64 *s = &sums[size_t(column[x]) * 4];
            const quint64 a = alpha ? p[3] : 1;
            s[0] += a;
            s[1] += p[0] * a;
            s[2] += p[1] * a;
            s[3] += p[2] * a;
        }
        ++rowsInBand;
    }
};

void readBytes(png_structp png, png_bytep data, size_t length)
{
    auto *decode = static_cast<Decode *>(png_get_io_ptr(png));
    if (decode->device->read(reinterpret_cast<char *>(data), qint64(length)) != qint64(length))
        png_error(png, "the data ends early");
}

void onError(png_structp png, png_const_charp message)
{
    static_cast<Decode *>(png_get_error_ptr(png))->error = QString::fromLatin1(message);
    png_longjmp(png, 1);
}

void onWarning(png_structp, png_const_charp) {}

// Only plain data and libpng's own frames lie between the jump and its target.
bool decodeRows(png_structp png, png_infop info, const PngHeader &header, Decode *decode)
{
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_set_user_limits(png, 0x7fffffff, 0x7fffffff);
    png_read_info(png, info);
    if (int(png_get_image_width(png, info)) != header.width || int(png_get_image_height(png, info)) != header.height
        || png_get_interlace_type(png, info) != PNG_INTERLACE_NONE) {
        decode->error = QStringLiteral("the header changed while it was read");
        return false;
    }
    const int colourType = png_get_color_type(png, info);
    decode->alpha = (colourType & PNG_COLOR_MASK_ALPHA) || png_get_valid(png, info, PNG_INFO_tRNS);
    png_set_expand(png);
    png_set_scale_16(png);
    if (!(colourType & PNG_COLOR_MASK_COLOR))
        png_set_gray_to_rgb(png);
    // Transparency of its own (tRNS) comes out as a fourth sample too.
    if (!decode->alpha)
        png_set_filler(png, 0xff, PNG_FILLER_AFTER);
    png_read_update_info(png, info);
    if (png_get_rowbytes(png, info) != size_t(header.width) * 4) {
        decode->error = QStringLiteral("the rows do not come out as 4 bytes a pixel");
        return false;
    }
    for (int y = 0; y < header.height; ++y) {
        png_read_row(png, decode->row.data(), nullptr);
        decode->add(y, header.height);
    }
    decode->flush();
    return true;
}

} // namespace

PngHeader peekPngHeader(QIODevice *device)
{
    const QByteArray bytes = device ? device->peek(HeaderBytes) : QByteArray();
    if (bytes.size() < HeaderBytes || !bytes.startsWith("\x89PNG\r\n\x1a\n")
        || qFromBigEndian<quint32>(bytes.constData() + SignatureBytes) != 13
        || bytes.mid(SignatureBytes + 4, 4) != "IHDR") {
        return PngHeader();
    }
    const char *data = bytes.constData() + SignatureBytes + 8;
    const quint32 width = qFromBigEndian<quint32>(data);
    const quint32 height = qFromBigEndian<quint32>(data + 4);
    const int depth = uchar(data[8]);
    const int colourType = uchar(data[9]);
    const int interlace = uchar(data[12]);
    // The format's own bound on a side is 2^31 - 1.
    if (width == 0 || height == 0 || width > 0x7fffffffu || height > 0x7fffffffu || !depthFits(colourType, depth)
        || interlace > 1) {
        return PngHeader();
    }
    PngHeader header;
    header.width = int(width);
    header.height = int(height);
    header.bitDepth = depth;
    header.colourType = colourType;
    header.interlaced = interlace == 1;
    return header;
}

QImage readPngScaled(QIODevice *device, const PngHeader &header, const QSize &size, QString *error)
{
    const auto fail = [error](const QString &why) {
        if (error)
            *error = why;
        return QImage();
    };
    if (!device || !header.isValid() || header.interlaced || size.isEmpty() || size.width() > header.width
        || size.height() > header.height) {
        return fail(QStringLiteral("no non-interlaced picture to fit"));
    }
    Decode decode;
    decode.device = device;
    decode.image = QImage(size, QImage::Format_ARGB32);
    if (decode.image.isNull())
        return fail(QStringLiteral("no memory for a picture of %1 x %2").arg(size.width()).arg(size.height()));
    decode.row.resize(size_t(header.width) * 4);
    decode.column.resize(size_t(header.width));
    decode.columnPixels.assign(size_t(size.width()), 0);
    decode.sums.assign(size_t(size.width()) * 4, 0);
    for (int x = 0; x < header.width; ++x) {
        decode.column[size_t(x)] = int(qint64(x) * size.width() / header.width);
        ++decode.columnPixels[size_t(decode.column[size_t(x)])];
    }
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &decode, onError, onWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return fail(QStringLiteral("the decoder does not start"));
    }
    png_set_read_fn(png, &decode, readBytes);
    const bool decoded = decodeRows(png, info, header, &decode);
    png_destroy_read_struct(&png, &info, nullptr);
    if (!decoded)
        return fail(decode.error);
    // Every pixel of an opaque picture was written opaque: no copy is needed.
    if (!decode.alpha)
        decode.image.reinterpretAsFormat(QImage::Format_RGB32);
    return decode.image;
}

} // namespace Util
