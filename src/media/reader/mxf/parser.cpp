/*
 * Turns the bytes of one device into KLV packets and typed values. readPacket puts m_cursor at an
 * offset, has readKeyAndLength decode a key and length there, and turns to findKey when that
 * fails; the packet it returns carries the range of its value, not the bytes. The value readers
 * take such ranges and fetch them through readAt, whose window serves packet walking and value
 * reading alike. A returned packet moves m_position to its end, so nextPacket depends on the
 * packet call or setPosition before it; value reads leave m_position alone.
 */
#include "media/reader/mxf/parser.h"

#include "media/reader/mxf/localset.h"
#include "media/reader/mxf/localtags.h"

#include <QDebug>
#include <QIODevice>

#include <cstring>
#include <limits>

namespace Mxf {

namespace {

// Small reads are served from a window of this many bytes; larger ones go
// to the device in one piece.
constexpr qint64 WindowBytes = 8192;
// Larger than WindowBytes, so the reads of a key search go straight to the device and leave the
// window in place.
constexpr qint64 SearchChunk = 16384;
// The most bytes one local set or batch may span.
constexpr qint64 MaxTableBytes = qint64(64) << 20;

// Folds the bytes into a number, first byte most significant: 01 02 gives 1 * 256 + 2 = 258. The
// width may be 8 at most to fit the result.
quint64 bigEndian(const char *bytes, int width)
{
    quint64 value = 0;
    for (int i = 0; i < width; ++i)
        value = (value << 8) | quint8(bytes[i]);
    return value;
}

const quint8 LittleEndianIndirect[17] = {0x4C, 0x00, 0x02, 0x10, 0x01, 0x00, 0x00, 0x00, 0x00,
                                         0x06, 0x0E, 0x2B, 0x34, 0x01, 0x04, 0x01, 0x01};
const quint8 BigEndianIndirect[17] = {0x42, 0x01, 0x10, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00,
                                      0x06, 0x0E, 0x2B, 0x34, 0x01, 0x04, 0x01, 0x01};

bool startsWith(const QByteArray &bytes, const quint8 *prefix, int n)
{
    return bytes.size() >= n && std::memcmp(bytes.constData(), prefix, size_t(n)) == 0;
}

// Ends at the first zero unit, so padding after a terminator is dropped. The bytes 00 41 give 'A'
// in big-endian order, 41 00 in little-endian order.
QString decodeUtf16(const char *data, int size, bool bigEndianOrder)
{
    QString text;
    text.reserve(size / 2);
    for (int i = 0; i + 1 < size; i += 2) {
        const quint8 a = quint8(data[i]);
        const quint8 b = quint8(data[i + 1]);
        const ushort unit = bigEndianOrder ? ushort((a << 8) | b) : ushort((b << 8) | a);
        if (unit == 0)
            break;
        text.append(QChar(unit));
    }
    return text;
}

// Needs Key::Size readable bytes at p, as the two AAF keys are compared in full; the SMPTE prefix
// is accepted on four bytes. Branching on the first byte keeps the byte-by-byte search in findKey
// cheap.
bool looksLikeKeyAt(const char *p)
{
    static const Key objectModelRoot = Key::aafObjectModelRoot();
    static const Key objectDirectory = Key::aafObjectDirectory();
    const quint8 first = quint8(p[0]);
    if (first == 0x06)
        return quint8(p[1]) == 0x0E && quint8(p[2]) == 0x2B && quint8(p[3]) == 0x34;
    if (first == 0x80)
        return std::memcmp(p, objectModelRoot.bytes().constData(), Key::Size) == 0;
    if (first == 0x96)
        return std::memcmp(p, objectDirectory.bytes().constData(), Key::Size) == 0;
    return false;
}

} // namespace

Parser::Parser(QIODevice *device)
    : m_device(device)
{
}

Parser::~Parser() = default;

qint64 Parser::deviceSize() const
{
    // Asked for every packet: a file's size query is a system call, which
    // for a file of many small sets cost more than reading them.
    if (m_deviceSize < 0)
        m_deviceSize = m_device ? m_device->size() : 0;
    return m_deviceSize;
}

bool Parser::looksLikeKey(const QByteArray &bytes)
{
    return bytes.size() == Key::Size && looksLikeKeyAt(bytes.constData());
}

// Answers from the window when it holds the whole request, straight from the device when n is
// WindowBytes or more, and otherwise by refilling the window. A short result near the end of the
// device still counts as success, so callers have to check the size they got.
bool Parser::readAt(qint64 offset, qint64 n, QByteArray *out)
{
    out->clear();
    if (!m_device || offset < 0) {
        qWarning() << "failed to seek";
        return false;
    }
    if (n <= 0)
        return true;
    if (m_windowOffset >= 0 && offset >= m_windowOffset && offset + n <= m_windowOffset + m_window.size()) {
        *out = m_window.mid(int(offset - m_windowOffset), int(n));
        return true;
    }
    if (n >= WindowBytes) {
        if (!m_device->seek(offset)) {
            qWarning() << "failed to seek";
            return false;
        }
        *out = m_device->read(n);
        return true;
    }
    // A read before the window is a walk back through the partitions: the
    // new window reaches back as far as it reaches on, so that the packs
    // before this one come from the same device read.
    const qint64 start = m_windowOffset >= 0 && offset < m_windowOffset
        ? qMax<qint64>(0, qMax(offset - WindowBytes / 2, offset + n - WindowBytes))
        : offset;
    // For 16 bytes at 100000 with the window at 110000, start is the larger of 95904 and 91824.
    // For 6000 bytes there the second term wins with 97808, and the window ends exactly where the
    // request does.
    if (!m_device->seek(start)) {
        qWarning() << "failed to seek";
        return false;
    }
    // The window and its offset change together, after the seek has worked, so a failed seek
    // leaves the old pair valid.
    m_window = m_device->read(WindowBytes);
    m_windowOffset = start;
    *out = m_window.mid(int(offset - start), int(n));
    return true;
}

// Remembers the end of the run-in once it is found. Without a key m_firstKeyOffset stays -1, the
// read starts at offset 0 and a later call searches again.
KlvPacket Parser::firstPacket()
{
    if (m_firstKeyOffset == -1) {
        m_cursor = 0;
        if (findKey())
            m_firstKeyOffset = m_cursor;
    }
    return packetAt(m_firstKeyOffset >= 0 ? m_firstKeyOffset : 0);
}

KlvPacket Parser::packetAt(qint64 offset)
{
    return readPacket(offset, false);
}

KlvPacket Parser::packetAtSkippingFill(qint64 offset)
{
    return readPacket(offset, true);
}

KlvPacket Parser::nextPacket()
{
    return readPacket(m_position, false);
}

// Alternates between decoding at m_cursor and searching for the next key until a packet is
// accepted or the data ends. m_position changes here only when a packet is returned, so after a
// null packet nextPacket tries the same place again.
KlvPacket Parser::readPacket(qint64 offset, bool skipFill)
{
    if (!m_device || offset < 0) {
        qWarning() << "failed to seek";
        return KlvPacket();
    }
    m_cursor = offset;
    if (m_cursor >= deviceSize())
        return KlvPacket();
    static const Key fill = Key::klvFill();
    forever {
        const KlvPacket packet = readKeyAndLength();
        if (!packet.isNull()) {
            if (!skipFill || packet.key() != fill) {
                m_position = packet.end();
                return packet;
            }
            qDebug() << "skipping fill";
        }
        // The search starts where the rejected bytes (or the fill's length) end.
        if (!findKey() || m_cursor >= deviceSize())
            return KlvPacket();
    }
}

// Moves m_cursor over what it has read even when the result is a null packet. readPacket relies on
// that: its search for the next key starts after the bytes rejected here, so the loop makes
// progress.
KlvPacket Parser::readKeyAndLength()
{
    const qint64 keyOffset = m_cursor;
    QByteArray key;
    if (!readAt(m_cursor, Key::Size, &key))
        return KlvPacket();
    m_cursor += key.size();
    if (key.size() < Key::Size) {
        qWarning() << "failed to read 16 bytes of key";
        return KlvPacket();
    }
    if (!looksLikeKey(key)) {
        qWarning().noquote() << "doesn't look like a key: " << QString::fromLatin1(key.toHex());
        return KlvPacket();
    }
    QByteArray first;
    if (!readAt(m_cursor, 1, &first) || first.isEmpty())
        return KlvPacket();
    m_cursor += 1;
    quint64 length = quint8(first.at(0));
    // Below 0x80 the first byte is the length itself; from there up, its low seven bits count the
    // length bytes that follow. 83 00 40 00 means three bytes and a length of 0x4000 = 16384,
    // while 80 gives length 0.
    if (length >= 0x80) {
        const int n = int(length & 0x7F);
        length = 0;
        if (n > 0) {
            QByteArray bytes;
            if (!readAt(m_cursor, n, &bytes) || bytes.size() < n)
                return KlvPacket();
            m_cursor += n;
            for (int i = 0; i < n; ++i)
                length = (length << 8) | quint8(bytes.at(i));
        }
    }
    if (length == std::numeric_limits<quint64>::max())
        return KlvPacket();
    // Subtracting the cursor avoids an overflow and guarantees that the packet's end fits in a
    // qint64. The length may still exceed the device; bytesFromSection tests that when the value
    // is read.
    if (length > quint64(std::numeric_limits<qint64>::max() - m_cursor)) {
        qWarning() << "Mxf::Parser: length out of range" << length << "at" << keyOffset;
        return KlvPacket();
    }
    return KlvPacket(this, keyOffset, Key(key), Media::ByteRange(m_cursor, qint64(length)));
}

// On success m_cursor stands at the first byte of the key. passed counts the offsets ruled out, so
// start + passed is the file offset of buffer index i. The limit is tested between chunks, not at
// each byte.
bool Parser::findKey()
{
    const qint64 start = m_cursor;
    qint64 passed = 0;
    QByteArray buffer;
    forever {
        if (m_cursor >= deviceSize() || passed >= SearchLimit) {
            qWarning() << "no key found before eof or limit";
            return false;
        }
        QByteArray chunk;
        if (!readAt(m_cursor, SearchChunk, &chunk))
            return false;
        if (chunk.isEmpty()) {
            qWarning() << "failed to read";
            return false;
        }
        m_cursor += chunk.size();
        buffer += chunk;
        int i = 0;
        while (buffer.size() - i >= Key::Size) {
            // Up to 15 bytes stay in the buffer for the next chunk, so a key that straddles two
            // chunks is found. For a key 20000 bytes after start, the first full chunk rules out
            // 16369 offsets and the second brings passed to 20000.
            if (looksLikeKeyAt(buffer.constData() + i)) {
                m_cursor = start + passed;
                return true;
            }
            ++i;
            ++passed;
        }
        buffer = buffer.mid(i);
    }
}

// Takes the last four bytes as the distance from the end of the device back to the key: in a file
// of 10000 bytes, 60 leads to offset 9940. If no key stands there, packetAt searches on and may
// return some other packet.
KlvPacket Parser::randomIndexPack()
{
    const qint64 size = deviceSize();
    if (size < 4)
        return KlvPacket();
    QByteArray tail;
    if (!readAt(size - 4, 4, &tail) || tail.size() < 4)
        return KlvPacket();
    const quint32 length = quint32(bigEndian(tail.constData(), 4));
    if (quint64(length) > quint64(size)) {
        qWarning() << "Mxf::Parser::randomIndexPack: bad size" << length;
        return KlvPacket();
    }
    return packetAt(size - length);
}

// All or nothing: the result has the length of the range or is empty. The limit and the device
// size are tested before readAt, so a corrupt length causes no allocation.
QByteArray Parser::bytesFromSection(const Media::ByteRange &range)
{
    if (range.offset() < 0) {
        qWarning() << "failed to seek";
        return QByteArray();
    }
    if (range.length() <= 0)
        return QByteArray();
    if (range.length() > MaxValueBytes) {
        qWarning() << "Mxf::Parser: value too large" << range.length() << "bytes at" << range.offset();
        return QByteArray();
    }
    QByteArray bytes;
    if (range.length() > deviceSize() - range.offset() || !readAt(range.offset(), range.length(), &bytes)
        || bytes.size() < range.length()) {
        qWarning() << "failed to read" << range.length() << "bytes";
        return QByteArray();
    }
    return bytes;
}

// Accepts a range that differs from the width. A longer one keeps its last width bytes, so 00 01
// 02 at width 2 gives 258; a shorter one gives its plain value, so a lone 05 at width 4 gives 5. A
// failed read gives 0, which callers cannot tell from a stored 0.
quint64 Parser::fixedWidth(const Media::ByteRange &range, int width, const char *longerWarning)
{
    Media::ByteRange r = range;
    if (r.length() > width) {
        qWarning() << longerWarning;
        r = Media::ByteRange(r.offset() + r.length() - width, width);
    }
    if (r.offset() < 0) {
        qWarning() << "failed to seek";
        return 0;
    }
    if (r.length() <= 0)
        return 0;
    QByteArray bytes;
    if (!readAt(r.offset(), r.length(), &bytes))
        return 0;
    quint64 value = 0;
    // Bytes beyond the end of the device count as 0 but still shift the value: if 12 34 is all
    // that remains of four bytes, the result is 0x12340000.
    for (int i = 0; i < r.length(); ++i) {
        quint8 byte = 0;
        if (i < bytes.size())
            byte = quint8(bytes.at(i));
        else
            qWarning() << "failed to read char";
        value = (value << 8) | byte;
    }
    return value;
}

quint8 Parser::int8FromSection(const Media::ByteRange &range)
{
    return quint8(fixedWidth(range, 1, "int8FromSection - longer than 1 byte"));
}

quint16 Parser::uint16FromSection(const Media::ByteRange &range)
{
    return quint16(fixedWidth(range, 2, "uint16FromSection - longer than 2 bytes"));
}

quint32 Parser::int32FromSection(const Media::ByteRange &range)
{
    return quint32(fixedWidth(range, 4, "int32FromSection - longer than 4 bytes"));
}

quint64 Parser::int64FromSection(const Media::ByteRange &range)
{
    return fixedWidth(range, 8, "int64FromSection - longer than 8 bytes");
}

// Text without either prefix is taken as big-endian. An odd number of text bytes gives a null
// string, with a warning for the little-endian form alone.
QString Parser::utf16FromBytes(const QByteArray &bytes)
{
    if (startsWith(bytes, LittleEndianIndirect, 17)) {
        const int n = bytes.size() - 17;
        if (n % 2 != 0) {
            qWarning() << "Mxf::Parser: odd number of bytes in UTF16 string";
            return QString();
        }
        return decodeUtf16(bytes.constData() + 17, n, false);
    }
    const int skip = startsWith(bytes, BigEndianIndirect, 17) ? 17 : 0;
    const int n = bytes.size() - skip;
    if (n % 2 != 0)
        return QString();
    return decodeUtf16(bytes.constData() + skip, n, true);
}

QString Parser::utf16String(const Media::ByteRange &range)
{
    return utf16FromBytes(bytesFromSection(range));
}

// Two bytes of year, then one each for month, day, hour, minute, second and a count of 4 ms steps:
// a last byte of 25 means 100 ms. Eight zero bytes give a null QDateTime, as a failed read does.
QDateTime Parser::timestamp(const Media::ByteRange &range)
{
    if (range.length() != 8) {
        qWarning() << "Mxf::Parser: unexpected size of timestamp value";
        return QDateTime();
    }
    const QByteArray b = bytesFromSection(range);
    if (b.size() != 8)
        return QDateTime();
    if (b == QByteArray(8, '\0'))
        return QDateTime();
    const int year = int(bigEndian(b.constData(), 2));
    const QDate date(year, quint8(b.at(2)), quint8(b.at(3)));
    const QTime time(quint8(b.at(4)), quint8(b.at(5)), quint8(b.at(6)), quint8(b.at(7)) * 4);
    return QDateTime(date, time, Qt::UTC);
}

Umid Parser::umid(const Media::ByteRange &range)
{
    if (range.length() != Umid::Size) {
        qWarning() << "Mxf::Parser: unexpected size of umid value";
        return Umid();
    }
    const QByteArray bytes = bytesFromSection(range);
    return bytes.size() == Umid::Size ? Umid(bytes) : Umid();
}

QUuid Parser::uuidFromBytes(const QByteArray &bytes)
{
    return bytes.size() == 16 ? QUuid::fromRfc4122(bytes) : QUuid();
}

QUuid Parser::uuid(const Media::ByteRange &range)
{
    if (range.length() != 16) {
        qWarning() << "Mxf::Parser: unexpected size of uuid value";
        return QUuid();
    }
    return uuidFromBytes(bytesFromSection(range));
}

// Here count and size are raw numbers from the file, not yet compared with the room; callers must
// pass them to entriesFit before they walk the entries. On false both are left unset.
bool Parser::batch(const Media::ByteRange &range, const char *operation, QByteArray *bytes, quint32 *count,
                   quint32 *size)
{
    const QByteArray name(operation);
    if (range.offset() < 0) {
        qWarning() << "failed to seek";
        return false;
    }
    if (range.length() < 8) {
        qWarning() << (name + ": section too small").constData();
        return false;
    }
    if (range.length() > MaxTableBytes) {
        qWarning() << (name + ": section too large").constData() << range.length();
        return false;
    }
    *bytes = bytesFromSection(range);
    if (bytes->size() != range.length())
        return false;
    *count = quint32(bigEndian(bytes->constData(), 4));
    *size = quint32(bigEndian(bytes->constData() + 4, 4));
    return true;
}

namespace {

// The count and entry size against the room of a batch; false (with the
// operation's warning) when the entries do not fit. Entries of length 0
// would let any count pass, so they are refused too.
bool entriesFit(const char *operation, quint32 count, quint32 size, qint64 room)
{
    const QByteArray name(operation);
    // Both factors are below 2^32, so the product cannot overflow. Three entries of 16 bytes need
    // 48: a room of 48 fits, 50 fits with a warning and 40 is refused.
    const quint64 needed = quint64(count) * size;
    if (needed > quint64(room) || (size == 0 && count > 0)) {
        qWarning() << (name + ": bad entry count/size").constData() << count << size << room;
        return false;
    }
    if (needed < quint64(room))
        qWarning() << (name + ": excess space past entries").constData() << count << size << room;
    // Entries of at least one byte, in a room that batch has capped, also keep count within the
    // int that the callers pass to reserve.
    return true;
}

} // namespace

// An entry needs six bytes: one, one and four. The stride is the size stated in the file, so
// longer entries are read too and their extra bytes passed over.
QList<DeltaEntry> Parser::parseDeltaEntryArray(const Media::ByteRange &range)
{
    QByteArray bytes;
    quint32 count = 0, size = 0;
    if (!batch(range, "parseDeltaEntryArray", &bytes, &count, &size)
        || !entriesFit("parseDeltaEntryArray", count, size, range.length() - 8))
        return {};
    if (count > 0 && size < 6)
        return {};
    QList<DeltaEntry> entries;
    entries.reserve(int(count));
    for (quint32 i = 0; i < count; ++i) {
        const char *p = bytes.constData() + 8 + qint64(i) * size;
        DeltaEntry entry;
        entry.positionTableIndex = qint8(p[0]);
        entry.slice = qint8(p[1]);
        entry.elementDelta = quint32(bigEndian(p + 2, 4));
        entries << entry;
    }
    return entries;
}

// An entry is 11 fixed bytes plus four for each slice after the first, so a sliceCount of 3 needs
// at least 19; 0 counts as 1. A smaller entry size is refused, as reading the slice offsets would
// run into the next entry or past the buffer.
QList<IndexEntry> Parser::parseIndexEntryArray(const Media::ByteRange &range, int sliceCount)
{
    QByteArray bytes;
    quint32 count = 0, size = 0;
    if (!batch(range, "parseIndexEntryArray", &bytes, &count, &size)
        || !entriesFit("parseIndexEntryArray", count, size, range.length() - 8))
        return {};
    const int slices = qMax(1, sliceCount);
    if (count > 0 && qint64(size) < 11 + 4 * qint64(slices - 1))
        return {};
    QList<IndexEntry> entries;
    entries.reserve(int(count));
    for (quint32 i = 0; i < count; ++i) {
        const char *p = bytes.constData() + 8 + qint64(i) * size;
        IndexEntry entry;
        entry.temporalOffset = qint8(p[0]);
        entry.keyFrameOffset = qint8(p[1]);
        entry.flags = quint8(p[2]);
        entry.streamOffset = qint64(bigEndian(p + 3, 8));
        for (int j = 0; j < slices - 1; ++j)
            entry.sliceOffsets << quint32(bigEndian(p + 11 + 4 * j, 4));
        entries << entry;
    }
    return entries;
}

QList<quint32> Parser::parseInt32Array(const Media::ByteRange &range)
{
    QByteArray bytes;
    quint32 count = 0, size = 0;
    if (!batch(range, "parseInt32Array", &bytes, &count, &size))
        return {};
    if (size != 4) {
        qWarning() << "parseInt32Array: bad entry size" << size << 4;
        return {};
    }
    if (!entriesFit("parseInt32Array", count, size, range.length() - 8))
        return {};
    QList<quint32> values;
    values.reserve(int(count));
    for (quint32 i = 0; i < count; ++i)
        values << quint32(bigEndian(bytes.constData() + 8 + qint64(i) * 4, 4));
    return values;
}

// Entries of a wrong size become null QUuids, so the list keeps the count stated in the file. An
// empty list means an empty or a rejected batch.
QList<QUuid> Parser::parseUuidArray(const Media::ByteRange &range)
{
    QByteArray bytes;
    quint32 count = 0, size = 0;
    if (!batch(range, "parseUuidArray", &bytes, &count, &size)
        || !entriesFit("parseUuidArray", count, size, range.length() - 8))
        return {};
    QList<QUuid> uuids;
    uuids.reserve(int(count));
    // Entries of another size name nothing; one warning for the batch, as it
    // may hold tens of thousands.
    if (size != 16) {
        qWarning() << "Mxf::Parser: unexpected size of uuid value" << size << "in a batch of" << count;
        for (quint32 i = 0; i < count; ++i)
            uuids << QUuid();
        return uuids;
    }
    for (quint32 i = 0; i < count; ++i)
        uuids << uuidFromBytes(bytes.mid(int(8 + qint64(i) * size), int(size)));
    return uuids;
}

// Walks the items (two bytes of tag, two of length, then the value) and records where the values
// lie, as ranges in file coordinates, without decoding them. A trailing piece too short for a tag
// and length drops the whole set.
LocalSet Parser::parseLocalSet(const Media::ByteRange &range)
{
    LocalSet set(this);
    const qint64 length = range.length();
    if (length <= 0)
        return set;
    if (length > MaxTableBytes) {
        qWarning() << "Mxf::Parser: local set too large" << length << "bytes at" << range.offset();
        return LocalSet();
    }
    const QByteArray bytes = bytesFromSection(range);
    if (bytes.size() != length)
        return LocalSet();
    qint64 p = 0;
    while (p < length) {
        if (p + 4 > length)
            return LocalSet();
        const quint16 tag = quint16(bigEndian(bytes.constData() + p, 2));
        qint64 itemLength = qint64(bigEndian(bytes.constData() + p + 2, 2));
        if (itemLength == 0xFFFF)
            itemLength = length - (p + 4);
        // Some writers store the 16-bit length of an index entry array modulo
        // 65536 when the array is larger; its own count and entry size then give
        // the real extent, as long as that stays inside the set.
        if (tag == Tags::IndexEntryArray.value() && itemLength >= 8 && p + 4 + 8 <= length) {
            const quint64 count = bigEndian(bytes.constData() + p + 4, 4);
            const quint64 size = bigEndian(bytes.constData() + p + 8, 4);
            const quint64 stated = 8 + count * size; // both below 2^32: no overflow
            // With 6000 entries of 11 bytes the array takes 8 + 66000 = 66008 bytes, stored as
            // 66008 - 65536 = 472. The three tests hold and itemLength becomes 66008; otherwise
            // the walk would go on inside the array and read entries as tags.
            if (stated > quint64(itemLength) && stated <= quint64(length - (p + 4))
                && (stated & 0xFFFF) == quint64(itemLength)) {
                qWarning() << "Mxf::Parser: index entry array longer than its 16-bit length, taking"
                           << stated << "bytes at" << range.offset() + p;
                itemLength = qint64(stated);
            }
        }
        set.insert(LocalTag(tag), Media::ByteRange(range.offset() + p + 4, itemLength));
        p += 4 + itemLength;
    }
    return set;
}

// Reads fields at fixed offsets from the start of the range, the last at bytes 60 to 63. A field
// past the end of the file becomes 0 without affecting the others. packSize is the caller's
// number, not one from the pack.
PartitionPack Parser::parsePartitionPack(const Media::ByteRange &range, quint32 packetSize)
{
    const qint64 start = range.offset();
    PartitionPack pack;
    pack.majorVersion = uint16FromSection(Media::ByteRange(start, 2));
    pack.minorVersion = uint16FromSection(Media::ByteRange(start + 2, 2));
    pack.kagSize = int32FromSection(Media::ByteRange(start + 4, 4));
    pack.thisPartition = int64FromSection(Media::ByteRange(start + 8, 8));
    pack.previousPartition = int64FromSection(Media::ByteRange(start + 16, 8));
    pack.footerPartition = int64FromSection(Media::ByteRange(start + 24, 8));
    pack.headerByteCount = int64FromSection(Media::ByteRange(start + 32, 8));
    pack.indexByteCount = int64FromSection(Media::ByteRange(start + 40, 8));
    pack.indexSid = int32FromSection(Media::ByteRange(start + 48, 4));
    pack.bodyOffset = int64FromSection(Media::ByteRange(start + 52, 8));
    pack.bodySid = int32FromSection(Media::ByteRange(start + 60, 4));
    pack.packSize = packetSize;
    return pack;
}

// The pack is a row of 12-byte entries closed by a four-byte length, which is not returned. A
// range of 40 bytes holds (40 - 4) / 12 = 3 entries; a remainder in that division gives an empty
// list.
QList<RandomIndexEntry> Parser::parseRandomIndexPack(const Media::ByteRange &range)
{
    const qint64 length = range.length();
    if (length < 4 || (length - 4) % 12 != 0 || length > MaxTableBytes) {
        qWarning() << "Mxf::Parser: unexpected size of random index pack";
        return {};
    }
    const QByteArray bytes = bytesFromSection(range);
    if (bytes.size() != length)
        return {};
    QList<RandomIndexEntry> entries;
    for (qint64 i = 0; i < (length - 4) / 12; ++i) {
        RandomIndexEntry entry;
        entry.bodySid = quint32(bigEndian(bytes.constData() + 12 * i, 4));
        entry.byteOffset = bigEndian(bytes.constData() + 12 * i + 4, 8);
        entries << entry;
    }
    return entries;
}

} // namespace Mxf
