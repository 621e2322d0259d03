#pragma once

#include "util/memsection.h"

namespace Mpeg2 {

//! What the picture header (ISO/IEC 13818-2) and the picture coding extension
//! of one MPEG-2 video packet say, read without decoding it.
class PictureInfo
{
public:
    explicit PictureInfo(const Mem::Section &packet);

    bool isValid() const { return valid; }

    //! The picture header and the picture coding extension were found and read.
    bool valid = false;
    //! 0 unknown, 1 I, 2 B, 3 P (a frame type): kept from the header even when
    //! no extension follows.
    qint32 frameType = 0;
    //! The extension's progressive_frame bit.
    bool progressive = false;
};

} // namespace Mpeg2
