/*
 * Builds MXF test data in memory and splices it into an existing file. packets() splits the file
 * into KLV packets, and inserted() puts bytes between them and corrects the offsets that the
 * insertion moves; the functions named with... After or ...Before work through these two.
 * strayComponents() and componentsAheadOfTracks() only make bytes, which can be passed to
 * withSetsAfterPrimer(). A splice that finds no fitting place returns an empty array, so callers
 * should check for that.
 */
#include "support/widemxf.h"

#include <QList>
#include <QtEndian>

#include <functional>

namespace TestSupport
{

namespace WideMxf
{

namespace
{

// The primer and random index keys begin with these 13 bytes too, so the prefix alone does not
// make a partition pack; byte 13 decides.
const QByteArray PartitionPrefix = QByteArray::fromHex("060e2b34020501010d01020101");
const QByteArray PrimerKey = QByteArray::fromHex("060e2b34020501010d01020101050100");
const QByteArray RandomIndexKey = QByteArray::fromHex("060e2b34020501010d01020101110100");
const QByteArray ClosedCompleteBodyKey = QByteArray::fromHex("060e2b34020501010d01020101030400");
const QByteArray PictureElementKey = QByteArray::fromHex("060e2b34010201010d01030115010501");
// Byte 14 is a placeholder that set() replaces with the kind of the set.
const QByteArray SetPrefix = QByteArray::fromHex("060e2b34025301010d01010101010000");

// Where the fields of a partition pack's value lie.
constexpr int ThisPartition = 8;
// These must agree with the order in which bodyPartition() writes its fields.
constexpr int PreviousPartition = 16;
constexpr int FooterPartition = 24;
constexpr int HeaderByteCount = 32;

// key and value are offsets from the start of the file, length is that of the value alone; the
// next packet starts at value + length.
struct Packet {
    qint64 key = 0;
    qint64 value = 0;
    qint64 length = 0;
    QByteArray keyBytes;
};

// Every KLV packet of the file in order; stops at the first that cannot be
// read whole.
QList<Packet> packets(const QByteArray &file)
{
    QList<Packet> list;
    qint64 at = 0;
    // 16 key bytes and at least one length byte must be there.
    while (at + 17 <= file.size()) {
        Packet packet;
        packet.key = at;
        packet.keyBytes = file.mid(int(at), 16);
        const quint8 first = quint8(file.at(int(at + 16)));
        qint64 length = first;
        qint64 value = at + 17;
        // With the high bit set, the low seven bits count the length bytes that follow: 83 00 01
        // 00 means three bytes and a length of 256, so the value starts 20 bytes after the key.
        if (first & 0x80) {
            const int n = first & 0x7f;
            if (n > 8 || value + n > file.size())
                break;
            length = 0;
            for (int i = 0; i < n; ++i)
                length = (length << 8) | quint8(file.at(int(value + i)));
            value += n;
        }
        if (length < 0 || value + length > file.size())
            break;
        packet.value = value;
        packet.length = length;
        list << packet;
        at = value + length;
    }
    return list;
}

bool isPartitionPack(const Packet &packet)
{
    // 88 bytes is the length of a pack with no essence container listed, so the fixed fields can
    // be read once this holds.
    return packet.keyBytes.startsWith(PartitionPrefix) && packet.length >= 88 &&
           quint8(packet.keyBytes.at(13)) >= 2 && quint8(packet.keyBytes.at(13)) <= 4;
}

bool isFooter(const Packet &packet)
{
    return isPartitionPack(packet) && quint8(packet.keyBytes.at(13)) == 4;
}

// Does not check the range: callers must know that eight bytes lie at `at`.
quint64 field(const QByteArray &file, qint64 at)
{
    return qFromBigEndian<quint64>(file.constData() + at);
}

void setField(QByteArray &file, qint64 at, quint64 value)
{
    qToBigEndian<quint64>(value, file.data() + at);
}

QByteArray be16(quint16 v)
{
    QByteArray b(2, '\0');
    qToBigEndian(v, b.data());
    return b;
}

// `bytes` put at `at` (an offset of the header's byte stream, run-in
// included) with every pack and random index entry that points at or after
// `at` moved along, and the header byte count grown when the bytes land in
// the header's metadata.
QByteArray inserted(const QByteArray &file, qint64 at, const QByteArray &bytes)
{
    const QList<Packet> all = packets(file);
    if (all.isEmpty())
        return QByteArray();
    const qint64 base = all.first().key;
    const quint64 relative = quint64(at - base);
    const quint64 delta = quint64(bytes.size());
    QByteArray out = file.left(int(at)) + bytes + file.mid(int(at));
    // The packets were located in the old file, so their offsets are translated before reading
    // from `out`. A packet that starts exactly at `at` moves as well.
    const auto moved = [&](qint64 offset) { return offset >= at ? offset + qint64(delta) : offset; };
    for (const Packet &packet : all) {
        const qint64 value = moved(packet.value);
        if (isPartitionPack(packet)) {
            for (const int place : {ThisPartition, PreviousPartition, FooterPartition}) {
                // With 200 bytes put in at 1000, a footer offset of 1000 becomes 1200, while a
                // previous-partition offset of 0 stays.
                const quint64 offset = field(out, value + place);
                if (offset >= relative && !(place == FooterPartition && offset == 0))
                    setField(out, value + place, offset + delta);
            }
            // Compared in old offsets, like `relative`. For a first pack of 108 bytes with a byte
            // count of 500, the metadata runs from 108 to 608; 60 bytes put in at 300 make the
            // count 560.
            const quint64 metadataStart = quint64(packet.value + packet.length - base);
            const quint64 metadataEnd = metadataStart + field(out, value + HeaderByteCount);
            if (packet.key == base && relative >= metadataStart && relative <= metadataEnd)
                setField(out, value + HeaderByteCount, field(out, value + HeaderByteCount) + delta);
        } else if (packet.keyBytes == RandomIndexKey) {
            // An entry is a 4-byte body SID and an 8-byte offset. The last 4 bytes of the value
            // hold the pack's overall length, which does not change here, and are kept out of the
            // loop.
            for (qint64 entry = value; entry + 12 <= value + packet.length - 4; entry += 12) {
                const quint64 offset = field(out, entry + 4);
                if (offset >= relative && offset != 0)
                    setField(out, entry + 4, offset + delta);
            }
        }
    }
    return out;
}

// A closed, complete body partition pack without index; with a body SID and
// offset, followed by a one-byte picture element.
QByteArray bodyPartition(quint64 self, quint64 previous, quint64 footer, quint32 bodySid = 0,
                         quint64 bodyOffset = 0)
{
    // The fields add up to 88 bytes, so klv() makes a pack of 108, or 129 with the picture
    // element. The size does not depend on the offsets, which withPartitionsBeforeFooter() relies
    // on.
    QByteArray v = QByteArray::fromHex("00010003") + be32(1) + be64(self) + be64(previous) + be64(footer) +
                   be64(0) + be64(0) + be32(0) + be64(bodyOffset) + be32(bodySid);
    v += QByteArray::fromHex("060e2b34040101010d01020101010900");
    // An empty batch: no entries, of 16 bytes each.
    v += be32(0) + be32(16);
    const QByteArray pack = klv(ClosedCompleteBodyKey, v);
    return bodySid == 0 ? pack : pack + klv(PictureElementKey, QByteArray(1, '\0'));
}

QByteArray emptyBodyPartition(quint64 self, quint64 previous, quint64 footer)
{
    return bodyPartition(self, previous, footer);
}

// The file with `count` body partitions of one size before its footer,
// chained through their previous-partition offsets.
QByteArray
withPartitionsBeforeFooter(const QByteArray &file, int count,
                           const std::function<QByteArray(int, quint64, quint64, quint64)> &partition)
{
    const QList<Packet> all = packets(file);
    if (all.isEmpty() || count < 0)
        return QByteArray();
    const qint64 base = all.first().key;
    for (const Packet &packet : all) {
        if (!isFooter(packet))
            continue;
        const quint64 footerAt = quint64(packet.key - base);
        // Measured on a trial partition, so `partition` must return the same size for every index
        // and offset. With a footer at 1000, three partitions of 108 bytes start at 1000, 1108 and
        // 1216, and the footer moves to 1324.
        const quint64 size = quint64(partition(0, 0, 0, 0).size());
        const quint64 newFooter = footerAt + size * quint64(count);
        quint64 previous = field(file, packet.value + PreviousPartition);
        QByteArray packs;
        for (int i = 0; i < count; ++i) {
            const quint64 self = footerAt + size * quint64(i);
            packs += partition(i, self, previous, newFooter);
            previous = self;
        }
        // The new packs already carry their final offsets; inserted() corrects only packets of the
        // old file, so they are not shifted twice.
        QByteArray out = inserted(file, packet.key, packs);
        // The footer still names the partition that used to come before it; it must now name the
        // last new one.
        if (count > 0)
            setField(out, packet.value + qint64(packs.size()) + PreviousPartition, previous);
        return out;
    }
    return QByteArray();
}

} // namespace

QByteArray be32(quint32 v)
{
    QByteArray b(4, '\0');
    qToBigEndian(v, b.data());
    return b;
}

QByteArray be64(quint64 v)
{
    QByteArray b(8, '\0');
    qToBigEndian(v, b.data());
    return b;
}

QByteArray klv(const QByteArray &key, const QByteArray &value)
{
    // The length takes three bytes after 0x83, so a value must stay below 16 MiB; 88 is written as
    // 83 00 00 58. The fixed 20-byte head keeps packet sizes predictable.
    return key + char(0x83) + be32(quint32(value.size())).mid(1) + value;
}

QByteArray set(quint8 kind, const QByteArray &items)
{
    QByteArray key = SetPrefix;
    key[14] = char(kind);
    return klv(key, items);
}

QByteArray item(quint16 tag, const QByteArray &value)
{
    // The length has 16 bits, so a value may have at most 65535 bytes. A batch therefore fits up
    // to 4095 uids: 8 + 4095 * 16 = 65528.
    return be16(tag) + be16(quint16(value.size())) + value;
}

QByteArray batch(const QList<QByteArray> &uids)
{
    // The entry size is written as 16 without a check, so each uid must have exactly 16 bytes.
    QByteArray bytes = be32(quint32(uids.size())) + be32(16);
    for (const QByteArray &one : uids)
        bytes += one;
    return bytes;
}

QByteArray uid(char kind, int n)
{
    // The kind goes into the first byte and n into the last four, so equal numbers of different
    // kinds stay distinct.
    QByteArray bytes = QByteArray::fromHex("00570a0b0c0d0e0f1011121300000000");
    bytes[0] = kind;
    qToBigEndian(quint32(n), bytes.data() + 12);
    return bytes;
}

QByteArray withSetsAfterPrimer(const QByteArray &file, const QByteArray &sets)
{
    const QList<Packet> all = packets(file);
    if (all.size() < 2 || !isPartitionPack(all.first()))
        return QByteArray();
    // Stops at the next partition pack, so only a primer in the first partition counts.
    for (int i = 1; i < all.size() && !isPartitionPack(all.at(i)); ++i) {
        if (all.at(i).keyBytes == PrimerKey)
            return inserted(file, all.at(i).value + all.at(i).length, sets);
    }
    return QByteArray();
}

QByteArray withEmptyPartitionsBeforeFooter(const QByteArray &file, int count)
{
    return withPartitionsBeforeFooter(file, count, [](int, quint64 self, quint64 previous, quint64 footer) {
        return emptyBodyPartition(self, previous, footer);
    });
}

QByteArray withEssencePartitionsBeforeFooter(const QByteArray &file, const QList<quint64> &bodyOffsets)
{
    return withPartitionsBeforeFooter(
        file, bodyOffsets.size(), [&bodyOffsets](int i, quint64 self, quint64 previous, quint64 footer) {
            // value() gives 0 beyond the end, which the trial call for index 0 needs when the list
            // is empty.
            return bodyPartition(self, previous, footer, 1, bodyOffsets.value(i));
        });
}

QByteArray strayComponents(int clips, int sequences)
{
    QByteArray bytes;
    for (int i = 0; i < clips; ++i)
        bytes += set(0x11, item(0x3C0A, uid('c', i)) + item(0x0202, be64(25)) + item(0x1201, be64(0)));
    // Rounded down: 10 clips in 3 sequences give 3 each, and the last clip is in no sequence. No
    // track is written that refers to these sequences.
    const int share = sequences > 0 ? clips / sequences : 0;
    for (int s = 0; s < sequences; ++s) {
        QList<QByteArray> components;
        for (int i = s * share; i < (s + 1) * share; ++i)
            components << uid('c', i);
        bytes += set(0x0F, item(0x3C0A, uid('s', s)) + item(0x1001, batch(components)));
    }
    return bytes;
}

// Writes sequences whose components do not exist, then whole packages whose clip and second
// component come before the track that leads to them. Its 'c' and 's' uids overlap those of
// strayComponents(), so both results in one file would repeat uids.
QByteArray componentsAheadOfTracks(int packages, int straySequences, int componentsEach)
{
    QByteArray bytes;
    int missing = 0;
    for (int s = 0; s < straySequences; ++s) {
        QList<QByteArray> components;
        // No set is written under a 'z' uid, and the running number keeps these dangling
        // references distinct across sequences.
        for (int i = 0; i < componentsEach; ++i)
            components << uid('z', missing++);
        // Numbered from `packages` up, as the packages' own sequences use 0 to packages - 1.
        bytes += set(0x0F, item(0x3C0A, uid('s', packages + s)) + item(0x1001, batch(components)));
    }
    for (int p = 0; p < packages; ++p) {
        const QByteArray umid = QByteArray::fromHex("060a2b340101010501010d2013000000") + uid('p', p);
        // The references run from package to track 't', from there to sequence 's', and on to its
        // components 'c' and 'k'.
        bytes +=
            set(0x37, item(0x3C0A, uid('p', p)) + item(0x4401, umid) + item(0x4403, batch({uid('t', p)})));
        bytes += set(0x11, item(0x3C0A, uid('c', p)) + item(0x0202, be64(25)));
        bytes += set(0x14, item(0x3C0A, uid('k', p)));
        bytes += set(0x3B, item(0x3C0A, uid('t', p)) + item(0x4801, be32(quint32(p + 1))) +
                               item(0x4803, uid('s', p)));
        bytes += set(0x0F, item(0x3C0A, uid('s', p)) + item(0x1001, batch({uid('c', p), uid('k', p)})));
    }
    return bytes;
}

} // namespace WideMxf

} // namespace TestSupport
