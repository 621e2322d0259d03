#pragma once

#include "media/reader/mxf/packetreader.h"

class QIODevice;

namespace Mxf {

//! Reads clip-wrapped essence whose edit units all have the same size
//! without an index: edit unit n starts at offset + n x frame size. One
//! component.
class DumbPacketReader : public PacketReader
{
public:
    //! A frame size that is not positive gives a reader without frames.
    DumbPacketReader(QIODevice *device, qint64 essenceOffset, qint64 essenceLength, qint32 frameSize);

    int componentCount() const override { return 1; }
    int frameCount() const override { return m_frameCount; }
    std::optional<int> fixedFrameSize() const override { return m_frameSize; }
    Key componentKey(int component) override;
    QByteArray readPacket(int component, int frame) override;

private:
    QIODevice *m_device;
    qint64 m_essenceOffset;
    qint64 m_essenceLength;
    qint32 m_frameSize;
    qint32 m_frameCount = 0;
};

} // namespace Mxf
