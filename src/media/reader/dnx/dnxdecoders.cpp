/*
 * Makes the DNx decoder available to the reader: the settings are registered first, then one maker
 * for three encoding families, which builds a new decoder per call.
 */
#include "media/reader/dnx/dnxdecoders.h"

#include "media/reader/decoderchoice.h"
#include "media/reader/dnx/dnxcodec.h"
#include "media/reader/dnx/dnxdecoder.h"

namespace Media {

void registerDnxDecoders()
{
    DnxCodec::registerSettings();
    for (Encoding::Family family : {12, 30, 45}) {
        DecoderChoice::registerMaker(family, [](Container &, const Encoding &encoding) -> std::unique_ptr<VideoDecoder> {
            return std::make_unique<DnxDecoder>(encoding);
        });
    }
}

} // namespace Media
