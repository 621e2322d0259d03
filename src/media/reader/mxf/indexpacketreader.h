/*
 * Declares an adapter that lets code written against the packet reader interface work on an index.
 */
#pragma once

#include "media/reader/mxf/packetreader.h"

namespace Mxf {

class Index;

//! The packet reader over a built index (not owned).
class IndexPacketReader : public PacketReader
{
public:
    // The pointer is stored unchecked and followed by the forwarding calls, so it must be non-null
    // and outlive this reader.
    explicit IndexPacketReader(Index *index) : m_index(index) {}

    int componentCount() const override;
    int frameCount() const override;
    std::optional<int> fixedFrameSize() const override;
    Key componentKey(int component) override;
    QByteArray readPacket(int component, int frame) override;
    bool isIndexed() const override { return true; }
    int displayOffset(int frame) override;
    bool isKeyFrame(int frame) override;
    bool isRandomAccess(int frame) override;

private:
    Index *m_index;
};

} // namespace Mxf
