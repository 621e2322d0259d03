#pragma once

#include "data/essencedata.h"
#include "data/filelocationdata.h"

#include <QString>

namespace Kelm {

//! What the widgets need of a live clip: its essences with their file locations,
//! its name and its local copies. The live clip object implements it.
class ClipFiles
{
public:
    virtual ~ClipFiles() = default;

    virtual int audioEssenceCount() const = 0;
    virtual AudioEssenceData audioEssence(int index) const = 0;
    virtual int dataEssenceCount() const = 0;
    virtual DataEssenceData dataEssence(int index) const = 0;
    //! The first video essence; an empty record (file id -1) for an audio-only clip.
    virtual VideoEssenceData videoEssenceData() const = 0;
    //! The first video essence's file location, else the first audio essence's.
    virtual FileLocationData mainFileLocation() const = 0;
    //! The path of the first video essence's file when it exists locally; else empty.
    virtual QString localVideoPath() const = 0;
    virtual QString localProxyPath() const = 0;
    virtual QString displayName(int options = 0) const = 0;
};

} // namespace Kelm
