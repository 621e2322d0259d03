/*
 * Adds start-up, picture types and camera timecode to the shared H.264 decoding. Start-up packets
 * are searched for the timecode and fed to the stream until the base class has seen a sequence
 * parameter set. The picture type comes from the first slice type found in a packet, or failing
 * that from a table of known opening bytes.
 */
#include "media/reader/codec/h264decoder.h"

#include "media/reader/h264parser.h"
#include "util/utilities.h"

#include <QDebug>

namespace Media {

namespace {

constexpr int MetadataWindow = 1024;
constexpr uchar TimecodeTag = 0x13;

// Known first bytes of packets whose slices cannot be read.
struct Prefix
{
    int type;
    const char *bytes;
};
const Prefix prefixes[] = {
    {3, "\x00\x00\x00\x01\x09\x30"}, {3, "\x00\x00\x00\x01\x06\x01"}, {3, "\x00\x00\x00\x01\x21\xe0"},
    {2, "\x00\x00\x00\x01\x09\x50"}, {2, "\x00\x00\x00\x01\x01\xa8"}, {1, "\x00\x00\x00\x01\x09\x10"},
    {1, "\x00\x00\x00\x01\x27\x64"}, {1, "\x00\x00\x00\x01\x06\x05"}, {1, "\x00\x00\x00\x01\x67\x4d"},
    {1, "\x00\x00\x00\x01\x67\x7a"},
};

// Two decimal digits packed in one byte: 0x25 gives 2 * 10 + 5 = 25.
int bcd(uchar byte)
{
    return (byte >> 4) * 10 + (byte & 0x0f);
}

} // namespace

H264Decoder::H264Decoder(const Encoding &encoding)
    : H264DecoderBase(QStringLiteral("MainConceptH264Decoder"), encoding)
{
}

H264Decoder::~H264Decoder() = default;

int H264Decoder::initialize()
{
    return H264DecoderBase::initialize() == Ready ? NeedsData : Failed;
}

int H264Decoder::initializeWithData(const Mem::Section &packet, int &used)
{
    if (!m_metadataScanned)
        scanCameraMetadata(packet);
    int errors = 0;
    // The result and the error count are left aside: what decides here is whether a parameter set
    // has been applied.
    feedSection(packet, used, errors);
    if (spsSeen())
        return Ready;
    ++m_initTries;
    // The 240th packet without a parameter set still asks for more; the 241st fails.
    return m_initTries <= MaxInitializationPackets ? NeedsData : Failed;
}

void H264Decoder::scanCameraMetadata(const Mem::Section &packet)
{
    if (packet.size() < quint32(MetadataWindow) || !m_timecodeBytes.isEmpty())
        return;
    const uchar *bytes = packet.constData();
    if (!bytes)
        return;
    // This wraps the packet's bytes without copying them, so the window must not outlive the
    // packet; the timecode bytes found below are copied.
    const QByteArray window = QByteArray::fromRawData(reinterpret_cast<const char *>(bytes), MetadataWindow);
    const int at = window.indexOf("MDPM");
    if (at < 0 || at + 4 >= MetadataWindow)
        return;
    // Read as a signed byte, so a count of 128 or more turns negative and is refused.
    const int count = qint8(bytes[at + 4]);
    if (count < 1)
        return;
    // Entries are a tag and four bytes. With the marker at 100, the count is at 104, the first tag
    // at 105 with its data at 106 to 109, and the next tag at 110.
    int entry = at + 5;
    for (int i = 0; i < count && entry + 5 <= MetadataWindow; ++i, entry += 5) {
        if (bytes[entry] == TimecodeTag) {
            m_timecodeBytes = QByteArray(reinterpret_cast<const char *>(bytes + entry + 1), 4);
            m_metadataScanned = true;
            return;
        }
    }
}

std::optional<Timecode> H264Decoder::timecode() const
{
    if (m_timecodeBytes.size() != 4)
        return std::nullopt;
    // Both halves of each byte must be decimal digits; 0x1A, for example, means there is no
    // timecode.
    for (char c : m_timecodeBytes) {
        if ((uchar(c) >> 4) > 9 || (uchar(c) & 0x0f) > 9)
            return std::nullopt;
    }
    const uchar *b = reinterpret_cast<const uchar *>(m_timecodeBytes.constData());
    // The stored bytes go in last first.
    Timecode timecode(bcd(b[3]), bcd(b[2]), bcd(b[1]), bcd(b[0]), FrameRate(100, 1, false));
    timecode.setFrameRate(FrameRate());
    return timecode;
}

int H264Decoder::pictureType(const Mem::Section &packet)
{
    Mem::Section data = packet;
    // 255 stands for no slice type read yet, and the loop runs until it changes or the units end.
    quint8 nalRefIdc = 0, nalUnitType = 0, sliceType = 255;
    for (;;) {
        Mem::Section nal;
        const int length = H264::nextNalUnit(data, nal);
        if (length == 0)
            break;
        if (H264::parseNalUnit(nal, nalRefIdc, nalUnitType, sliceType) < 1 || sliceType != 255 || length == -1)
            break;
    }
    switch (sliceType) {
    case 0: case 5: return 3;
    case 1: case 6: return 2;
    case 2: case 7: return 1;
    default: break;
    }
    const uchar *bytes = packet.constData();
    int type = 0;
    if (bytes && packet.size() >= 6) {
        for (const Prefix &prefix : prefixes) {
            // The entries contain zero bytes, so exactly six bytes are compared and not a C
            // string.
            if (memcmp(bytes, prefix.bytes, 6) == 0) {
                type = prefix.type;
                break;
            }
        }
    }
    const QString name = type == 0 ? QStringLiteral("UNKNOWN")
                                   : QStringLiteral("assumed to be ") + QLatin1Char("?IBP"[type]);
    const QString text = QStringLiteral("MainConceptH264Decoder::frameType( %1 ) nal_unit_type = %2, slice_type = %3, data = ")
                             .arg(name)
                             .arg(nalUnitType)
                             .arg(sliceType);
    Util::hexDump(packet.left(qMin<quint32>(8, packet.size())).toByteArray(), 16, text);
    return type == 0 ? 1 : type;
}

} // namespace Media
