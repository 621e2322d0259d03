#pragma once

#include "media/encoding.h"
#include "media/ownedpicture.h"
#include "media/timecode.h"
#include "util/filetype.h"

namespace Media {

//! What one still image file yields: its type, encoding, picture and (DPX)
//! timecode. The null info, the default, has a null picture.
struct ImageFileInfo
{
    Util::FileType fileType;
    Encoding encoding;
    OwnedPicture picture;
    Timecode timecode;

    bool isNull() const { return picture.isNull(); }
};

} // namespace Media
