/*
 * Supplies the defaults for decoders without the optional features: zero for resolution level,
 * picture type and packet info, and no timecode.
 */
#include "media/reader/videodecoder.h"

#include <QtGlobal>

namespace Media {

VideoDecoder::VideoDecoder(const Encoding &encoding)
    : m_encoding(encoding)
{
}

VideoDecoder::~VideoDecoder() = default;

int VideoDecoder::setDecodeResolution(int)
{
    return 0;
}

int VideoDecoder::initializeWithData(const Mem::Section &, int &)
{
    // Ends the program, so a decoder whose initialize answers NeedsData must override this.
    qFatal("Decoder::initializeWithData not implemented");
    return Failed;
}

int VideoDecoder::pictureType(const Mem::Section &)
{
    return 0;
}

int VideoDecoder::packetInfo(const Mem::Section &)
{
    return 0;
}

std::optional<Timecode> VideoDecoder::timecode() const
{
    return std::nullopt;
}

} // namespace Media
