#pragma once

#include "media/reader/raw/camerarawvideostream.h"

namespace R3d {
class Reader;
}

namespace Media {

//! A video track of an R3D clip, decoded into 8-bit bgr at the reader's
//! resolution. Every track delivers the frames of the first one.
class R3dVideoStream final : public CameraRawVideoStream
{
public:
    R3dVideoStream(R3d::Reader *reader, int index);

    //! The REDCODE ratio of the clip picks the encoding; the picture size is
    //! the reader's decoded size.
    bool initEncoding() override;
    //! The encoding of a "redcode" text: the first ratio of 10:1 to 18:1,
    //! then 3:1 to 9:1, found anywhere in it; the plain R3D encoding else.
    static Encoding encodingForRedcode(const QString &redcode);

private:
    R3d::Reader *m_reader;
};

} // namespace Media
