#pragma once

#include "media/reader/byterange.h"
#include "media/reader/mxf/key.h"
#include "media/reader/mxf/partitionpack.h"
#include "media/reader/mxf/randomindexentry.h"

#include <QList>

namespace Mxf {

class LocalSet;
class Parser;

//! One KLV packet as read: where its key starts, its key and the range of
//! its value in the file. The value is read only when asked for, through
//! the parser that found the packet. The null packet has no parser.
class KlvPacket
{
public:
    KlvPacket() = default;
    KlvPacket(Parser *parser, qint64 keyOffset, const Key &key, const Media::ByteRange &value);

    bool isNull() const { return m_parser == nullptr; }
    Parser *parser() const { return m_parser; }
    const Key &key() const { return m_key; }
    const Media::ByteRange &value() const { return m_value; }
    qint64 keyOffset() const { return m_keyOffset; }
    qint64 valueOffset() const { return m_value.offset(); }
    qint64 valueLength() const { return m_value.length(); }
    //! The first byte after the value.
    qint64 end() const { return m_value.end(); }

    QByteArray bytes() const;
    LocalSet localSet() const;
    PartitionPack partitionPack() const;
    QList<RandomIndexEntry> randomIndexEntries() const;

private:
    Parser *m_parser = nullptr;
    qint64 m_keyOffset = 0;
    Key m_key;
    Media::ByteRange m_value;
};

} // namespace Mxf
