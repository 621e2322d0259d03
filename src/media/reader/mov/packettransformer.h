#pragma once

#include "media/packet.h"

#include <memory>

namespace Media {

//! Rewrites each packet a stream reads before the stream buffers it.
class PacketTransformer
{
public:
    virtual ~PacketTransformer() = default;
    //! Takes the packet of the track's sample `sampleIndex` and returns what
    //! the stream keeps in its place.
    virtual std::unique_ptr<AbstractPacket> transform(int sampleIndex, std::unique_ptr<AbstractPacket> packet) = 0;
};

//! Hands every packet on unchanged.
class NullPacketTransformer : public PacketTransformer
{
public:
    std::unique_ptr<AbstractPacket> transform(int, std::unique_ptr<AbstractPacket> packet) override
    {
        return packet;
    }
};

} // namespace Media
