/*
 * Assembles WAV and AIFF bytes in memory, writes them to disk and compares what the reader makes
 * of them with ffmpeg's result. The format, comm() and ssnd() helpers return chunk bodies only;
 * callers wrap them with chunk() and hand the joined chunks to riff() or form(). RIFF files use
 * little-endian sizes and FORM files big-endian ones, so the flag given to chunk() must match the
 * container.
 */
#pragma once

// Builders of small RIFF and IFF files for the WAV and AIFF reader tests.

#include "media/reader/reader.h"
#include "media/reader/uncompressedaudiostream.h"
#include "support/mediafixtures.h"

#include <QByteArray>
#include <QFile>
#include <QtEndian>

namespace AudioFileFixtures {

// Keeps the low 16 bits, so tags above the signed range work: 0xFFFE becomes the bytes FE FF.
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
    // A sizeField of 0 or more replaces the size in the header only, so a chunk can claim a length
    // its data does not have. Padding still follows the real data: 3 bytes give 8 + 3 + 1 = 12.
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
    // Samples take whole bytes: 2 channels of 24 bits make a block of 6, and 12 bits take 2 bytes
    // per sample.
    const int block = channels * ((bits + 7) / 8);
    return le16(tag) + le16(channels) + le32(quint32(rate)) + le32(quint32(rate * block)) + le16(block) + le16(bits);
}

//! The 40 bytes of an extensible "fmt " chunk with the sub-format's first two bytes.
inline QByteArray wavExtensibleFormat(int channels, int rate, int bits, const QByteArray &subFormat)
{
    // The 22 counts the bytes after it, 2 + 4 + 16, so subFormat must be 16 bytes long.
    return wavFormat(0xFFFE, channels, rate, bits) + le16(22) + le16(bits) + le32(4) + subFormat;
}

inline QByteArray standardSubFormat(int tag)
{
    return le16(tag) + QByteArray::fromHex("000000001000800000aa00389b71");
}

inline QByteArray riff(const char *form, const QByteArray &chunks)
{
    // The outer size includes the four bytes of the form type.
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
    // Halves the rate into the range 1 to 2 and counts the steps: 44100 takes 15, so the stored
    // exponent is 16383 + 15 = 16398. For rates from 1 up the mantissa then has its top bit set,
    // which this format stores explicitly.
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
    // The filler before the samples is not zero, so a reader that ignores the offset returns wrong
    // samples instead of silence.
    return be32(offset) + be32(0) + QByteArray(int(offset), '\x5a') + samples;
}

inline bool write(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

//! Opens the file through the reader factory and compares its track with
//! ffprobe and its decoded samples with ffmpeg's (`theirs`, 16-bit
//! little-endian), allowing `tolerance` per sample; an empty text when all
//! agree, else what differed.
inline QString compareWithFfmpeg(const QString &path, const Util::FileType &type, const QString &encoding,
                                 const QByteArray &theirs, int tolerance)
{
    Media::OpenSpec spec;
    spec.setPrimary(path);
    spec.setFileType(type);
    std::unique_ptr<Media::Reader> reader = Media::Reader::create(spec);
    if (!reader->initialize() || reader->audioTracks().size() != 1 || !reader->audioOutputStream())
        return QStringLiteral("did not open as one audio track");
    if (reader->frameStream() || reader->pictureStream())
        return QStringLiteral("has video streams");
    const Media::AudioTrackInfo track = reader->audioTracks().first();
    if (track.encoding().internalName() != encoding)
        return QStringLiteral("encoding ") + track.encoding().internalName();
    const QMap<QString, QString> probed =
        TestSupport::MediaFixtures::probe(path, QStringLiteral("a"), {"sample_rate", "channels", "duration_ts"});
    // The length is optional and is tested before it is dereferenced. duration_ts counts sample
    // frames here, so the two compare directly.
    if (QString::number(track.sampleRate()) != probed.value("sample_rate")
        || QString::number(track.channelCount()) != probed.value("channels") || !track.length()
        || QString::number(*track.length()) != probed.value("duration_ts"))
        return QStringLiteral("track differs from ffprobe");
    QByteArray ours;
    // Reads in blocks as a player would: 9000 frames come as 4000, 4000 and 1000.
    for (qint64 left = *track.length(); left > 0;) {
        const int n = int(qMin<qint64>(left, 4000));
        const Media::InterleavedAudio chunk = reader->audioOutputStream()->getAudio(n);
        ours += chunk.data().left(quint32(chunk.spec().bytesFor(n))).toByteArray();
        left -= n;
    }
    // Empty reference data fails as well, so an ffmpeg run without output cannot pass as
    // agreement.
    if (ours.size() != theirs.size() || theirs.isEmpty())
        return QStringLiteral("%1 bytes, ffmpeg %2").arg(ours.size()).arg(theirs.size());
    // i counts bytes, two per sample, and channels are interleaved: in stereo, byte 10 is sample
    // 5, the second channel of the third frame.
    for (int i = 0; i + 1 < ours.size(); i += 2) {
        const int difference =
            qAbs(qFromLittleEndian<qint16>(ours.constData() + i) - qFromLittleEndian<qint16>(theirs.constData() + i));
        if (difference > tolerance)
            return QStringLiteral("sample %1 differs by %2").arg(i / 2).arg(difference);
    }
    return QString();
}

} // namespace AudioFileFixtures
