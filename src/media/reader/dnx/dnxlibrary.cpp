/*
 * Puts a small call interface with result codes over the codec's frame decoder. The frame header
 * is parsed here, not by the codec: decodeFrame() reads it for each frame and compares it with
 * what createDecoder() stored, so a frame of another flavour is reported before the codec sees it.
 * There is no shared state; what lasts between calls is in the Decoder handle, which the caller
 * owns.
 */
#include "media/reader/dnx/dnxlibrary.h"

#include "media/reader/codec/codecframedecoder.h"
#include "media/reader/codec/planelayout.h"

#include <QtEndian>

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/pixdesc.h>
}

namespace Media {

// Defined here because the header only forward-declares CodecFrameDecoder, and the unique_ptr
// member needs the full type to be destroyed.
DnxLibrary::Decoder::Decoder() = default;
DnxLibrary::Decoder::~Decoder() = default;

namespace {

constexpr int HeaderSize = 0x2c;

// Reads five bytes; the caller has checked the length.
bool hasPrefix(const uchar *data)
{
    return data[0] == 0 && data[1] == 0 && data[2] == 0x02 && data[3] == 0x80 && data[4] >= 1 && data[4] <= 3;
}

} // namespace

int DnxLibrary::initialize()
{
    return Success;
}

void DnxLibrary::finalize()
{
}

int DnxLibrary::getInfoFromCompressedFrame(const uchar *data, int size, FrameInfo &info, qint32 &scan)
{
    if (!data || size < HeaderSize || info.size != sizeof(FrameInfo))
        return InvalidArgument;
    if (!hasPrefix(data))
        return NotDnxFrame;
    // The depth code is the top three bits: a byte of 0x58 gives 2, so 10 bits. An unknown code
    // gives 0, and it is left to the caller to refuse it.
    const int depthCode = data[0x21] >> 5;
    info.bitDepth = depthCode == 1 ? 8 : depthCode == 2 ? 10 : depthCode == 3 ? 12 : 0;
    // An interlaced frame's header gives the height of one field.
    info.height = qFromBigEndian<quint16>(data + 0x18) * ((data[5] & 0x02) ? 2 : 1);
    info.width = qFromBigEndian<quint16>(data + 0x1a);
    info.compressionId = qint32(qFromBigEndian<quint32>(data + 0x28));
    info.frameInfoValue = 1;
    scan = (data[5] & 0x02) ? 1 : 2;
    return Success;
}

int DnxLibrary::createDecoder(const CompressedParams &compressed, const UncompressedParams &uncompressed,
                              const OperationParams &operation, std::unique_ptr<Decoder> &handle,
                              CodecCallbacks &callbacks)
{
    // 38 is written out because sizeof(UncompressedParams) is 40: the fields end at 38 and the
    // compiler pads to a multiple of 4.
    if (compressed.size != sizeof(CompressedParams) || uncompressed.size != 38 || operation.size != 16)
        return InvalidArgument;
    auto decoder = std::make_unique<Decoder>();
    decoder->compressionId = compressed.compressionId;
    decoder->width = compressed.width;
    decoder->height = compressed.height;
    decoder->rgb = uncompressed.colorFormat == 64;
    decoder->frames = CodecFrameDecoder::open(CodecFrameDecoder::Dnxhd, callbacks, qBound(0, operation.threadCount, 64));
    if (!decoder->frames)
        return Unsupported;
    // The caller's handle is touched on success only.
    handle = std::move(decoder);
    return Success;
}

int DnxLibrary::decodeFrame(Decoder &decoder, const uchar *data, int size, uchar *buffer, qint64 bufferSize)
{
    FrameInfo info;
    qint32 scan = 0;
    const int read = getInfoFromCompressedFrame(data, size, info, scan);
    if (read != Success)
        return read;
    // Another compression id, or another size for a decoder made for one.
    if (info.compressionId != decoder.compressionId
        || (decoder.width > 0 && (info.width != decoder.width || info.height != decoder.height)))
        return FlavourChanged;
    // A decoder made without a size follows the size of each frame.
    const qint32 width = decoder.width > 0 ? decoder.width : info.width;
    const qint32 height = decoder.height > 0 ? decoder.height : info.height;
    const qint64 stride = qint64(width) * (decoder.rgb ? 3 : 2);
    // The record below carries a pointer and a stride but not the buffer's size, so the room must
    // be checked here. The stride is computed in 64 bits to keep the product from overflowing.
    if (!buffer || width <= 0 || height <= 0 || stride * height > bufferSize || stride > INT_MAX)
        return BufferTooSmall;
    CodecFrameRecord record;
    record.width = quint32(width);
    record.height = quint32(height);
    record.fourcc = decoder.rgb ? fourccCode("RGB3") : fourccCode("YUYV");
    record.plane[0] = buffer;
    record.stride[0] = qint32(stride);
    if (decoder.frames->decompress(data, size, record) != 1)
        return DecodeFailed;
    // Looks at the codec's own frame, not at the output format, and so has to wait for a
    // successful decompress().
    const AVPixFmtDescriptor *format = av_pix_fmt_desc_get(AVPixelFormat(decoder.frames->lastFrame()->format));
    decoder.rgbCoded = format && (format->flags & AV_PIX_FMT_FLAG_RGB);
    return Success;
}

void DnxLibrary::deleteDecoder(std::unique_ptr<Decoder> &handle)
{
    handle.reset();
}

QString DnxLibrary::errorString(int code)
{
    switch (code) {
    case Success: return QStringLiteral("no error");
    case InvalidArgument: return QStringLiteral("invalid argument");
    case NotDnxFrame: return QStringLiteral("not a DNxHD or DNxHR frame");
    case Unsupported: return QStringLiteral("unsupported compression");
    case DecodeFailed: return QStringLiteral("frame could not be decoded");
    case BufferTooSmall: return QStringLiteral("output buffer too small");
    case FlavourChanged: return QStringLiteral("frame of another compression id");
    default: return QStringLiteral("unknown error %1").arg(code);
    }
}

} // namespace Media
