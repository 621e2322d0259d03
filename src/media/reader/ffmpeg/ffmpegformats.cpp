/*
 * Fills two registries: the listed file types get a maker for the FFmpeg container, the listed
 * encoding families one for the FFmpeg decoder. The makers capture nothing, so they hold no state
 * between clips.
 */
#include "media/reader/ffmpeg/ffmpegformats.h"

#include "media/reader/containerchoice.h"
#include "media/reader/decoderchoice.h"
#include "media/reader/ffmpeg/avcodecdecoder.h"
#include "media/reader/ffmpeg/avformatcontainer.h"
#include "media/reader/videostream.h"

namespace Media {

void registerFfmpegFormats()
{
    for (const Util::FileType &type : {Util::FileType::avi(), Util::FileType::dv(), Util::FileType::wmv(),
                                       Util::FileType::flv(), Util::FileType::mxfOpSonyCustom()})
        ContainerChoice::registerMaker(type, [](const OpenSpec &spec) { return std::make_unique<AvFormatContainer>(spec); });
    for (Encoding::Family family : {17, 18, 20, 21, 22, 25, 26, 42, 50}) {
        // The first video stream alone is asked for codec parameters. A container without video,
        // or a stream that returns null, still gets a decoder, made from the encoding and the
        // colour table.
        DecoderChoice::registerMaker(family, [](Container &container, const Encoding &encoding) {
            VideoStream *stream = container.videoStreamCount() > 0 ? container.videoStream(0) : nullptr;
            if (const AVCodecParameters *parameters = stream ? stream->codecParameters() : nullptr)
                return std::make_unique<AvCodecDecoder>(encoding, parameters, container.colorTable());
            return std::make_unique<AvCodecDecoder>(encoding, container.colorTable());
        });
    }
}

} // namespace Media
