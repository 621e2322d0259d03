/*
 * Decodes the packets of an ST 436 ANC element from big-endian bytes. parseList() reads the packet
 * count and then calls parse() on one shared reader, so each packet starts where the last one
 * ended. parse() checks the header fields before it fills the result, and a failure yields a
 * default packet whose valid is false.
 */
#include "media/reader/mxf/ancpacket.h"

#include "util/binaryreader.h"

#include <QBuffer>
#include <QDebug>

namespace Mxf {

namespace {

struct Coding
{
    int value;
    int component;
    int bitDepth;
    bool parityError;
};

// ST 436 payload sample codings the players take (1-bit codings are refused).
const Coding codings[] = {
    {4, 1, 1, false}, {5, 2, 1, false}, {6, 3, 1, false}, {7, 1, 2, false},  {8, 2, 2, false},
    {9, 3, 2, false}, {10, 1, 1, true}, {11, 2, 1, true}, {12, 3, 1, true},
};

} // namespace

QByteArray AncPacket::userData() const
{
    // The first three bytes are DID, SDID and data count, so a sampleCount of 10 gives bytes 3 to
    // 9, and 3 or less gives nothing. mid() stops at the payload's end if that comes sooner.
    if (sampleCount <= 3)
        return QByteArray();
    return payload.mid(3, sampleCount - 3);
}

QList<AncPacket> AncPacket::parseList(const QByteArray &element)
{
    QByteArray bytes = element;
    QBuffer buffer(&bytes);
    if (!buffer.open(QIODevice::ReadOnly))
        return {};
    Binary::Reader reader(&buffer, Binary::Reader::BigEndian);
    const Binary::Result<quint16> count = reader.readUInt16();
    if (!count.ok || count.value == 0)
        return {};
    QList<AncPacket> packets;
    for (int i = 0; i < count.value; ++i) {
        const AncPacket packet = parse(reader);
        // A failed parse can leave the reader inside the packet, so the start of the next one is
        // unknown. Packets already read are kept.
        if (!packet.valid)
            break;
        packets << packet;
    }
    return packets;
}

AncPacket AncPacket::parse(Binary::Reader &reader)
{
    AncPacket packet;
    const Binary::Result<quint16> line = reader.readUInt16();
    const Binary::Result<quint8> wrapping = line.ok ? reader.readUInt8() : Binary::Result<quint8>();
    if (!wrapping.ok)
        return AncPacket();
    // The high nibble is 0 for VANC and 1 for HANC, the low nibble is the field type: 0x12 gives
    // kind 1 and field 2.
    const int kind = wrapping.value >> 4;
    const int field = wrapping.value & 0x0F;
    if (kind > 1 || field < 1 || field > 4) {
        qWarning() << "AncPacket: unexpected wrapping type" << wrapping.value;
        return AncPacket();
    }
    const Binary::Result<quint8> sampleCoding = reader.readUInt8();
    if (!sampleCoding.ok)
        return AncPacket();
    const Coding *coding = nullptr;
    for (const Coding &c : codings) {
        if (c.value == sampleCoding.value)
            coding = &c;
    }
    if (!coding) {
        qWarning() << "AncPacket: unexpected sample coding" << sampleCoding.value;
        return AncPacket();
    }
    const Binary::Result<quint16> sampleCount = reader.readUInt16();
    const Binary::Result<quint32> elementCount = sampleCount.ok ? reader.readUInt32() : Binary::Result<quint32>();
    const Binary::Result<quint32> elementSize = elementCount.ok ? reader.readUInt32() : Binary::Result<quint32>();
    if (!elementSize.ok)
        return AncPacket();
    if (elementSize.value != 1) {
        qWarning() << "AncPacket: expected a byte array";
        return AncPacket();
    }
    // Checked before the read, so a damaged count cannot ask for more bytes than the element still
    // holds.
    if (qint64(elementCount.value) > reader.size() - reader.pos()) {
        qWarning() << "AncPacket: not enough bytes found in array";
        return AncPacket();
    }
    packet.payload = reader.readBytes(int(elementCount.value));
    if (packet.payload.size() != int(elementCount.value))
        return AncPacket();
    packet.valid = true;
    packet.lineNumber = line.value;
    packet.isVanc = kind == 0;
    packet.fieldType = field;
    packet.component = coding->component;
    packet.bitDepth = coding->bitDepth;
    packet.parityError = coding->parityError;
    packet.sampleCount = sampleCount.value;
    return packet;
}

} // namespace Mxf
