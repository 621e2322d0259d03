#pragma once

#include "media/reader/cineonfilebase.h"

namespace Cineon {

//! A Kodak Cineon file: 10-bit RGB in 32-bit words, read through the
//! printing-density table.
class CINFile : public CineonFileBase
{
public:
    static constexpr quint32 Magic = 0x802A5FD7;

    using CineonFileBase::CineonFileBase;

    quint32 width() const override;
    quint32 height() const override;
    //! width x 4, plus the end-of-line padding when it is below 4.
    quint64 bytesPerLine() const override;
    quint8 bitDepth() const override;
    std::array<quint8, 3> componentShifts() const override;

    //! The picture, or null for a file this reader does not support.
    Media::OwnedPicture load();
};

} // namespace Cineon
