/*
 * Turns a primer pack into a label-to-tag map that descriptor code searches for items without a
 * fixed tag. The declared count is capped by the entries that fit.
 */
#include "media/reader/mxf/primer.h"

#include "media/reader/mxf/klvpacket.h"

#include <QDebug>

namespace Mxf {

namespace {

constexpr int EntrySize = 18;

// Each byte goes through quint8 first, because a signed char of 0x80 or more would otherwise
// spread its sign over the higher bytes.
quint32 bigEndian32(const char *p)
{
    return (quint32(quint8(p[0])) << 24) | (quint32(quint8(p[1])) << 16) | (quint32(quint8(p[2])) << 8)
        | quint32(quint8(p[3]));
}

} // namespace

Primer::~Primer() = default;

Primer Primer::fromData(const KlvPacket &packet)
{
    Primer primer;
    const QByteArray value = packet.bytes();
    if (value.size() < 8)
        return primer;
    const quint32 count = bigEndian32(value.constData());
    const quint32 size = bigEndian32(value.constData() + 4);
    if (size != EntrySize) {
        qWarning() << "Primer::fromData: bad entry size:" << size;
        return primer;
    }
    // The count is trusted only as far as the value holds whole entries.
    const quint32 room = quint32((value.size() - 8) / EntrySize);
    if (count > room)
        qWarning() << "Primer::fromData: count" << count << "beyond the value, reading" << room;
    const quint32 n = qMin(count, room);
    for (quint32 i = 0; i < n; ++i) {
        // Entries follow the 8-byte count and size, so entry 2 starts at 8 + 2 * 18 = 44. A
        // repeated label keeps its last tag.
        const char *entry = value.constData() + 8 + qint64(i) * EntrySize;
        const LocalTag tag{quint8(entry[0]), quint8(entry[1])};
        primer.m_tags.insert(Key(reinterpret_cast<const uchar *>(entry + 2), Key::Size), tag);
    }
    return primer;
}

} // namespace Mxf
