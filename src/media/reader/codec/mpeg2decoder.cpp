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

bool Mpeg2Decoder::isNonReferencePicture(const Mem::Section &packet) const
{
    // The first picture header's coding type, read quietly: the sequence and
    // group headers may come before it, a slice never does. The second
    // field of a B field is a B field too.
    const uchar *bytes = packet.constData();
    const qint64 size = bytes ? qint64(packet.size()) : 0;
    for (qint64 i = 0; i + 5 < size; ++i) {
        if (bytes[i] != 0 || bytes[i + 1] != 0 || bytes[i + 2] != 1)
            continue;
        const uchar code = bytes[i + 3];
        if (code >= 0x01 && code <= 0xAF)
            return false;
        if (code == 0x00)
            return ((bytes[i + 5] >> 3) & 0x07) == 3;
    }
    return false;
}

} // namespace Media
