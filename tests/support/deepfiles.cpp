/*
 * Builds a complete QuickTime movie in memory: small helpers turn numbers into big-endian bytes
 * and put a size and type before a payload, and one function joins the pieces. An atom's size
 * precedes its content, so payloads are finished before they are wrapped, except in the wave
 * chain, whose sizes are computed ahead. No state is kept between calls.
 */
#include "support/deepfiles.h"

#include <QtEndian>

namespace TestSupport::DeepFiles {

namespace {

QByteArray be16(quint16 value)
{
    QByteArray bytes(2, 0);
    qToBigEndian(value, bytes.data());
    return bytes;
}

QByteArray be32(quint32 value)
{
    QByteArray bytes(4, 0);
    qToBigEndian(value, bytes.data());
    return bytes;
}

QByteArray atom(const char *type, const QByteArray &payload = QByteArray())
{
    // The size counts its own four bytes and the four of the type, so an empty payload gives 8.
    return be32(quint32(payload.size() + 8)) + QByteArray(type, 4) + payload;
}

QByteArray fullAtom(const char *type, const QByteArray &payload)
{
    return atom(type, be32(0) + payload);
}

QByteArray words(std::initializer_list<quint32> values)
{
    QByteArray bytes;
    for (const quint32 value : values)
        bytes += be32(value);
    return bytes;
}

} // namespace

QByteArray deepWaveMovie(int depth)
{
    const QByteArray innermost = atom("enda", be16(1));
    // The headers of the nested atoms, outermost first: each one's size
    // takes in every header inside it and the innermost atom.
    QByteArray waves;
    waves.reserve(depth * 8 + innermost.size());
    // Wrapping level by level would copy the growing bytes once per level, so the headers are
    // written in one pass. With depth 3 and the 10-byte innermost atom they say 34, 26 and 18.
    for (int level = 0; level < depth; ++level)
        waves += be32(quint32(8 * (depth - level) + innermost.size())) + QByteArray("wave", 4);
    waves += innermost;
    // Version 0: channels 2, 16 bits, no compression id, 48000 Hz (16.16).
    const QByteArray fields = be16(0) + QByteArray(2 + 4, 0) + be16(2) + be16(16) + QByteArray(4, 0) + be32(48000u << 16);
    // The entry lacks its own size field here; stsd writes it in front as entry.size() + 4.
    const QByteArray entry = QByteArray("twos", 4) + QByteArray(6, 0) + be16(1) + fields + waves;
    const QByteArray ftyp = atom("ftyp", QByteArray("qt  ", 4) + be32(0) + QByteArray("qt  ", 4));
    constexpr quint32 samples = 48;
    const QByteArray mdat = atom("mdat", QByteArray(samples * 4, 0));
    // ftyp takes 20 bytes, so the samples start at 28, after the mdat header. With moov last, the
    // offset does not depend on depth.
    const quint32 dataOffset = quint32(ftyp.size() + 8);
    const QByteArray stbl =
        atom("stbl", fullAtom("stsd", be32(1) + be32(quint32(entry.size() + 4)) + entry)
                         + fullAtom("stts", words({1, samples, 1})) + fullAtom("stsc", words({1, 1, samples, 1}))
                         + fullAtom("stsz", words({1, samples})) + fullAtom("stco", words({1, dataOffset})));
    const QByteArray unity = words({0x10000, 0, 0, 0, 0x10000, 0, 0, 0, 0x40000000});
    // Built with atom() because the flags are 7, while fullAtom() writes zero for version and
    // flags.
    const QByteArray tkhd = atom("tkhd", be32(7) + words({0, 0, 1, 0, samples}) + QByteArray(8, 0)
                                             + words({0, 0x01000000}) + unity + words({0, 0}));
    const QByteArray mdia = atom("mdia", fullAtom("mdhd", words({0, 0, 48000, samples}) + be32(0))
                                             + fullAtom("hdlr", QByteArray("mhlr", 4) + QByteArray("soun", 4)
                                                                    + QByteArray(13, 0))
                                             + atom("minf", fullAtom("smhd", be32(0)) + stbl));
    const QByteArray mvhd = fullAtom("mvhd", words({0, 0, 48000, samples}) + be32(0x10000) + be16(0x100)
                                                 + QByteArray(10, 0) + unity + QByteArray(24, 0) + be32(2));
    return ftyp + mdat + atom("moov", mvhd + atom("trak", tkhd + mdia));
}

} // namespace TestSupport::DeepFiles
