#pragma once

#include "media/reader/mxf/dumbklvpacketreader.h"

namespace Mxf {

//! The packet reader of the camera-custom pattern, whose essence packets
//! each hold framesPerPacket frames. It measures the first two edit units
//! and predicts where every later packet lies (same stride, same length),
//! so any packet is read at once; frame numbers here are packet numbers.
//! Predictions stop at the end of the file.
class OpSonyCustomKlvPacketReader : public DumbKlvPacketReader
{
public:
    OpSonyCustomKlvPacketReader(QIODevice *device, int frameCount, int framesPerPacket);

    int packetCount() const { return m_packetCount; }
    QByteArray readPacket(int component, int frame) override;
    bool scanTo(int component, int frame) override;

private:
    int m_packetCount = 0;
};

} // namespace Mxf
