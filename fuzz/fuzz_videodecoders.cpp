// fuzz-libs: kelm_media_reader_dnx kelm_media_reader_codec kelm_media_reader
// Damaged packets through the front ends of the video decoders and the H.264
// and MPEG-2 header readers. The first byte picks the decoder; the rest is a
// run of packets, each a 2-byte little-endian length and its bytes. Nothing
// may crash, hang or read outside the packets.
#include "fuzz_chunks.h"
#include "media/encodings.h"
#include "media/reader/codec/avcintradecoder.h"
#include "media/reader/codec/avcodecstream.h"
#include "media/reader/codec/dvdecoder.h"
#include "media/reader/codec/h264decoder.h"
#include "media/reader/codec/hevcdecoder.h"
#include "media/reader/codec/j2kdecoder.h"
#include "media/reader/codec/mjpegdecoder.h"
#include "media/reader/codec/mpeg2decoder.h"
#include "media/reader/dnx/dnxdecoder.h"
#include "media/reader/h264parser.h"
#include "media/reader/mpeg2pictureinfo.h"
#include "util/settings.h"

#include <QByteArray>
#include <QList>

#include <cstdint>
#include <memory>

namespace {

// Decoding threads would make a run unrepeatable and cost more than the
// small pictures here: every decoder decodes on the calling thread.
void decodeOnThisThread()
{
    Media::AvCodecStream::setDefaultThreads(1);
    Settings::instance()->setValue(Settings::Key(Settings::Key("avid-dnxhd"), Settings::Key("thread-count")), 1,
                                   Settings::SessionStore);
}

constexpr int MaxPackets = 12;

Media::Encoding sized(Media::Encoding e, int width, int height)
{
    e.setGeometry(Media::FrameGeometry::fromSize(width, height), true);
    return e;
}

std::unique_ptr<Media::VideoDecoder> decoderFor(uint8_t pick)
{
    using namespace Media;
    switch (pick % 8) {
    case 0: return std::make_unique<H264Decoder>(Encodings::h264());
    case 1: return std::make_unique<HevcDecoder>(sized(Encodings::hevc(), 64, 48));
    case 2: return std::make_unique<Mpeg2Decoder>(sized(Encodings::xdcam_hd_422_cbr_1080i(), 64, 48));
    case 3: return std::make_unique<J2kDecoder>(sized(Encodings::jpeg2000(), 64, 48));
    case 4: return std::make_unique<DvDecoder>(Encodings::misc_dv());
    case 5: return std::make_unique<MjpegDecoder>(sized(Encodings::mjpg(), 64, 48));
    case 6: return std::make_unique<DnxDecoder>(Encodings::dnxhr_hq());
    default: return std::make_unique<AvcIntraDecoder>(Encodings::avc100_720p(), FrameRate(25, 1, false));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const bool once = (decodeOnThisThread(), true);
    Q_UNUSED(once);
    if (size < 1)
        return 0;
    QList<QByteArray> packets = FuzzChunks::split(data, size, 1, MaxPackets);
    QList<Mem::BlockPtr> blocks;
    for (QByteArray &p : packets)
        blocks << Mem::Section::wrap(p.data(), quint32(p.size()));

    // The header readers over every packet.
    for (const Mem::BlockPtr &block : blocks) {
        Mem::Section data = Mem::Section::whole(block);
        for (int units = 0; units < 64; ++units) {
            Mem::Section nal;
            const int r = H264::nextNalUnit(data, nal);
            quint8 ref = 0, type = 0, slice = 255;
            H264::parseNalUnit(nal, ref, type, slice);
            if (r == 0 && nal.size() == 0)
                break;
            if (r == -1)
                break;
        }
        Mpeg2::PictureInfo info(Mem::Section::whole(block));
    }

    std::unique_ptr<Media::VideoDecoder> decoder = decoderFor(data[0]);
    int state = decoder->initialize();
    int index = 0;
    while (state == Media::VideoDecoder::NeedsData && index < blocks.size()) {
        const Mem::Section packet = Mem::Section::whole(blocks[index++]);
        int used = int(packet.size());
        state = decoder->initializeWithData(packet, used);
    }
    if (state == Media::VideoDecoder::Failed)
        return 0;
    decoder->flush();
    decoder->reset();
    for (const Mem::BlockPtr &block : blocks) {
        int used = 0, lost = 0;
        decoder->decode(Mem::Section::whole(block), used, lost);
        decoder->pictureType(Mem::Section::whole(block));
        decoder->isNonReferencePicture(Mem::Section::whole(block));
        while (decoder->hasPicture())
            decoder->takePicture();
    }
    for (int round = 0; round < 4 && decoder->flush() && decoder->hasPicture(); ++round) {
        while (decoder->hasPicture())
            decoder->takePicture();
    }
    return 0;
}
