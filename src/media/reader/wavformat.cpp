/*
 * Parses a "fmt " chunk into kind, bits, channels and rate, all within the constructor. It reads
 * the fields in file order, lets the sub-format of an extension replace the tag, and stores
 * nothing until the range checks have passed. A format is therefore either all zero or within the
 * ranges, though an unknown tag still gives a filled format of kind Unknown.
 */
#include "media/reader/wavformat.h"

#include <QDebug>

namespace Wav {

namespace {

// The last 14 bytes the standard sub-format GUIDs share; the first two are the tag.
const QByteArray standardGuidTail = QByteArray::fromHex("000000001000800000aa00389b71");

int kindOfTag(int tag)
{
    // Tags and Kind values differ: tag 6 becomes ALaw, whose value is 3.
    switch (tag) {
    case 1: return Format::IntegerPcm;
    case 3: return Format::IeeeFloat;
    case 6: return Format::ALaw;
    case 7: return Format::MuLaw;
    default: break;
    }
    qDebug() << "Wav::Format: unknown tag" << tag;
    return Format::Unknown;
}

} // namespace

Format::Format(Binary::Reader reader)
{
    const Binary::Result<quint16> tag = reader.readUInt16();
    const Binary::Result<quint16> channels = reader.readUInt16();
    const Binary::Result<quint32> rate = reader.readUInt32();
    const Binary::Result<quint32> byteRate = reader.readUInt32();
    const Binary::Result<quint16> blockAlign = reader.readUInt16();
    const Binary::Result<quint16> bits = reader.readUInt16();
    if (!tag.ok || !channels.ok || !rate.ok || !byteRate.ok || !blockAlign.ok || !bits.ok)
        return;
    int formatTag = tag.value;
    // The extension takes 2 + 2 + 4 + 16 = 24 bytes; with fewer left, the plain tag stays in
    // force.
    if (reader.bytesLeft() >= 24) {
        reader.readUInt16(); // extension size
        reader.readUInt16(); // valid bits per sample
        reader.readUInt32(); // channel mask
        const QByteArray subFormat = reader.readBytes(16);
        if (subFormat == QByteArray(16, '\0')) {
            qDebug() << "NULL subformat.  ignore extension atom";
        } else if (subFormat.size() == 16 && subFormat.mid(2) == standardGuidTail) {
            // The tag is stored low byte first: bytes 03 00 give 3, IEEE float.
            formatTag = uchar(subFormat[0]) | uchar(subFormat[1]) << 8;
        } else {
            qDebug() << "unknown subformat guid" << subFormat.toHex().constData();
            return;
        }
    }
    if (bits.value < 1 || bits.value > 200) {
        qWarning() << "Wav::Format: implausible bit depth" << bits.value;
        return;
    }
    if (rate.value < 1000 || rate.value > 200000) {
        qWarning() << "Wav::Format: implausible frequency" << rate.value;
        return;
    }
    if (channels.value < 1 || channels.value > 100) {
        qWarning() << "Wav::Format: implausible channel count" << channels.value;
        return;
    }
    m_kind = kindOfTag(formatTag);
    m_bitsPerSample = bits.value;
    m_channelCount = channels.value;
    m_sampleRate = int(rate.value);
}

} // namespace Wav
