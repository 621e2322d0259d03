#pragma once

#include "assets/mediainformationprovider.h"

namespace Kelm {

//! Describes local media by opening them with the media reading framework: the
//! framework's tracks, rate, frame count, start, texts and still image.
class ReaderInformationProvider : public MediaInformationProvider
{
public:
    Media::ClipInfo information(const Media::OpenSpec &spec, bool full) override;
    //! The framework's readers always index the whole file.
    bool hasThoroughPass() const override { return false; }
};

} // namespace Kelm
