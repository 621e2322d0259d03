/*
 * Turns the element of one edit unit into a list of ancillary packets, reading and consuming it
 * through the indexed stream base.
 */
#include "media/reader/mxf/mxfdatastream.h"

#include "media/reader/mxf/ancpacket.h"

#include <QDebug>

namespace Media {

MxfDataStream::MxfDataStream(Mxf::PacketReader *reader, int component)
    : IndexedMxfStream(reader, component)
{
    setEncodingId(EncodingId);
}

FrameAncData MxfDataStream::nextFrameData()
{
    const Mem::Section data = nextData();
    if (data.isNull() || data.size() == 0)
        return FrameAncData();
    const QByteArray element = data.toByteArray();
    // Takes the whole element whatever the parser makes of it, so the next call moves on to the
    // next one.
    consumeData(int(data.size()));
    QList<FrameAncPacket> packets;
    for (const Mxf::AncPacket &packet : Mxf::AncPacket::parseList(element)) {
        // The field is a code, not a number of bits: 2 marks a 10-bit packet.
        if (packet.bitDepth == 2) {
            qWarning() << "10-bit anc packet ignored";
            continue;
        }
        packets << FrameAncPacket(packet.lineNumber, packet.isVanc ? 1 : 0, packet.fieldType, packet.component,
                                  packet.bitDepth, packet.parityError ? 1 : 0, packet.did(), packet.sdid(),
                                  packet.userData());
    }
    return FrameAncData(packets, encodingId());
}

} // namespace Media
