/*
 * Lets an already decoded picture travel as a packet by exposing its buffer.
 */
#include "media/reader/picturepacket.h"

namespace Media {

PicturePacket::PicturePacket(const OwnedPicture &picture)
    : m_picture(picture)
{
}

PicturePacket::~PicturePacket() = default;

Mem::Section PicturePacket::data() const
{
    return m_picture.wholeBuffer();
}

} // namespace Media
