#pragma once

#include "media/reader/raw/camerarawvideostream.h"

namespace BRaw {
class Reader;
}

namespace Media {

//! The video of a Blackmagic RAW clip, decoded into 8-bit RGBA.
class BRawVideoStream final : public CameraRawVideoStream
{
public:
    BRawVideoStream(BRaw::Reader *reader, int index);

    //! The Blackmagic RAW encoding at the clip's picture size.
    bool initEncoding() override;

private:
    BRaw::Reader *m_reader;
};

} // namespace Media
