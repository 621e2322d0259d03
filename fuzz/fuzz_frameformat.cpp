// The stream readers of frame formats and audio descriptions, which peers
// send: any bytes must read without a crash, what reads back must survive its
// own written form, and a picture made from a read format (any packing, any
// size, any active area, padded lines at any offset) must be refused or
// converted without touching memory it does not own. Sizes no picture takes
// must be refused before any memory is asked for.
//
// Input: a frame format in its stream form, then parameter bytes: line
// padding, the offset of the pixels in their block, the destination of the
// scaled conversion and the divisor of its size.
#include "media/audioinfo.h"
#include "media/frameformat.h"
#include "media/ownedpicture.h"
#include "media/packing.h"
#include "media/pictureconversion.h"
#include "util/memallocator.h"

#include <QBuffer>
#include <QDataStream>

#include <atomic>
#include <climits>
#include <cstdint>
#include <cstdlib>

using namespace Media;

namespace {

void quiet(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    if (type == QtFatalMsg) {
        fprintf(stderr, "fatal: %s\n", qPrintable(message));
        std::abort();
    }
}

//! Counts what is asked for and has no more than 4 MB to give at once, so a
//! plausible but huge picture takes the out-of-memory path instead of the
//! fuzzer's memory.
class CountingAllocator : public Mem::Allocator
{
public:
    static constexpr quint32 Limit = 4 * 1024 * 1024;
    CountingAllocator() : Mem::Allocator(QStringLiteral("fuzz")) {}
    Mem::Allocation allocate(quint32 size) override
    {
        ++calls;
        Mem::Allocation a;
        if (size > Limit)
            return a;
        // The tail of zeros the basic allocator gives every block.
        a.data = std::calloc(1, size_t(size) + 64);
        a.size = a.data ? size : 0;
        return a;
    }
    void release(const Mem::Allocation &a) override { std::free(a.data); }
    std::atomic<int> calls{0};
};

CountingAllocator &allocator()
{
    static CountingAllocator instance;
    return instance;
}

//! Parameter byte i after the frame format, 0 when the input is shorter.
struct Parameters
{
    QByteArray bytes;
    int at(int i) const { return i < bytes.size() ? uint8_t(bytes.at(i)) : 0; }
};

FrameGeometry geometryOf(const FrameFormat &format)
{
    const QRect r = format.displayRect();
    if (!r.isValid())
        return FrameGeometry(format.frameSize());
    // QRect's width and height overflow for corners 2^31 apart: the bounds
    // are taken as they are.
    auto end = [](int last) { return int(qMin<qint64>(qint64(last) + 1, INT_MAX)); };
    return FrameGeometry(format.frameSize(), r.left(), end(r.right()), r.top(), end(r.bottom()));
}

bool takenSize(const FrameSize &size)
{
    return size.width() > 0 && size.height() > 0 && size.width() <= Picture::MaxDimension
           && size.height() <= Picture::MaxDimension;
}

//! Pictures of sizes no picture takes are refused, the owned one before it
//! asks for memory.
void checkRefusedSizes(const FrameFormat &format, const FrameGeometry &geometry)
{
    if (takenSize(format.frameSize())) {
        // Taken, but perhaps more than there is memory for: refused or made.
        if (qint64(format.frameSize().width()) * format.frameSize().height() > 128 * 128)
            OwnedPicture(format.packing(), 1, 0, geometry, ColorTable());
        return;
    }
    const Mem::BlockPtr block = Mem::Section::allocate(4096);
    const Mem::Section m = Mem::Section::whole(block);
    const PixelPacking p = format.packing();
    if (!Picture(p, 1, 0, geometry, m, 64, ColorTable()).isNull()
        || !Picture(p, 1, 0, geometry, m, 64, m, 64, m, 64).isNull()
        || !Picture(format, geometry, m, 64, ColorTable()).isNull())
        std::abort();
    const int before = allocator().calls;
    if (!OwnedPicture(p, 1, 0, geometry, ColorTable()).isNull() || allocator().calls != before)
        std::abort();
}

//! A picture of the format over one block, its lines padded by pad bytes and
//! its first plane offset bytes into the block, filled with the input.
struct PaddedPicture
{
    Mem::BlockPtr block;
    Picture picture;

    PaddedPicture(const FrameFormat &format, const FrameGeometry &geometry, int pad, int offset, const QByteArray &fill)
    {
        const PixelPacking p = format.packing();
        if (p == PackingInvalid || !PackingImpl::hasLayout(p))
            return;
        const Packing layout = PackingImpl::forPacking(p);
        const FrameSize size = format.frameSize();
        const int planes = layout.planeCount() == 3 ? 3 : 1;
        quint32 strides[3] = {}, lengths[3] = {}, starts[3] = {};
        quint32 total = quint32(offset);
        for (int k = 0; k < planes; ++k) {
            const quint32 line = planes == 1 ? layout.fullBytesPerLine(size, 0) : layout.bytesPerLine(size.width(), k);
            const quint32 lines = planes == 1 || line == 0 ? quint32(size.height())
                                                           : layout.bytesForPlane(size, k) / line;
            strides[k] = line + quint32(pad);
            lengths[k] = strides[k] * lines;
            starts[k] = total;
            total += lengths[k];
        }
        block = Mem::Section::allocate(total);
        const Mem::Section m = Mem::Section::whole(block);
        if (uchar *d = m.data())
            for (quint32 i = 0; i < m.size(); ++i)
                d[i] = uchar(fill.at(int(i % quint32(fill.size()))));
        auto plane = [&](int k) { return m.mid(starts[k], lengths[k]); };
        picture = planes == 1 ? Picture(format, geometry, plane(0), int(strides[0]), ColorTable())
                              : Picture(p, int(format.dominance()), 0, geometry, plane(0), int(strides[0]), plane(1),
                                        int(strides[1]), plane(2), int(strides[2]));
    }
};

//! The packings the players convert into.
const PixelPacking destinations[] = {PackingYuv420p, PackingYuv422p, PackingYuv444p, PackingUyvy422, PackingYuv422,
                                     PackingRgb,     PackingBgra,    PackingArgb,    PackingYuv444p10, PackingUyvy10,
                                     PackingRgb16p};

void checkConversions(const FrameFormat &format, const FrameGeometry &geometry, const Parameters &params,
                      const QByteArray &bytes)
{
    const FrameSize size = format.frameSize();
    if (!takenSize(size) || qint64(size.width()) * size.height() > 128 * 128)
        return;
    // The owned picture of the format, filled with the input, into 4:4:4 and
    // a smaller 4:2:0 picture.
    OwnedPicture owned(format.packing(), format.dominance(), format.physicalDominance(), FrameGeometry(size),
                       ColorTable());
    OwnedPicture yuv(PackingYuv444p, 1, 0, FrameGeometry(size), ColorTable());
    if (!owned.isNull()) {
        Mem::Section whole = owned.wholeBuffer();
        for (quint32 i = 0; i < whole.size(); ++i)
            whole.data()[i] = uchar(bytes.at(int(i % quint32(bytes.size()))));
        if (!yuv.isNull())
            Picture::convertTo(yuv.picture(), owned.picture());
        OwnedPicture half(PackingYuv420p, 1, 0,
                          FrameGeometry(FrameSize(qMax(2, size.width() / 2), qMax(2, size.height() / 2))), ColorTable());
        if (!yuv.isNull() && !half.isNull())
            scaleAndConvert(half.picture(), yuv.picture());
        // A picture over a buffer that is too small for the format.
        const Picture over(format, FrameGeometry(size), owned.wholeBuffer().left(whole.size() / 2),
                           owned.picture().plane(0).stride(), ColorTable());
        if (!over.isNull() && !yuv.isNull())
            Picture::convertTo(yuv.picture(), over);
    }

    // The same packing with padded lines at an offset and the format's own
    // active area, as source and as destination.
    const PaddedPicture padded(format, geometry, params.at(0), params.at(1), bytes);
    if (padded.picture.isNull())
        return;
    padded.picture.toQImage();
    if (!yuv.isNull()) {
        Picture::convertTo(yuv.picture(), padded.picture);
        Picture destination = padded.picture;
        scaleAndConvert(destination, yuv.picture());
    }
    const PixelPacking to = destinations[params.at(2) % (sizeof destinations / sizeof destinations[0])];
    const int divisor = 1 + params.at(3) % 4;
    OwnedPicture scaled(to, 1, 0, FrameGeometry(FrameSize(qMax(2, size.width() / divisor / 2 * 2),
                                                          qMax(2, size.height() / divisor / 2 * 2))),
                        ColorTable());
    if (!scaled.isNull())
        scaleAndConvert(scaled.picture(), padded.picture);
}

void checkFrameFormat(const QByteArray &bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QDataStream in(&buffer);
    FrameFormat format;
    in >> format;
    if (in.status() != QDataStream::Ok)
        return;
    QByteArray written;
    {
        QDataStream out(&written, QIODevice::WriteOnly);
        out << format;
    }
    QDataStream again(written);
    FrameFormat back;
    again >> back;
    if (back.frameSize() != format.frameSize() || back.packing() != format.packing()
        || back.dominance() != format.dominance() || !(back.rate() == format.rate()))
        std::abort();

    const Parameters params{bytes.mid(int(buffer.pos()))};
    const FrameGeometry geometry = geometryOf(format);
    checkRefusedSizes(format, geometry);
    checkConversions(format, geometry, params, bytes);
}

void checkAudioInfo(const QByteArray &bytes)
{
    QDataStream in(bytes);
    AudioInfo info;
    in >> info;
    if (in.status() != QDataStream::Ok)
        return;
    QByteArray written;
    {
        QDataStream out(&written, QIODevice::WriteOnly);
        out << info;
    }
    QDataStream again(written);
    AudioInfo back;
    again >> back;
    if (back != info || back.channelCount() > 32)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const bool installed = (qInstallMessageHandler(quiet), Mem::Allocator::install(&allocator()), true);
    Q_UNUSED(installed);
    if (size == 0)
        return 0;
    const QByteArray bytes(reinterpret_cast<const char *>(data), int(size));
    checkFrameFormat(bytes);
    checkAudioInfo(bytes);
    return 0;
}
