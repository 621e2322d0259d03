#pragma once

#include "media/reader/mxf/key.h"

#include <QByteArray>

#include <optional>

namespace Mxf {

//! Reads the essence of an MXF file by component (one essence element of an
//! edit unit, numbered from 0 in file order) and edit unit. An empty result
//! always means failure.
class PacketReader
{
public:
    PacketReader() = default;
    virtual ~PacketReader();
    PacketReader(const PacketReader &) = delete;
    PacketReader &operator=(const PacketReader &) = delete;

    virtual int componentCount() const = 0;
    virtual int frameCount() const = 0;
    //! The size of every edit unit when the file fixes it.
    virtual std::optional<int> fixedFrameSize() const = 0;
    virtual Key componentKey(int component) = 0;
    virtual QByteArray readPacket(int component, int frame) = 0;
    //! Whether displayOffset and isKeyFrame come from an index.
    virtual bool isIndexed() const { return false; }
    //! Without an index: 0, with a warning.
    virtual int displayOffset(int frame);
    //! Without an index: every frame, with a warning.
    virtual bool isKeyFrame(int frame);
    //! Without an index: every frame.
    virtual bool isRandomAccess(int) { return true; }
};

} // namespace Mxf
