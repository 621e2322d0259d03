/*
 * Reads the audio format fields of a big-endian AIFF description chunk and keeps them if they are
 * plausible. The constructor reads everything in file order, converts the 80-bit sample rate with
 * extendedToDouble, checks the ranges and maps the four-letter compression id with compressionOf.
 * Members are assigned after the last check, so an object holds either its defaults or a full set
 * of values.
 */
#include "media/reader/aiffcommon.h"

#include <QDebug>
#include <QtEndian>

#include <cmath>

namespace Aiff {

Common::Common(Binary::Reader reader)
{
    // The order of these reads is the chunk's layout: 2, 4, 2 and 10 bytes.
    const Binary::Result<quint16> channels = reader.readUInt16();
    const Binary::Result<quint32> frames = reader.readUInt32();
    const Binary::Result<quint16> bits = reader.readUInt16();
    const QByteArray rateBytes = reader.readBytes(10);
    if (!channels.ok || !frames.ok || !bits.ok || rateBytes.size() != 10)
        return;
    const double rate = extendedToDouble(rateBytes);
    // A plain AIFF chunk ends after the rate and has no id, so it counts as uncompressed
    // big-endian samples.
    QByteArray id("NONE");
    if (!reader.atEnd()) {
        id = reader.readBytes(4);
        if (id.size() != 4)
            return;
    }
    // Read as signed, so 0xFFFF becomes -1 and fails the lower bound.
    const int bitDepth = qint16(bits.value);
    if (bitDepth < 1 || bitDepth > 200) {
        qWarning() << "Aiff::Common: implausible bit depth" << bitDepth;
        return;
    }
    if (!std::isfinite(rate) || rate < 1000.0 || rate > 200000.0) {
        qWarning() << "Aiff::Common: implausible frequency" << rate;
        return;
    }
    const int channelCount = qint16(channels.value);
    if (channelCount < 1 || channelCount > 100) {
        qWarning() << "Aiff::Common: implausible channel count" << channelCount;
        return;
    }
    m_bitsPerSample = bitDepth;
    // Rounds to the nearest whole rate: 22254.55 becomes 22255.
    m_sampleRate = int(rate + 0.5);
    m_channelCount = channelCount;
    m_sampleFrames = frames.value;
    m_compression = compressionOf(id);
    // An unknown id does not discard the other fields; callers see NotRecognised as the
    // compression.
    if (m_compression == NotRecognised)
        qWarning() << "Aiff::Common: compression id" << id << "not recognised";
}

double Common::extendedToDouble(const QByteArray &bytes)
{
    if (bytes.size() != 10)
        return 0.0;
    const uchar *b = reinterpret_cast<const uchar *>(bytes.constData());
    const int exponent = ((b[0] & 0x7F) << 8) | b[1];
    const quint64 mantissa = qFromBigEndian<quint64>(b + 2);
    // The mantissa is taken as a whole number, so the exponent loses both its bias of 16383 and
    // the 63 fraction bits, 16446 together. For 44100 the exponent is 16398 and the mantissa
    // 0xAC44 followed by 48 zero bits; 16398 - 16446 = -48 shifts it back to 0xAC44.
    const double value = std::ldexp(double(mantissa), exponent - 16446);
    return (b[0] & 0x80) ? -value : value;
}

int Common::compressionOf(const QByteArray &id)
{
    if (id == "NONE")
        return BigEndianPcm;
    // "NONE" is matched exactly above, the other ids in any letter case, so "FL32" and "fl32" are
    // the same.
    const QByteArray lower = id.toLower();
    const struct
    {
        const char *id;
        Compression compression;
    } ids[] = {{"twos", BigEndianPcm}, {"sowt", LittleEndianPcm}, {"fl32", Float32},
               {"fl64", Float64},      {"alaw", ALaw},             {"ulaw", MuLaw}};
    for (const auto &entry : ids) {
        if (lower == entry.id)
            return entry.compression;
    }
    return NotRecognised;
}

} // namespace Aiff
