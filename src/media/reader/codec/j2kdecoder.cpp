/*
 * Supplies the generic codec decoder with an AvCodecStream opened for JPEG 2000; the decoding
 * itself is left to the base class.
 */
#include "media/reader/codec/j2kdecoder.h"

#include "media/reader/codec/avcodecstream.h"

namespace Media {

J2kDecoder::J2kDecoder(const Encoding &encoding)
    : CodecVideoDecoder(QStringLiteral("MainConceptJ2KDecoder"), encoding)
{
}

J2kDecoder::~J2kDecoder() = default;

std::unique_ptr<CodecStream> J2kDecoder::createVideoStream()
{
    return AvCodecStream::open(AvCodecStream::Jpeg2000, callbacks());
}

} // namespace Media
