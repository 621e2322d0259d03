#pragma once

#include "media/reader/cineonfilebase.h"
#include "media/reader/imagefileinfo.h"

namespace Cineon {

//! A DPX (SMPTE 268M) file: the first image element as 8-, 10- or 16-bit
//! RGB or 10-bit CbYCrY 4:2:2, with the frame rate and timecode of its film
//! and television headers.
class DPXFile : public CineonFileBase
{
public:
    //! "SDPX" read as a little-endian word: the magic of a little-endian file.
    static constexpr quint32 Magic = 0x53445058;
    enum Descriptor { Rgb = 50, CbYCrY = 100 };

    using CineonFileBase::CineonFileBase;

    quint32 width() const override;
    quint32 height() const override;
    quint64 bytesPerLine() const override;
    quint8 bitDepth() const override;
    std::array<quint8, 3> componentShifts() const override;

    //! The picture, or null (with a warning) for a file this reader does
    //! not support; fills the info's encoding and timecode.
    Media::OwnedPicture load(Media::ImageFileInfo &info);
    Media::OwnedPicture loadRGB(int transfer);
    //! 10-bit CbYCrY as 10-bit RGB in `rgb16` (the 10 bits at the top of each
    //! 16-bit sample).
    Media::OwnedPicture loadYUV();

private:
    Media::Timecode timecode() const;
};

} // namespace Cineon
