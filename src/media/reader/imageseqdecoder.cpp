/*
 * Passes packets of ready-made pixels through as pictures: initialize() lays out one output
 * picture from the encoding, decode() fills it and m_ready tells whether it waits to be taken.
 * initialize() has to come first, since decode() measures packets against that output.
 */
#include "media/reader/imageseqdecoder.h"

#include <QDebug>

namespace Media {

ImageSeqDecoder::ImageSeqDecoder(const Encoding &encoding)
    : VideoDecoder(encoding)
{
}

int ImageSeqDecoder::initialize()
{
    const Encoding encoding = effectiveEncoding();
    const QPair<bool, qint32> dominance = encoding.dominance();
    const QPair<bool, qint32> physical = encoding.physicalDominance();
    m_output = OwnedPicture(encoding.pixelPacking(), dominance.first ? dominance.second : 1,
                            physical.first ? physical.second : 0, encoding.geometry(), ColorTable());
    return Ready;
}

int ImageSeqDecoder::decode(const Mem::Section &packet, int &used, int &)
{
    // Cleared first, so a refused packet does not leave the previous picture on offer.
    m_ready = false;
    // The whole packet counts as consumed, even when it is refused below.
    used = int(packet.size());
    Mem::Section output = m_output.wholeBuffer();
    if (packet.size() != output.size() || !output.setFrom(packet)) {
        qWarning() << "ImageSeqDecoder: picture of" << packet.size() << "bytes does not fit the output of"
                   << output.size() << "bytes";
        return DecodeError;
    }
    m_ready = true;
    return Ready;
}

bool ImageSeqDecoder::flush()
{
    return true;
}

bool ImageSeqDecoder::hasPicture() const
{
    return m_ready;
}

Picture ImageSeqDecoder::takePicture()
{
    // A picture is handed out once; m_output stays in place for the next decode().
    m_ready = false;
    return m_output.picture();
}

void ImageSeqDecoder::reset()
{
    m_ready = false;
}

} // namespace Media
