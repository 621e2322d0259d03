/*
 * Wraps already decoded picture bytes as pictures: initialize allocates one picture, decode fills
 * its buffer from a packet and takePicture hands it over. The same picture is reused for each
 * packet.
 */
#include "media/reader/raw/camerarawdecoder.h"

namespace Media {

CameraRawDecoder::CameraRawDecoder(const Encoding &encoding, PixelPacking packing, bool cutLarger)
    : VideoDecoder(encoding), m_packing(packing), m_cutLarger(cutLarger)
{
}

CameraRawDecoder::~CameraRawDecoder() = default;

int CameraRawDecoder::initialize()
{
    const Encoding encoding = effectiveEncoding();
    const QPair<bool, qint32> dominance = encoding.dominance();
    const QPair<bool, qint32> physical = encoding.physicalDominance();
    // When the encoding does not tell its dominance, 1 is used, and 0 for the physical one.
    m_picture = std::make_unique<OwnedPicture>(m_packing, dominance.first ? dominance.second : 1,
                                               physical.first ? physical.second : 0, encoding.geometry(),
                                               ColorTable());
    m_hasFrame = false;
    return Ready;
}

int CameraRawDecoder::decode(const Mem::Section &packet, int &used, int &)
{
    // Cleared first, so a failed decode leaves no earlier frame marked as ready.
    m_hasFrame = false;
    if (!m_picture)
        return DecodeError;
    Mem::Section buffer = m_picture->wholeBuffer();
    if (m_cutLarger && packet.size() > buffer.size())
        buffer.setFrom(packet.left(buffer.size()));
    else
        buffer.setFrom(packet);
    m_hasFrame = true;
    // The whole packet counts as used even when cut: 1000 bytes for an 800-byte buffer still
    // report 1000.
    used = int(packet.size());
    return 2;
}

Picture CameraRawDecoder::takePicture()
{
    m_hasFrame = false;
    return m_picture ? m_picture->picture() : Picture();
}

} // namespace Media
