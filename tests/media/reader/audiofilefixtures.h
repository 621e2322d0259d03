#pragma once

// Builders of small RIFF and IFF files for the WAV and AIFF reader tests.

#include <QByteArray>
#include <QFile>
#include <QtEndian>

namespace AudioFileFixtures {

inline QByteArray le16(int v)
{
    QByteArray b(2, '\0');
    qToLittleEndian<quint16>(quint16(v), b.data());
    return b;
}

inline QByteArray le32(quint32 v)
{
    QByteArray b(4, '\0');
    qToLittleEndian<quint32>(v, b.data());
    return b;
}

inline QByteArray be16(int v)
{
    QByteArray b(2, '\0');
    qToBigEndian<quint16>(quint16(v), b.data());
    return b;
}

inline QByteArray be32(quint32 v)
{
    QByteArray b(4, '\0');
    qToBigEndian<quint32>(v, b.data());
    return b;
}

//! A chunk: id, size in the given byte order, data, pad byte after odd sizes.
inline QByteArray chunk(const char *id, const QByteArray &data, bool bigEndian, qint64 sizeField = -1)
{
    const quint32 size = quint32(sizeField < 0 ? data.size() : sizeField);
    QByteArray out(id, 4);
    out += bigEndian ? be32(size) : le32(size);
    out += data;
    if (data.size() % 2)
        out += '\0';
    return out;
}

//! The 16 bytes of a plain "fmt " chunk.
inline QByteArray wavFormat(int tag, int channels, int rate, int bits)
{
    const int block = channels * ((bits + 7) / 8);
    return le16(tag) + le16(channels) + le32(quint32(rate)) + le32(quint32(rate * block)) + le16(block) + le16(bits);
}

//! The 40 bytes of an extensible "fmt " chunk with the sub-format's first two bytes.
inline QByteArray wavExtensibleFormat(int channels, int rate, int bits, const QByteArray &subFormat)
{
    return wavFormat(0xFFFE, channels, rate, bits) + le16(22) + le16(bits) + le32(4) + subFormat;
}

inline QByteArray standardSubFormat(int tag)
{
    return le16(tag) + QByteArray::fromHex("000000001000800000aa00389b71");
}

inline QByteArray riff(const char *form, const QByteArray &chunks)
{
    return chunk("RIFF", QByteArray(form, 4) + chunks, false);
}

inline QByteArray form(const char *type, const QByteArray &chunks)
{
    return chunk("FORM", QByteArray(type, 4) + chunks, true);
}

//! An 80-bit extended sample rate.
inline QByteArray extended(double rate)
{
    QByteArray b(10, '\0');
    int exponent = 0;
    double m = rate;
    while (m >= 2.0) {
        m /= 2.0;
        ++exponent;
    }
    const quint64 mantissa = quint64(m * double(quint64(1) << 63));
    qToBigEndian<quint16>(quint16(16383 + exponent), b.data());
    qToBigEndian<quint64>(mantissa, b.data() + 2);
    return b;
}

inline QByteArray comm(int channels, quint32 frames, int bits, double rate, const QByteArray &compression = {})
{
    return be16(channels) + be32(frames) + be16(bits) + extended(rate) + compression;
}

inline QByteArray ssnd(quint32 offset, const QByteArray &samples)
{
    return be32(offset) + be32(0) + QByteArray(int(offset), '\x5a') + samples;
}

inline bool write(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

} // namespace AudioFileFixtures
