#pragma once

#include "media/reader/raw/r3dcontainer.h"
#include "util/linkfile.h"

namespace Media {

//! The R3D container that the program makes: the clip is opened through a
//! symbolic link of its own name in a temporary folder (so the library sees
//! the clip under its name whatever the path it came by), removed with the
//! container.
class R3dProxyContainer final : private LinkFile, public R3dContainer
{
public:
    explicit R3dProxyContainer(const OpenSpec &spec);
    ~R3dProxyContainer() override;

private:
    static OpenSpec linkedSpec(const LinkFile &link, OpenSpec spec);
};

} // namespace Media
