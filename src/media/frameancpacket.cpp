/*
 * Builds and compares ancillary packets, and scans H.264 byte streams for parameter sets.
 */
#include "media/frameancpacket.h"

namespace Media {

FrameAncPacket::FrameAncPacket(uint16_t line, uint8_t vanc, int fieldType, int coding, int bitDepth,
                               uint8_t sampleCoding, uint8_t did, uint8_t sdid, const QByteArray &payload)
    : line(line), vanc(vanc), fieldType(fieldType), coding(coding), bitDepth(bitDepth), sampleCoding(sampleCoding),
      did(did), sdid(sdid), payload(payload)
{
}

FrameAncPacket FrameAncPacket::fromCaptionSample(const QByteArray &sample)
{
    constexpr int HeaderBytes = 8;
    // A sample of eight bytes or fewer gives an empty payload, not a failure.
    return FrameAncPacket(0, 1, 0, 0, 1, 1, 0, 0, sample.size() > HeaderBytes ? sample.mid(HeaderBytes) : QByteArray());
}

bool FrameAncPacket::operator==(const FrameAncPacket &o) const
{
    return line == o.line && vanc == o.vanc && fieldType == o.fieldType && coding == o.coding
           && bitDepth == o.bitDepth && sampleCoding == o.sampleCoding && did == o.did && sdid == o.sdid
           && payload == o.payload;
}

bool hasSpsAndPps(const QByteArray &data)
{
    const auto *d = reinterpret_cast<const uint8_t *>(data.constData());
    const int size = data.size();
    bool sps = false, pps = false;
    int i = 0;
    // The bound keeps d[i + 3] inside the data; a three-byte start code therefore always has its
    // header byte in range.
    while (i + 3 < size) {
        int header;
        if (d[i] == 0 && d[i + 1] == 0 && d[i + 2] == 0 && d[i + 3] == 1)
            header = i + 4;
        else if (d[i] == 0 && d[i + 1] == 0 && d[i + 2] == 1)
            header = i + 3;
        else {
            ++i;
            continue;
        }
        // Happens when a four-byte start code ends the data: no header byte is left to read.
        if (header >= size)
            return false;
        // The low five bits hold the unit type: 0x67 gives 7 (sequence set), 0x68 gives 8 (picture
        // set).
        const int type = d[header] & 0x1f;
        sps = sps || type == 7;
        pps = pps || type == 8;
        if (sps && pps)
            return true;
        i = header + 1;
    }
    return false;
}

} // namespace Media
