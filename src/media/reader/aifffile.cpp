/*
 * Finds the format description and the sample bytes in an AIFF or AIFF-C file. read walks the
 * chunks of the FORM, parses COMM into m_common and SSND into m_sound, then checks that the sound
 * space is large enough for the frames described. The getters draw on those two members, so they
 * give their fallback values until read has found the chunks.
 */
#include "media/reader/aifffile.h"

#include "util/iff.h"

#include <QDebug>

namespace Aiff {

File::File(QIODevice *device)
    : m_reader(device, Binary::Reader::BigEndian)
{
}

File::~File() = default;

// Integer samples round up to whole bytes: 12 bits take 2 and 20 bits take 3. The other codes
// ignore the bit depth.
int File::bytesPerSample(int compression, int bits)
{
    switch (compression) {
    case Common::BigEndianPcm:
    case Common::LittleEndianPcm: return (bits + 7) / 8;
    case Common::Float32: return 4;
    case Common::Float64: return 8;
    case Common::ALaw:
    case Common::MuLaw: return 1;
    default: return 0;
    }
}

// The sound chunk starts with an offset and a block size; the samples begin offset bytes after
// these two. The block size is read to move past it and is not used further.
Media::ByteRange File::soundData(Binary::Reader data)
{
    const Binary::Result<quint32> offset = data.readUInt32();
    const Binary::Result<quint32> blockSize = data.readUInt32();
    // The offset is compared as unsigned before the cast, so a value such as 0x80000000 is refused
    // and cannot become a negative skip.
    if (!offset.ok || !blockSize.ok || offset.value > quint32(data.bytesLeft())
        || !data.skipBytes(int(offset.value)))
        return Media::ByteRange(0, 0);
    // Taken after the skip, so both position and length exclude the header and the offset bytes.
    return Media::ByteRange(data.position(), data.bytesLeft());
}

bool File::read()
{
    Binary::IffContainer form = Binary::Iff(m_reader).topLevelChunk(false);
    if (form.typeId() != "AIFF" && form.typeId() != "AIFC") {
        qWarning() << "Aiff::File: FORM type not AIFF or AIFC but" << form.typeId();
        return false;
    }
    // The two chunks may come in either order, others are passed over, and a later chunk with the
    // same id replaces the earlier one.
    for (Binary::IffChunk chunk = form.nextChunk(); !chunk.isNull(); chunk = form.nextChunk()) {
        if (chunk.id() == "COMM")
            m_common = std::make_unique<Common>(chunk.reader());
        else if (chunk.id() == "SSND")
            m_sound = std::make_unique<Media::ByteRange>(soundData(chunk.reader()));
    }
    if (!m_common) {
        qWarning() << "Aiff::File: no COMM chunk found";
        return false;
    }
    if (!m_sound) {
        qWarning() << "Aiff::File: no SSND chunk found";
        return false;
    }
    // 1000 frames of 24-bit stereo need 1000 * 2 * 3 = 6000 bytes. The frame count is 64-bit,
    // which keeps the product from overflowing. An unknown compression or a rejected description
    // gives 0, which passes here and has to be caught by the caller.
    const qint64 expected =
        m_common->sampleFrames() * m_common->channelCount() * bytesPerSample(compression(), bitsPerSample());
    if (expected > m_sound->length()) {
        qWarning() << "Aiff::File: SSND space" << m_sound->length() << "too small for expected data size" << expected;
        return false;
    }
    return true;
}

} // namespace Aiff
