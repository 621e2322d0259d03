#pragma once

#include "media/reader/byterange.h"
#include "media/reader/mxf/deltaentry.h"
#include "media/reader/mxf/indexentry.h"
#include "media/reader/mxf/key.h"
#include "media/reader/mxf/localtag.h"

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QUuid>

#include <optional>

namespace Mxf {

class Parser;

//! The items of one local set: each tag with the byte range of its value.
//! Values are read only when asked for, through the parser. An absent tag
//! gives the neutral value (not present, empty, null) without a message;
//! a present one is present even when its read fails. Copies share the map.
class LocalSet
{
public:
    LocalSet() = default;
    explicit LocalSet(Parser *parser) : m_parser(parser) {}

    Parser *parser() const { return m_parser; }
    //! A later item of a tag replaces the earlier one, with a warning.
    void insert(const LocalTag &tag, const Media::ByteRange &range);
    //! In ascending order.
    QList<LocalTag> tags() const { return m_items.keys(); }
    bool contains(const LocalTag &tag) const { return m_items.contains(tag); }
    Media::ByteRange range(const LocalTag &tag) const { return m_items.value(tag); }
    int size() const { return m_items.size(); }

    //! bool, qint8, quint8, quint16, qint32, quint32 or qint64, big-endian.
    template<typename T>
    std::optional<T> value(const LocalTag &tag) const;

    Key keyValue(const LocalTag &tag) const;
    QString stringValue(const LocalTag &tag) const;
    QDateTime dateTimeValue(const LocalTag &tag) const;
    //! 32 bytes, or empty.
    QByteArray umidValue(const LocalTag &tag) const;
    QUuid uuidValue(const LocalTag &tag) const;
    QList<QUuid> uuidArray(const LocalTag &tag) const;
    QList<int> int32Array(const LocalTag &tag) const;
    QList<DeltaEntry> deltaEntryArray(const LocalTag &tag) const;
    QList<IndexEntry> indexEntryArray(const LocalTag &tag, int sliceCount) const;

private:
    bool find(const LocalTag &tag, Media::ByteRange *range) const;

    Parser *m_parser = nullptr;
    QMap<LocalTag, Media::ByteRange> m_items;
};

template<>
std::optional<bool> LocalSet::value<bool>(const LocalTag &tag) const;
template<>
std::optional<qint8> LocalSet::value<qint8>(const LocalTag &tag) const;
template<>
std::optional<quint8> LocalSet::value<quint8>(const LocalTag &tag) const;
template<>
std::optional<quint16> LocalSet::value<quint16>(const LocalTag &tag) const;
template<>
std::optional<qint32> LocalSet::value<qint32>(const LocalTag &tag) const;
template<>
std::optional<quint32> LocalSet::value<quint32>(const LocalTag &tag) const;
template<>
std::optional<qint64> LocalSet::value<qint64>(const LocalTag &tag) const;

} // namespace Mxf
