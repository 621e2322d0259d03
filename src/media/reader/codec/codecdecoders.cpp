/*
 * Ties each listed family number to a function that builds a decoder the caller then owns, so that
 * a decoder can be made from a container and an encoding without naming its class.
 */
#include "media/reader/codec/codecdecoders.h"

#include "media/reader/codec/avcintradecoder.h"
#include "media/reader/codec/dvdecoder.h"
#include "media/reader/codec/h264decoder.h"
#include "media/reader/codec/hevcdecoder.h"
#include "media/reader/codec/j2kdecoder.h"
#include "media/reader/codec/mjpegdecoder.h"
#include "media/reader/codec/mpeg2decoder.h"
#include "media/reader/container.h"
#include "media/reader/decoderchoice.h"

namespace Media {

namespace {

template <typename T>
DecoderChoice::Maker maker()
{
    // The container is left unnamed because T's constructor takes just the encoding; a decoder
    // that needs the container too needs its own maker, as avcIntra below.
    return [](Container &, const Encoding &encoding) -> std::unique_ptr<VideoDecoder> {
        return std::make_unique<T>(encoding);
    };
}

} // namespace

void registerCodecDecoders()
{
    HevcDecoderConfig::registerSettings();
    DecoderChoice::registerMaker(19, maker<H264Decoder>());
    // The frame rate is read when a decoder is made, not at registration, when there is no
    // container yet.
    const DecoderChoice::Maker avcIntra = [](Container &container, const Encoding &encoding) {
        return std::unique_ptr<VideoDecoder>(new AvcIntraDecoder(encoding, container.frameRate()));
    };
    DecoderChoice::registerMaker(15, avcIntra);
    DecoderChoice::registerMaker(16, avcIntra);
    for (Encoding::Family family : {11, 13, 14})
        DecoderChoice::registerMaker(family, maker<Mpeg2Decoder>());
    DecoderChoice::registerMaker(39, maker<J2kDecoder>());
    DecoderChoice::registerMaker(47, maker<HevcDecoder>());
    DecoderChoice::registerMaker(10, maker<DvDecoder>());
    DecoderChoice::registerMaker(24, maker<MjpegDecoder>());
}

} // namespace Media
