#pragma once

#include "media/ownedpicture.h"
#include "media/packet.h"

namespace Media {

//! A packet that holds a picture already decoded from a still file; its
//! bytes are all the picture's planes in one block.
class PicturePacket : public AbstractPacket
{
public:
    explicit PicturePacket(const OwnedPicture &picture);
    ~PicturePacket() override;

    Mem::Section data() const override;
    const OwnedPicture &picture() const { return m_picture; }

private:
    OwnedPicture m_picture;
};

} // namespace Media
