/*
 * Turns compressed DNx frames into pictures for the reader. init() makes the library decoder and
 * the buffers it writes into, either straight from the stream's encoding or, when that is not
 * enough, from the header of the first frame through initializeWithData(), which also decodes that
 * frame. Afterwards decode() passes a packet down through decodeBuffer() and decodeFrame() into
 * the output picture, and takePicture() hands that out, converted first when it is RGB. Output
 * buffers rotate through a small list of spares, so that a picture still on show is not
 * overwritten.
 */
#include "media/reader/dnx/dnxdecoder.h"

#include "media/fielddominance.h"
#include "media/heldpictures.h"
#include "media/ownedpicture.h"
#include "media/pixeltransfer.h"
#include "media/reader/codec/codeccallbacks.h"
#include "media/reader/dnx/dnxcodec.h"
#include "media/reader/dnx/dnxlibrary.h"

#include <QDebug>

#include <atomic>
#include <vector>

namespace Media {

class DnxDecoder::Private
{
public:
    explicit Private(const void *owner)
        : callbacks(QStringLiteral("AvidDNXDecoder"), CodecCallbacks::tagFor(owner))
    {
    }

    // Handed to the library decoder by reference and declared before it, so it is destroyed after
    // the handle.
    CodecCallbacks callbacks;
    std::unique_ptr<DnxLibrary::Decoder> handle;
    // What the library writes into: RGB for compression id 1270, packed 4:2:2 for the others. Null
    // until an init() has got as far as making it.
    std::unique_ptr<OwnedPicture> outputPicture;
    // Output pictures handed out before, which a view may still hold.
    std::vector<std::unique_ptr<OwnedPicture>> spareOutputs;
    // Exists just for id 1270. Its presence also tells decodeFrame() that the output buffer is
    // never handed out and needs no swapping.
    std::unique_ptr<OwnedPicture> convertedPicture;
    // A picture waits to be taken. Set by a successful decodeBuffer(), cleared by takePicture(),
    // reset() and the start of the next decode.
    bool decoded = false;
    Encoding encoding;
    // Survives the replacement of the decoder; while it is still 0, init() passes 1 instead.
    qint32 frameInfoValue = 0;
    // Keeps its value when the handle is deleted, which is why compressionId() looks at the handle
    // first.
    qint32 compressionId = 0;
};

namespace {

constexpr int DnxHrFamily = 30;
// Released outputs kept for reuse: one more than a player holds at once.
constexpr size_t MaxSpareOutputs = size_t(Media::PicturesHeldByPlayer) + 1;

bool heldElsewhere(const OwnedPicture &picture)
{
    // A count of 1 is the picture's own reference; anything above it is a view or a player still
    // holding the pixels.
    return picture.wholeBuffer().blockRef().use_count() != 1;
}
constexpr qint32 Dnx444 = 1270;

// Gives a null pointer instead of an empty picture when there is no memory or no usable geometry,
// so callers need to test the pointer alone.
std::unique_ptr<OwnedPicture> pictureFor(const Encoding &encoding, PixelPacking packing)
{
    const QPair<bool, qint32> dominance = encoding.dominance();
    const QPair<bool, qint32> physical = encoding.physicalDominance();
    auto picture = std::make_unique<OwnedPicture>(packing, pictureDominance(dominance),
                                                  physical.first ? physical.second : 0, encoding.geometry(),
                                                  ColorTable());
    if (picture->isNull())
        picture.reset();
    return picture;
}

// Packings not named here count as 8 bits.
int bitDepthOf(PixelPacking packing)
{
    switch (int(packing)) {
    case PackingUyvy10: case PackingYuv444_10: case PackingYuv444Packed10: return 10;
    case PackingYuv422_12: case PackingYuv444_12: case PackingYuv444Packed12: return 12;
    default: return 8;
    }
}

} // namespace

DnxDecoder::DnxDecoder(const Encoding &encoding)
    : VideoDecoder(encoding)
    , d(std::make_unique<Private>(this))
{
    DnxCodec::init();
}

DnxDecoder::~DnxDecoder()
{
    // The decoder must go before the use of the library it came from is given back.
    deleteDecoder();
    DnxCodec::release();
}

int DnxDecoder::frameInfoValue() const
{
    return d->frameInfoValue;
}

int DnxDecoder::compressionId() const
{
    return d->handle ? d->compressionId : 0;
}

int DnxDecoder::initialize()
{
    const Encoding effective = effectiveEncoding();
    if (effective.family() == DnxHrFamily)
        return NeedsData;
    return init(effective);
}

// Replaces whatever decoder there was. The old one is deleted before the first check, so after a
// failure there is no handle and decodeFrame() answers InvalidArgument.
int DnxDecoder::init(const Encoding &encoding)
{
    d->encoding = encoding;
    deleteDecoder();
    const int type = DnxCodec::typeFromEncoding(encoding);
    if (type == 0) {
        qWarning() << "AvidDNXDecoder: unhandled encoding:" << encoding.internalName();
        return Failed;
    }
    // The frame size is passed to the library for these types, so it has to be known by now.
    if (DnxCodec::isDnxHr(type) && !encoding.isComplete())
        return NeedsData;
    const qint32 id = DnxCodec::profileFromType(type);
    DnxLibrary::CompressedParams compressed;
    compressed.compressionId = id;
    // For the other ids width and height stay 0, and the library then takes the size from each
    // frame's header.
    if (id >= 1270 && id <= 1274) {
        compressed.width = encoding.frameSize().width();
        compressed.height = encoding.frameSize().height();
    }
    compressed.frameInfoValue = d->frameInfoValue != 0 ? d->frameInfoValue : 1;
    compressed.bitDepth = bitDepthOf(encoding.pixelPacking());
    DnxLibrary::UncompressedParams uncompressed;
    // Must agree with the packing of the output picture made below: 64 makes the library write 3
    // bytes a pixel, 1 makes it write 2.
    uncompressed.colorFormat = id == Dnx444 ? 64 : 1;
    const QPair<bool, qint32> dominance = encoding.dominance();
    uncompressed.frameLayout = dominance.first && dominance.second == 1 ? 64 : 1;
    uncompressed.rasterGeometry = (id == 1244 || id == 1258 || id == 1259 || id == 1260) ? 4 : 1;
    DnxLibrary::OperationParams operation;
    operation.threadCount = DnxCodec::threadCount();
    const int r = DnxLibrary::createDecoder(compressed, uncompressed, operation, d->handle, d->callbacks);
    if (r != 0) {
        qWarning().noquote() << "AvidDNXDecoder::init: failed to create Avid decoder" << DnxCodec::errorString(r);
        return Failed;
    }
    d->compressionId = id;
    d->outputPicture = pictureFor(encoding, id == Dnx444 ? PackingRgb : PackingYuv422);
    // Spares have the layout of the previous encoding; kept, they could come back as an output of
    // the wrong size.
    d->spareOutputs.clear();
    d->convertedPicture = id == Dnx444 ? pictureFor(encoding, PackingYuv422) : nullptr;
    // A handle without its pictures must not remain.
    if (!d->outputPicture || (id == Dnx444 && !d->convertedPicture)) {
        qWarning() << "AvidDNXDecoder::init: no picture for" << encoding.geometry();
        deleteDecoder();
        return Failed;
    }
    return Ready;
}

// Reads just the header and decodes nothing, but it does store frameInfoValue for the next init().
// Any failure gives a null encoding.
Encoding DnxDecoder::encodingFromData(const Mem::Section &packet)
{
    DnxLibrary::FrameInfo info;
    qint32 scan = 0;
    // The library takes the size as an int, so larger packets are clamped instead of turning
    // negative.
    const int r = DnxLibrary::getInfoFromCompressedFrame(packet.constData(),
                                                          int(qMin<quint32>(packet.size(), quint32(INT_MAX))), info,
                                                          scan);
    if (r != 0) {
        qWarning().noquote() << "AvidDNXDecoder: encodingFromData error" << DnxCodec::errorString(r);
        return Encoding();
    }
    // A depth code the library does not know arrives here as 0.
    if (info.bitDepth != 8 && info.bitDepth != 10 && info.bitDepth != 12) {
        qWarning() << "AvidDNXDecoder: encodingFromData unexpected bit depth" << info.bitDepth;
        return Encoding();
    }
    d->frameInfoValue = info.frameInfoValue;
    Encoding encoding = DnxCodec::encodingForCompressionId(info.compressionId, info.bitDepth);
    // These ids come in any size, so scan and geometry are taken from the frame: scan 2
    // (progressive) gives dominance 1, scan 1 gives 3. Other ids keep what the table returned.
    if (!encoding.isNull() && info.compressionId >= 1270 && info.compressionId <= 1274) {
        encoding.setDominance(scan == 2 ? 1 : 3, false);
        if (info.width > 0 && info.height > 0)
            encoding.setGeometry(FrameGeometry::fromSize(info.width, info.height), true);
    }
    return encoding;
}

int DnxDecoder::initializeWithData(const Mem::Section &packet, int &used)
{
    const Encoding encoding = encodingFromData(packet);
    if (encoding.isNull())
        return Failed;
    const int r = init(encoding);
    if (r != Ready)
        return r;
    // Published only after init() succeeded, so a failed attempt leaves the stream's encoding as
    // it was.
    setEncoding(encoding);
    const int n = decodeBuffer(packet);
    used = n;
    // decodeBuffer() returns the whole packet size or 0, and a header alone takes 44 bytes, so
    // more than 44 means a decoded frame.
    return n > 44 ? Ready : Failed;
}

// Needs an output picture to exist. With A on show and the spares B (held) and C (free), C becomes
// the output and the spares are then B and A.
bool DnxDecoder::freeOutputPicture()
{
    if (!heldElsewhere(*d->outputPicture))
        return true;
    // The picture handed out last is still held (by the view that shows it):
    // the next one goes into a buffer nobody holds, so that it reaches the
    // view without a copy.
    std::unique_ptr<OwnedPicture> next;
    for (auto it = d->spareOutputs.begin(); it != d->spareOutputs.end(); ++it) {
        if (!heldElsewhere(**it)) {
            next = std::move(*it);
            d->spareOutputs.erase(it);
            break;
        }
    }
    if (!next) {
        // The same layout as the current output, so the library decoder can go on unchanged.
        const Picture &layout = d->outputPicture->picture();
        next = std::make_unique<OwnedPicture>(layout.packing(), layout.dominance(), layout.physicalDominance(),
                                              layout.geometry(), ColorTable());
        if (next->isNull())
            return false;
    }
    // Pairs with the release of the last holder's reference.
    std::atomic_thread_fence(std::memory_order_acquire);
    // Past the limit the oldest goes; whoever holds it keeps it alive.
    d->spareOutputs.push_back(std::move(d->outputPicture));
    if (d->spareOutputs.size() > MaxSpareOutputs)
        d->spareOutputs.erase(d->spareOutputs.begin());
    d->outputPicture = std::move(next);
    return true;
}

int DnxDecoder::decodeFrame(const Mem::Section &packet)
{
    if (!d->handle || !d->outputPicture)
        return DnxLibrary::InvalidArgument;
    // The 4:4:4 path hands out its converted picture, never the output.
    if (!d->convertedPicture && !freeOutputPicture())
        return DnxLibrary::BufferTooSmall;
    // Fetched after freeOutputPicture(), which may just have put another buffer in place.
    const Mem::Section memory = d->outputPicture->picture().plane(0).data();
    return DnxLibrary::decodeFrame(*d->handle, packet.constData(), int(qMin<quint32>(packet.size(), quint32(INT_MAX))),
                                   memory.data(), memory.size());
}

// Decodes a packet and, if the library reports another flavour, makes a new decoder and tries once
// more. With a decoder for 1271 and a frame of 1272 in the same size, the first try gives
// FlavourChanged, init() runs, and the second try decodes.
int DnxDecoder::decodeBuffer(const Mem::Section &packet)
{
    // Cleared first, so a failed frame does not offer the previous picture again.
    d->decoded = false;
    int r = decodeFrame(packet);
    if (r == 0) {
        d->decoded = true;
        return int(packet.size());
    }
    qWarning().noquote() << "AvidDNXDecoder::decodeSomeData: decode error" << r;
    if (r != DnxLibrary::FlavourChanged)
        return 0;
    const Encoding e = encodingFromData(packet);
    if (e.isNull()) {
        qWarning() << "AvidDNXDecoder::decodeSomeData: Unable to determine DNX codec flavour";
        return 0;
    }
    // Just the flavour may change in mid-stream; a new size ends in failure and keeps the present
    // decoder.
    if (e.geometry() != d->encoding.geometry()) {
        qWarning() << "AvidDNXDecoder::decodeSomeData: Frame geometry changed. Can't replace previous decoder";
        return 0;
    }
    deleteDecoder();
    if (init(e) != Ready)
        return 0;
    qDebug() << "AvidDNXDecoder::decodeSomeData: Decoding with new decoder for encoding:" << e;
    r = decodeFrame(packet);
    if (r != 0)
        return 0;
    d->decoded = true;
    // A packet holds one frame, so it is used up whole.
    return int(packet.size());
}

int DnxDecoder::decode(const Mem::Section &packet, int &used, int &)
{
    const int n = decodeBuffer(packet);
    used = n;
    if (n != 0)
        return 2;
    qWarning() << "AvidDNXDecoder::decodeSomeData Unable to decode buffer";
    return DecodeError;
}

bool DnxDecoder::hasPicture() const
{
    return d->decoded;
}

// Gives each decoded frame once. Which path it takes follows the encoding of the last init(), so
// it stays right after a change of flavour.
Picture DnxDecoder::takePicture()
{
    d->decoded = false;
    const int packing = d->encoding.pixelPacking();
    if (packing == PackingYuv444Packed10 || packing == PackingYuv444Packed12) {
        if (!d->outputPicture || !d->convertedPicture)
            return Picture();
        const FrameSize size = d->encoding.frameSize();
        const Picture &rgb = d->outputPicture->picture();
        Picture &yuv = d->convertedPicture->picture();
        // The smaller of both sizes, so the conversion stays inside either picture.
        const int width = qMin(size.width(), rgb.frameSize().width());
        const int height = qMin(size.height(), rgb.frameSize().height());
        // RGB takes 3 bytes a pixel and 4:2:2 takes 2: for 1920x1080 that is 6220800 and 4147200
        // bytes.
        if (rgb.plane(0).data().size() < quint32(width) * height * 3
            || yuv.plane(0).data().size() < quint32(width) * height * 2)
            return Picture();
        // RGB-coded pictures take VC-3's BT.709 (as ffmpeg tags them at every
        // size); Y'CbCr-coded ones come back through RGB with the matrix
        // that took them there, and keep the one of their size.
        const YcbcrMatrix matrix = d->handle && d->handle->rgbCoded ? YcbcrMatrix::Bt709 : YcbcrMatrix::Bt601;
        rgbToYuv422(width, height, rgb.plane(0).data().constData(), yuv.plane(0).data().data(), matrix);
        const FrameSize active = yuv.activeSize();
        yuv.setYcbcrMatrix(d->handle && d->handle->rgbCoded ? matrix
                                                             : ycbcrMatrixForSize(active.width(), active.height()));
        // This buffer is written again by the next takePicture(), so it does not get the mark set
        // below.
        return yuv;
    }
    if (!d->outputPicture)
        return Picture();
    // freeOutputPicture() writes a buffer again only once nobody holds it.
    Picture picture = d->outputPicture->picture();
    // Tells the holder that it may keep the pixels without copying them.
    picture.setKeepsBufferWhileHeld(true);
    return picture;
}

void DnxDecoder::reset()
{
    // Frames are decoded one by one, so dropping the waiting picture is enough and the library
    // decoder stays.
    d->decoded = false;
}

// Leaves the pictures and the stored ids alone, and may be called without a decoder.
void DnxDecoder::deleteDecoder()
{
    if (d->handle)
        DnxLibrary::deleteDecoder(d->handle);
}

} // namespace Media
