/*
 * Maps local tags to byte ranges and decodes a value only when a getter asks for it. Each getter
 * looks up the range with find() and passes it to the parser. The scalar getters give nullopt for
 * a missing tag, while the others give an empty or null object, so there a missing tag looks the
 * same as an empty value.
 */
#include "media/reader/mxf/localset.h"

#include "media/reader/mxf/parser.h"

#include <QDebug>

namespace Mxf {

// The last range inserted for a tag wins, with a warning for the one it replaces.
void LocalSet::insert(const LocalTag &tag, const Media::ByteRange &range)
{
    auto it = m_items.find(tag);
    if (it != m_items.end()) {
        qWarning() << "Mxf::LocalSet: replacing value for tag" << tag;
        it.value() = range;
        return;
    }
    m_items.insert(tag, range);
}

bool LocalSet::find(const LocalTag &tag, Media::ByteRange *range) const
{
    // Every getter relies on this test: once find() succeeds, the parser is non-null and can be
    // used without another check. On failure the range is left untouched.
    if (!m_parser)
        return false;
    const auto it = m_items.constFind(tag);
    if (it == m_items.constEnd())
        return false;
    *range = it.value();
    return true;
}

// The scalar specialisations differ only in the parser call and the cast; none compares the
// range's length with the type's size.
template<>
std::optional<bool> LocalSet::value<bool>(const LocalTag &tag) const
{
    Media::ByteRange r;
    if (!find(tag, &r))
        return std::nullopt;
    return m_parser->boolFromSection(r);
}

template<>
std::optional<qint8> LocalSet::value<qint8>(const LocalTag &tag) const
{
    Media::ByteRange r;
    if (!find(tag, &r))
        return std::nullopt;
    // The cast reinterprets the byte as signed, so 0xFF becomes -1.
    return qint8(m_parser->int8FromSection(r));
}

template<>
std::optional<quint8> LocalSet::value<quint8>(const LocalTag &tag) const
{
    Media::ByteRange r;
    if (!find(tag, &r))
        return std::nullopt;
    return m_parser->int8FromSection(r);
}

template<>
std::optional<quint16> LocalSet::value<quint16>(const LocalTag &tag) const
{
    Media::ByteRange r;
    if (!find(tag, &r))
        return std::nullopt;
    return m_parser->uint16FromSection(r);
}

template<>
std::optional<qint32> LocalSet::value<qint32>(const LocalTag &tag) const
{
    Media::ByteRange r;
    if (!find(tag, &r))
        return std::nullopt;
    // The 32-bit parser call serves both signs; here 0xFFFFFFFF reads as -1, in the unsigned
    // version as 4294967295.
    return qint32(m_parser->int32FromSection(r));
}

template<>
std::optional<quint32> LocalSet::value<quint32>(const LocalTag &tag) const
{
    Media::ByteRange r;
    if (!find(tag, &r))
        return std::nullopt;
    return m_parser->int32FromSection(r);
}

template<>
std::optional<qint64> LocalSet::value<qint64>(const LocalTag &tag) const
{
    Media::ByteRange r;
    if (!find(tag, &r))
        return std::nullopt;
    return qint64(m_parser->int64FromSection(r));
}

// A missing tag gives an empty key silently, a value of the wrong length gives one with a warning.
Key LocalSet::keyValue(const LocalTag &tag) const
{
    Media::ByteRange r;
    if (!find(tag, &r))
        return Key();
    if (r.length() != Key::Size) {
        // Not read at all: only 16 bytes can make a key.
        qWarning() << "Mxf::Key::fromSixteenByteArray: not 16 bytes";
        return Key();
    }
    // Tests the size again on the bytes actually returned, so any other count still ends as an
    // empty key.
    return Key::fromSixteenByteArray(m_parser->bytesFromSection(r));
}

QString LocalSet::stringValue(const LocalTag &tag) const
{
    Media::ByteRange r;
    return find(tag, &r) ? m_parser->utf16String(r) : QString();
}

QDateTime LocalSet::dateTimeValue(const LocalTag &tag) const
{
    Media::ByteRange r;
    return find(tag, &r) ? m_parser->timestamp(r) : QDateTime();
}

QByteArray LocalSet::umidValue(const LocalTag &tag) const
{
    Media::ByteRange r;
    return find(tag, &r) ? m_parser->umid(r).bytes() : QByteArray();
}

QUuid LocalSet::uuidValue(const LocalTag &tag) const
{
    Media::ByteRange r;
    return find(tag, &r) ? m_parser->uuid(r) : QUuid();
}

QList<QUuid> LocalSet::uuidArray(const LocalTag &tag) const
{
    Media::ByteRange r;
    return find(tag, &r) ? m_parser->parseUuidArray(r) : QList<QUuid>();
}

QList<int> LocalSet::int32Array(const LocalTag &tag) const
{
    Media::ByteRange r;
    if (!find(tag, &r))
        return {};
    QList<int> values;
    // Elements arrive unsigned and are converted one by one, so 0xFFFFFFFE is stored as -2.
    for (const quint32 v : m_parser->parseInt32Array(r))
        values << int(v);
    return values;
}

QList<DeltaEntry> LocalSet::deltaEntryArray(const LocalTag &tag) const
{
    Media::ByteRange r;
    return find(tag, &r) ? m_parser->parseDeltaEntryArray(r) : QList<DeltaEntry>();
}

// The slice count is not found in this array; it comes from the delta entries of the same set,
// which IndexTableSegment therefore reads first.
QList<IndexEntry> LocalSet::indexEntryArray(const LocalTag &tag, int sliceCount) const
{
    Media::ByteRange r;
    return find(tag, &r) ? m_parser->parseIndexEntryArray(r, sliceCount) : QList<IndexEntry>();
}

} // namespace Mxf
