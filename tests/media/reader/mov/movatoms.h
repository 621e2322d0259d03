#pragma once

// Byte builders for QuickTime atoms in the tests of the QuickTime reader.

#include "util/binaryreader.h"

#include <QBuffer>
#include <QByteArray>
#include <QList>

#include <initializer_list>
#include <memory>

namespace MovAtoms {

inline QByteArray be16(quint32 v)
{
    QByteArray b(2, 0);
    b[0] = char(v >> 8);
    b[1] = char(v);
    return b;
}

inline QByteArray be32(quint32 v)
{
    QByteArray b(4, 0);
    for (int i = 0; i < 4; ++i)
        b[i] = char(v >> (24 - 8 * i));
    return b;
}

inline QByteArray be64(quint64 v)
{
    return be32(quint32(v >> 32)) + be32(quint32(v));
}

inline QByteArray words(std::initializer_list<quint32> values)
{
    QByteArray b;
    for (const quint32 v : values)
        b += be32(v);
    return b;
}

//! A plain atom: size, type, payload.
inline QByteArray atom(const char *type, const QByteArray &payload = QByteArray())
{
    return be32(quint32(payload.size() + 8)) + QByteArray(type, 4) + payload;
}

//! A full atom: version and flags in front of the payload.
inline QByteArray fullAtom(const char *type, quint32 versionFlags, const QByteArray &payload)
{
    return atom(type, be32(versionFlags) + payload);
}

//! A table atom: version and flags 0, the entry count, the entries.
inline QByteArray table(const char *type, int count, const QByteArray &entries)
{
    return fullAtom(type, 0, be32(quint32(count)) + entries);
}

//! An "stsd" of one entry of that format and description data.
inline QByteArray stsd(const char *format, const QByteArray &data = QByteArray())
{
    const QByteArray entry = QByteArray(format, 4) + QByteArray(6, 0) + be16(1) + data;
    return table("stsd", 1, be32(quint32(entry.size() + 4)) + entry);
}

//! A reader over bytes that stay alive with it.
class Bytes
{
public:
    explicit Bytes(const QByteArray &bytes)
        : m_bytes(bytes)
        , m_buffer(&m_bytes)
    {
        m_buffer.open(QIODevice::ReadOnly);
    }
    Binary::Reader reader() { return Binary::Reader(&m_buffer, Binary::Reader::BigEndian); }
    QIODevice *device() { return &m_buffer; }

private:
    QByteArray m_bytes;
    QBuffer m_buffer;
};

//! A video sample description's data (after the 16-byte entry header):
//! version, frame size, depth, colour table id, then extension atoms.
inline QByteArray videoDescription(int version, int width, int height, int depth, int colorTableId,
                                   const QByteArray &extensions = QByteArray())
{
    return be16(quint32(version)) + QByteArray(2 + 4 + 4 + 4, 0) + be16(quint32(width)) + be16(quint32(height))
           + QByteArray(4 + 4 + 4 + 2 + 32, 0) + be16(quint32(depth)) + be16(quint32(colorTableId)) + extensions;
}

//! A version-0 sound description: channels, bits, rate; extension atoms follow.
inline QByteArray soundDescription(int channels, int bits, quint32 rate, const QByteArray &extensions = QByteArray())
{
    return be16(0) + QByteArray(2 + 4, 0) + be16(quint32(channels)) + be16(quint32(bits)) + QByteArray(4, 0)
           + be32(rate << 16) + extensions;
}

//! The 36 bytes of a track matrix from a, b, c, d (16.16) with no translation.
inline QByteArray matrix(qint32 a, qint32 b, qint32 c, qint32 d, qint32 x = 0, qint32 y = 0)
{
    return words({quint32(a), quint32(b), 0, quint32(c), quint32(d), 0, quint32(x), quint32(y), 0x40000000});
}

//! A "tkhd" of version 0 with that matrix.
inline QByteArray tkhd(quint32 trackId, const QByteArray &matrixBytes = matrix(0x10000, 0, 0, 0x10000))
{
    return fullAtom("tkhd", 0, words({0, 0, trackId, 0, 0}) + QByteArray(16, 0) + matrixBytes + words({0, 0}));
}

inline QByteArray mdhd(quint32 timeScale, quint32 duration)
{
    return fullAtom("mdhd", 0, words({0, 0, timeScale, duration}) + words({0}));
}

inline QByteArray hdlr(const char *subtype)
{
    return fullAtom("hdlr", 0, QByteArray("mhlr", 4) + QByteArray(subtype, 4) + QByteArray(12, 0) + QByteArray(1, 0));
}

inline QByteArray mvhd(quint32 timeScale, quint32 duration, quint32 created = 0, quint32 modified = 0)
{
    return fullAtom("mvhd", 0, words({created, modified, timeScale, duration}) + QByteArray(80, 0));
}

//! An "stts" of (count, duration) pairs.
inline QByteArray stts(std::initializer_list<std::pair<quint32, quint32>> entries)
{
    QByteArray b;
    for (const auto &e : entries)
        b += words({e.first, e.second});
    return table("stts", int(entries.size()), b);
}

//! An "stbl" of samples of one constant size in one chunk at an offset.
inline QByteArray simpleStbl(const QByteArray &description, quint32 samples, quint32 duration, quint32 size,
                             quint32 offset, const QByteArray &more = QByteArray())
{
    return atom("stbl", description + stts({{samples, duration}}) + table("stsc", 1, words({1, samples, 1}))
                            + fullAtom("stsz", 0, words({size, samples})) + table("stco", 1, words({offset}))
                            + more);
}

//! A "trak" of a kind ("vmhd", "smhd", "gmhd") with its handler and tables.
inline QByteArray trak(const char *mediaHeader, const char *subtype, quint32 timeScale, quint32 mediaDuration,
                       const QByteArray &stbl, const QByteArray &edts = QByteArray(), quint32 trackId = 1,
                       const QByteArray &matrixBytes = matrix(0x10000, 0, 0, 0x10000))
{
    const QByteArray minf = atom("minf", atom(mediaHeader, QByteArray(8, 0)) + stbl);
    return atom("trak", tkhd(trackId, matrixBytes) + edts
                            + atom("mdia", mdhd(timeScale, mediaDuration) + hdlr(subtype) + minf));
}

//! An "edts" holding an "elst" of (segment duration, media time) edits at rate 1.
inline QByteArray edts(std::initializer_list<std::pair<quint32, quint32>> edits)
{
    QByteArray b;
    for (const auto &e : edits)
        b += words({e.first, e.second, 0x10000});
    return atom("edts", table("elst", int(edits.size()), b));
}

} // namespace MovAtoms
