/*
 * Decodes by copying: each accepted packet contains one picture as plain bytes, and the work lies
 * in finding where it starts. initialize must succeed first, because it looks up the packet size
 * and allocates the one output picture that later decode calls fill. decode then sets a ready
 * flag, which hasPicture reports and takePicture or reset clears.
 */
#include "media/reader/aviduncompresseddecoder.h"

#include "media/encodings.h"
#include "media/fielddominance.h"

#include <QDebug>

namespace Media {

namespace {

constexpr Encoding::Family AvidPackedFamily = 3;

struct SizeRow
{
    // A function rather than a value, so no Encoding is built during static initialisation; the
    // lookup calls it when needed.
    Encoding (*encoding)();
    quint32 bytes;
};

const SizeRow sizeRows[] = {
    {&Encodings::avid_uncompressed_pal_sd_interlaced, 860160},
    {&Encodings::avid_uncompressed_pal_sd_progressive, 860160},
    {&Encodings::avid_uncompressed_ntsc_sd_interlaced, 720896},
    {&Encodings::avid_uncompressed_ntsc_sd_progressive, 720896},
    {&Encodings::avid_uncompressed_1080i, 4153344},
    {&Encodings::avid_uncompressed_1080p, 4153344},
    {&Encodings::avid_uncompressed_720p, 1843200},
    {&Encodings::avid_uncompressed_10_bit_pal_interlaced, 1073152},
    {&Encodings::avid_uncompressed_10_bit_pal_progressive, 1073152},
    {&Encodings::avid_uncompressed_10_bit_ntsc_interlaced, 892928},
    {&Encodings::avid_uncompressed_10_bit_ntsc_progressive, 892928},
    {&Encodings::avid_uncompressed_10_bit_1080i, 5185536},
    {&Encodings::avid_uncompressed_10_bit_1080p, 5185536},
    {&Encodings::avid_uncompressed_10_bit_720p, 2310144},
    {&Encodings::avid_packed_10_bit_pal_interlaced, 1073152},
    {&Encodings::avid_packed_10_bit_pal_progressive, 1073152},
    {&Encodings::avid_packed_10_bit_ntsc_interlaced, 892928},
    {&Encodings::avid_packed_10_bit_ntsc_progressive, 892928},
    {&Encodings::avid_packed_10_bit_1080i, 5185536},
    {&Encodings::avid_packed_10_bit_1080p, 5185536},
    {&Encodings::avid_packed_10_bit_720p, 2310144},
};

} // namespace

AvidUncompressedDecoder::AvidUncompressedDecoder(const Encoding &encoding)
    : VideoDecoder(encoding)
{
}

// Matches on id and geometry alone, so a known id with a changed picture size finds no row. The
// result 0 doubles as the failure sign that initialize tests.
quint32 AvidUncompressedDecoder::expectedPacketSize(const Encoding &encoding)
{
    if (!encoding.isComplete())
        return 0;
    for (const SizeRow &row : sizeRows) {
        const Encoding known = row.encoding();
        if (known.id() == encoding.id() && known.geometry() == encoding.geometry())
            return row.bytes;
    }
    return 0;
}

int AvidUncompressedDecoder::initialize()
{
    const Encoding e = encoding();
    m_expectedPacketSize = expectedPacketSize(e);
    if (m_expectedPacketSize == 0) {
        // Another family-2 encoding, or one whose geometry was changed: the
        // packet layout is unknown, so nothing would decode.
        qWarning() << "AvidUncompressedDecoder: unhandled encoding" << e;
        return Failed;
    }
    const QPair<bool, qint32> dominance = e.dominance();
    const QPair<bool, qint32> physical = e.physicalDominance();
    // The buffer is sized from the geometry, and decode takes its byte count from this buffer, not
    // from the packet.
    m_output = OwnedPicture(PackingUyvy422, pictureDominance(dominance),
                            physical.first ? physical.second : 0, e.geometry(), ColorTable());
    return Ready;
}

int AvidUncompressedDecoder::decode(const Mem::Section &packet, int &used, int &)
{
    m_ready = false;
    const bool packed = effectiveEncoding().family() == AvidPackedFamily;
    // Only unpacked essence must match the table exactly, since its offset is counted back from
    // the packet's end. Packed packets of another length pass here and are held to the bounds
    // check below.
    if (!packed && packet.size() != m_expectedPacketSize) {
        qWarning() << "AvidUncompressedDecoder: expected packet size" << m_expectedPacketSize << "but got"
                   << packet.size();
        // Taken, so that the next packet is tried.
        used = int(packet.size());
        return DecodeError;
    }
    Mem::Section output = m_output.wholeBuffer();
    const quint32 pictureBytes = output.size();
    // For a picture of 4147200 bytes, an unpacked packet of 4153344 gives offset 6144. A packed
    // one gives 1036800, and the copy ends at byte 5184000, inside the 5185536 listed for packed
    // 1080 lines.
    const quint32 offset = packed ? pictureBytes / 4 : m_expectedPacketSize - pictureBytes;
    // The sum is made in 64 bits because two 32-bit values could wrap round and pass the test.
    if (quint64(offset) + pictureBytes > packet.size() || !output.setFrom(packet.mid(offset, pictureBytes))) {
        // A short packed packet holds no whole picture: report none rather
        // than the previous one.
        qWarning() << "AvidUncompressedDecoder: packet of" << packet.size() << "bytes holds no picture of"
                   << pictureBytes << "bytes from" << offset;
        used = int(packet.size());
        return DecodeError;
    }
    m_ready = true;
    used = int(packet.size());
    return Ready;
}

bool AvidUncompressedDecoder::flush()
{
    // Each packet is finished within decode, so no delayed picture is waiting at the end of the
    // stream.
    return true;
}

bool AvidUncompressedDecoder::hasPicture() const
{
    return m_ready;
}

Picture AvidUncompressedDecoder::takePicture()
{
    m_ready = false;
    return m_output.picture();
}

void AvidUncompressedDecoder::reset()
{
    m_ready = false;
}

} // namespace Media
