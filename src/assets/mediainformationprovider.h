#pragma once

#include "media/clipinfo.h"
#include "media/openspec.h"

namespace Kelm {

//! Describes the media of a local clip for its generation: tracks, rate, frame
//! count, texts and times. Called on generator threads, several at once.
class MediaInformationProvider
{
public:
    virtual ~MediaInformationProvider();
    //! \a full asks for a thorough pass (slow devices never get one); a result
    //! without tracks means the media could not be described.
    virtual Media::ClipInfo information(const Media::OpenSpec &spec, bool full) = 0;
    //! Whether a thorough pass can describe more than the quick one. When not,
    //! a clip's full pass takes the quick answer it has instead of opening the
    //! media a second time.
    virtual bool hasThoroughPass() const { return true; }
};

} // namespace Kelm
