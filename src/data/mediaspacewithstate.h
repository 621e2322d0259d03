#pragma once

#include "data/mediaspacedata.h"

namespace Storage {

//! A media space and whether it is mounted on this machine.
class MediaSpaceWithState : public Kelm::MediaSpaceData
{
public:
    MediaSpaceWithState() = default;
    explicit MediaSpaceWithState(const Kelm::MediaSpaceData &space, bool online = false)
        : Kelm::MediaSpaceData(space), online(online)
    {
    }

    bool online = false;
};

} // namespace Storage
