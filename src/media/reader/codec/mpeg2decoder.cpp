#include "media/reader/codec/mpeg2decoder.h"

#include "media/reader/codec/avcodecstream.h"
#include "media/reader/mpeg2pictureinfo.h"

namespace Media {

Mpeg2Decoder::Mpeg2Decoder(const Encoding &encoding)
    : CodecVideoDecoder(QStringLiteral("MainConceptMpeg2Decoder"), encoding)
{
}

Mpeg2Decoder::~Mpeg2Decoder() = default;

std::unique_ptr<CodecStream> Mpeg2Decoder::createVideoStream()
{
    return AvCodecStream::open(AvCodecStream::Mpeg2, callbacks());
}

int Mpeg2Decoder::pictureType(const Mem::Section &packet)
{
    const Mpeg2::PictureInfo info(packet);
    // An MPEG-1 picture has no coding extension but its type is still read.
    return info.frameType;
}

} // namespace Media
