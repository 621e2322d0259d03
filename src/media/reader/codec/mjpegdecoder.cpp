/*
 * Selects the Motion JPEG codec and initialises in order: the handle opens first, and only then is
 * the picture allocated.
 */
#include "media/reader/codec/mjpegdecoder.h"

namespace Media {

MjpegDecoder::MjpegDecoder(const Encoding &encoding)
    : PackedFrameDecoder(QStringLiteral("MainConceptMJPEGDecoder"), encoding, CodecFrameDecoder::Mjpeg)
{
}

MjpegDecoder::~MjpegDecoder() = default;

int MjpegDecoder::initialize()
{
    return openHandle() && allocatePicture(effectiveEncoding()) ? Ready : Failed;
}

} // namespace Media
