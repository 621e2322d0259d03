/*
 * Reads a track's sound description and then answers questions about its frames, durations and
 * byte ranges from the sample table. readSampleDescription() picks a layout by version, lets the
 * child atoms override rate, channels and byte order, and last gives uncompressed sound a fixed
 * sample size. Compressed sound instead relies on m_samplesPerPacket, which finishFragments()
 * fills in when the description was read before any samples were known. In the lookups a table
 * sample is one frame across all channels for uncompressed sound and one packet for compressed
 * sound.
 */
#include "media/reader/mov/audiotrack.h"

#include "media/reader/mov/esdescriptor.h"
#include "media/reader/mov/mediaheader.h"
#include "media/reader/mov/parser.h"
#include "media/reader/mov/sampletable.h"

#include <QDebug>

#include <cmath>
#include <limits>

namespace Mov {

namespace {

// No sound frame of the formats read here comes near this; a larger one is a
// damaged description.
constexpr qint64 MaxFrameBytes = 1 << 20;
// A sound description holds one "wave" atom (QuickTime's MPEG-4 and other
// compressed sound), with the codec's atoms inside; no writer nests them
// further. Deeper nesting is a hostile file, refused before the recursion
// can take the stack (ffmpeg refuses atoms nested past 10 in all).
constexpr int MaxWaveNesting = 4;

//! Bytes per sample of the uncompressed formats of version-1 descriptions.
std::optional<qint32> uncompressedBytesPerSample(const AtomType &format, qint32 sampleSize)
{
    // Only this format takes its width from the description; the others imply it by name. The
    // caller passes bytes per packet times 8, so 3 bytes arrive as 24 and come back as 3.
    if (format == "lpcm")
        return sampleSize / 8;
    if (format == "sowt" || format == "twos")
        return 2;
    if (format == "in24" || format == "s24b")
        return 3;
    if (format == "fl32" || format == "f32l" || format == "f32b" || format == "in32")
        return 4;
    return std::nullopt;
}

} // namespace

// When durations vary, this is an average: samples lasting 1024, 1024 and 512 total 2560 and give
// about 853.3. No samples gives 0, which also avoids dividing by zero.
double AudioTrack::defaultSampleDuration() const
{
    if (!hasVariableDurations())
        return Track::defaultSampleDuration();
    const qint64 samples = sampleTable().sampleCount();
    if (samples <= 0)
        return 0.0;
    // A fragmented file's movie header leaves the media duration at 0.
    const quint64 media = mediaHeader() ? mediaHeader()->duration() : 0;
    const double total = media != 0 ? double(media) : double(sampleTable().totalDuration());
    return total / double(samples);
}

// With varying durations the length is the end of the last sample, its start time plus its own
// duration.
double AudioTrack::duration() const
{
    if (!hasVariableDurations())
        return Track::duration();
    const qint64 samples = sampleTable().sampleCount();
    if (samples <= 0)
        return 0.0;
    return double(sampleTable().timeOf(samples - 1)) + sampleTable().durationOf(samples - 1);
}

// The reader must stand at the description's version field. False means that the description could
// not be used.
bool AudioTrack::readSampleDescription(Binary::Reader &reader)
{
    const Binary::Result<quint16> version = reader.readUInt16();
    if (!version.ok)
        return false;
    const AtomType format = sampleDescriptionFormat();
    // These formats are known to be compressed by name, so their compression id is skipped, not
    // tested. Any other version 0 description goes through the common layout and is refused if it
    // says it is compressed.
    if (version.value == 0 && (format == "mp4a" || format == "ac-3" || format == "ec-3")) {
        if (!reader.skipBytes(2 + 4))
            return false;
        const Binary::Result<quint16> channels = reader.readUInt16();
        const Binary::Result<quint16> sampleSize = reader.readUInt16();
        if (!channels.ok || !sampleSize.ok || !reader.skipBytes(2 + 2))
            return false;
        const Binary::Result<quint32> rate = reader.readUInt32();
        if (!rate.ok)
            return false;
        m_channelCount = m_streamChannelCount = qint16(channels.value);
        m_sampleSize = qint16(sampleSize.value);
        // The rate is 16.16 fixed point and the shift keeps the whole hertz: 0xBB800000 gives
        // 48000.
        m_sampleRate = qint32(rate.value >> 16);
        m_compressed = true;
        if (hasVariableDurations())
            qWarning() << "Mov::AudioTrack: samples have different durations";
        // Without samples (a fragmented file's movie header) the packet size
        // comes from the fragments.
        if (hasSamples())
            m_samplesPerPacket = qint32(sampleTable().durationOf(0));
    } else if (version.value == 0) {
        if (!readVersion0Layout(reader))
            return false;
        if (m_compressed) {
            qWarning() << "Mov::AudioTrack: version 0 audio but compressed";
            return false;
        }
        m_bytesPerSample = m_sampleSize / 8;
    } else if (version.value == 1) {
        if (!readVersion0Layout(reader) || !readVersion1Fields(reader))
            return false;
    } else if (version.value == 2) {
        if (!readVersion2Layout(reader))
            return false;
    } else {
        qWarning() << "Mov::AudioTrack: unknown sample desc version" << version.value;
        return false;
    }
    // This fails only for "wave" atoms nested too deep, which refuses the file and not just this
    // description. It runs before setFrameSize() because an "esds" atom may change the channel
    // count used there.
    if (!readExtensions(reader.subReaderHere(), 0)) {
        refuseFile();
        return false;
    }
    return m_compressed || setFrameSize();
}

// Shared by versions 0 and 1; version 1 carries four more fields right after these, so this must
// consume exactly its own part.
bool AudioTrack::readVersion0Layout(Binary::Reader &reader)
{
    if (!reader.skipBytes(2 + 4))
        return false;
    const Binary::Result<quint16> channels = reader.readUInt16();
    const Binary::Result<quint16> sampleSize = reader.readUInt16();
    const Binary::Result<quint16> compressionId = reader.readUInt16();
    const Binary::Result<quint16> packetSize = reader.readUInt16();
    const Binary::Result<quint32> rate = reader.readUInt32();
    if (!channels.ok || !sampleSize.ok || !compressionId.ok || !packetSize.ok || !rate.ok)
        return false;
    m_compressed = compressionId.value == 0xFFFE;
    m_channelCount = m_streamChannelCount = qint16(channels.value);
    m_sampleSize = qint16(sampleSize.value);
    m_sampleRate = qint32(rate.value >> 16);
    // The 16-bit value was made signed, so counts from 0x8000 up are negative and are refused
    // along with 0. readVersion1Fields() divides by this count and relies on it being at least 1.
    if (m_channelCount < 1) {
        qWarning() << "Mov::AudioTrack: bad channel count" << m_channelCount;
        return false;
    }
    return true;
}

bool AudioTrack::readVersion1Fields(Binary::Reader &reader)
{
    const Binary::Result<quint32> samplesPerPacket = reader.readUInt32();
    const Binary::Result<quint32> bytesPerPacket = reader.readUInt32();
    const Binary::Result<quint32> bytesPerFrame = reader.readUInt32();
    const Binary::Result<quint32> bytesPerSample = reader.readUInt32();
    if (!samplesPerPacket.ok || !bytesPerPacket.ok || !bytesPerFrame.ok || !bytesPerSample.ok)
        return false;
    // For compressed sound only the packet's sample count is kept; the byte counts are read just
    // to move the reader past them.
    if (m_compressed) {
        m_bytesPerSample.reset();
        m_samplesPerPacket = qint32(samplesPerPacket.value);
        return true;
    }
    const AtomType format = sampleDescriptionFormat();
    // Big-endian is the starting assumption; an "enda" atom read later by readExtensions() can
    // change it.
    m_bigEndian = true;
    // Checking before the multiplication keeps the bit count within 32 bits: the largest accepted
    // value, 1048576 bytes, gives 8388608 bits.
    if (bytesPerPacket.value > quint32(MaxFrameBytes)) {
        qWarning() << "Mov::AudioTrack: bytes per packet" << bytesPerPacket.value << "out of range";
        return false;
    }
    m_sampleSize = qint32(bytesPerPacket.value) * 8;
    m_bytesPerSample = uncompressedBytesPerSample(format, m_sampleSize);
    if (!m_bytesPerSample) {
        qWarning() << "Mov::AudioTrack: don't know uncompressed format" << format;
        return false;
    }
    // From here on mismatches are only logged, and the width derived from the format is the one
    // used.
    if (samplesPerPacket.value != 1)
        qWarning() << "Mov::AudioTrack: bad samples per packet for uncompressed" << samplesPerPacket.value;
    // A frame covers all channels, so stereo "in24" should declare 6 bytes per frame: 6 / 2 = 3,
    // the width of that format.
    if (bytesPerFrame.value % quint32(m_channelCount) != 0)
        qWarning() << "Mov::AudioTrack: bytes per frame" << bytesPerFrame.value << "not divisible by channel count"
                   << m_channelCount;
    else if (bytesPerFrame.value / quint32(m_channelCount) != quint32(*m_bytesPerSample))
        qWarning() << "Mov::AudioTrack: calculated bytes per sample" << bytesPerFrame.value / quint32(m_channelCount)
                   << "doesn't match expected value from fourcc" << format;
    // The packet size is compared with a single channel's sample, so "sowt" expects 2 here
    // whatever the channel count.
    if (quint32(*m_bytesPerSample) != bytesPerPacket.value)
        qWarning() << "Mov::AudioTrack: bytes per packet" << bytesPerPacket.value << "doesn't match expected from fourcc"
                   << format;
    return true;
}

bool AudioTrack::readVersion2Layout(Binary::Reader &reader)
{
    if (!reader.skipBytes(2 + 4 + 16))
        return false;
    const Binary::Result<double> rate = reader.readDouble64();
    const Binary::Result<quint32> channels = reader.readUInt32();
    if (!rate.ok || !channels.ok || !reader.skipBytes(4))
        return false;
    const Binary::Result<quint32> bits = reader.readUInt32();
    const Binary::Result<quint32> flags = reader.readUInt32();
    const Binary::Result<quint32> bytesPerPacket = reader.readUInt32();
    const Binary::Result<quint32> framesPerPacket = reader.readUInt32();
    if (!bits.ok || !flags.ok || !bytesPerPacket.ok || !framesPerPacket.ok)
        return false;
    m_channelCount = m_streamChannelCount = qint32(channels.value);
    // Counts above 2147483647 turn negative in the signed field, so this test refuses them
    // together with 0.
    if (m_channelCount < 1) {
        qWarning() << "Mov::AudioTrack: bad channel count" << m_channelCount;
        return false;
    }
    // The range test comes before the conversion because NaN, infinity or a huge value has no
    // valid integer result. A bad rate does not refuse the track; it becomes 0, and an "esds" atom
    // may still supply one.
    if (std::isfinite(rate.value) && rate.value >= 0 && rate.value < std::numeric_limits<qint32>::max()) {
        m_sampleRate = qint32(std::lround(rate.value));
    } else {
        qWarning() << "Mov::AudioTrack: bad sample rate" << rate.value;
        m_sampleRate = 0;
    }
    // Version 2 has no compression id to test, so the format alone decides.
    m_compressed = sampleDescriptionFormat() != "lpcm";
    // The two flag bits are independent: a value of 3 means big-endian floating point, 2
    // big-endian integers.
    m_formatBigEndian = (flags.value & 0x2) != 0;
    m_formatFloat = (flags.value & 0x1) != 0;
    if (bits.value > quint32(std::numeric_limits<qint32>::max())) {
        qWarning() << "Mov::AudioTrack: bad bits per channel" << bits.value;
        return false;
    }
    m_sampleSize = qint32(bits.value);
    // Just one of the two optionals stays set: a packet length for compressed sound, a sample
    // width for uncompressed.
    if (m_compressed) {
        m_bytesPerSample.reset();
        m_samplesPerPacket = qint32(framesPerPacket.value);
    } else {
        m_bytesPerSample = m_sampleSize / 8;
        m_samplesPerPacket.reset();
    }
    return true;
}

// Walks the child atoms in file order, so a later atom overrides values set by an earlier one. The
// reader is passed by value, which gives each nesting level its own position.
bool AudioTrack::readExtensions(Binary::Reader reader, int depth)
{
    Parser parser(reader);
    for (Atom atom = parser.first(); atom.isValid(); atom = parser.next()) {
        Binary::Reader payload = parser.readerFor(atom);
        if (atom.type() == "wave") {
            // The description itself is depth 0, so four "wave" atoms inside one another are
            // entered and a fifth is refused.
            if (depth >= MaxWaveNesting) {
                qWarning() << "Mov::AudioTrack: sound description atoms nested more than" << MaxWaveNesting
                           << "deep; the file is refused";
                return false;
            }
            if (!readExtensions(payload, depth + 1))
                return false;
        } else if (atom.type() == "esds") {
            setEsDescriptor(payload);
            if (const EsDescriptor *descriptor = esDescriptor()) {
                // Each value is taken only if the descriptor carries it; otherwise the one from
                // the fixed fields stays.
                if (descriptor->sampleRate())
                    m_sampleRate = *descriptor->sampleRate();
                if (descriptor->channelCount())
                    m_channelCount = m_streamChannelCount = *descriptor->channelCount();
            }
        } else if (atom.type() == "enda") {
            const Binary::Result<quint16> value = payload.readUInt16();
            // Zero means big-endian and any other value little-endian. A payload too short to read
            // leaves the byte order as it was.
            if (value.ok)
                m_bigEndian = value.value == 0;
        }
    }
    return true;
}

// Makes one table sample equal one frame across all channels: 3 bytes per sample in stereo gives
// 6. The product is formed in 64 bits and bounded before it is narrowed for the table.
bool AudioTrack::setFrameSize()
{
    const qint64 bytes = qint64(m_bytesPerSample.value_or(0)) * m_channelCount;
    if (bytes < 0 || bytes > MaxFrameBytes) {
        qWarning() << "Mov::AudioTrack: frame of" << bytes << "bytes out of range";
        return false;
    }
    table().setFixedSampleSize(quint32(bytes));
    return true;
}

bool AudioTrack::finishFragments()
{
    // This is the case of a compressed version 0 description read while the table was still empty.
    // The first sample's duration then serves as the packet length, as it does in
    // readSampleDescription(). If there are still no samples, the track fails.
    if (m_compressed && !m_samplesPerPacket) {
        if (!hasSamples()) {
            qWarning() << "Mov::AudioTrack: no sample table entries";
            return false;
        }
        m_samplesPerPacket = qint32(sampleTable().durationOf(0));
    }
    return Track::finishFragments();
}

// Counts audio frames, not packets: 100 packets of 1024 give 102400. A total too large for 64 bits
// counts as 0.
qint64 AudioTrack::audioFrameCount() const
{
    if (!m_compressed)
        return frameCount();
    if (editList()) {
        // The edit's length, within the sound after the start it skips.
        qint64 stored = 0;
        if (hasVariableDurations()) {
            stored = sampleTable().totalDuration();
        } else if (__builtin_mul_overflow(sampleTable().sampleCount(), qint64(m_samplesPerPacket.value_or(0)),
                                          &stored)) {
            return 0;
        }
        const double edited = editedDuration();
        // The edit cannot reach past the stored sound. With 102400 stored and a start offset of
        // 2112, 100288 are available: an edit of 96000 gives 96000, one of 200000 gives 100288.
        const qint64 available = stored - startOffset();
        // Written as a negated comparison so that a NaN length is caught as well as zero and
        // negative ones.
        if (!(edited > 0) || available <= 0)
            return 0;
        return edited < double(available) ? qint64(edited) : available;
    }
    if (hasVariableDurations()) {
        const double total = duration();
        // Converting a double outside the 64-bit range is undefined, so the limits are tested
        // before the cast.
        return std::isfinite(total) && total > 0 && total < double(std::numeric_limits<qint64>::max()) ? qint64(total)
                                                                                                        : 0;
    }
    qint64 frames = 0;
    if (__builtin_mul_overflow(frameCount(), qint64(m_samplesPerPacket.value_or(0)), &frames))
        return 0;
    return frames;
}

// Gives 0 when no sample covers the time, so callers can tell a miss from a real packet.
quint32 AudioTrack::durationAtTime(qint64 time) const
{
    const std::optional<qint64> sample = sampleTable().sampleAtTime(time);
    return sample ? sampleTable().durationOf(*sample) : 0;
}

// The range covers the whole table sample that contains the time, which for compressed sound is
// the entire packet; a time outside the table gives a default range.
Media::ByteRange AudioTrack::rangeOfAudioFrame(qint64 time) const
{
    const std::optional<qint64> sample = sampleTable().sampleAtTime(time);
    return sample ? sampleTable().rangeOfSample(*sample) : Media::ByteRange();
}

// Returns the start of the sample before the one containing the time, so decoding can begin one
// packet early. With packets of 1024, time 2500 lies in the packet at 2048; time 2047 then finds
// the one at 1024, which is returned.
std::optional<qint64> AudioTrack::decodeStartFor(qint64 time) const
{
    const std::optional<qint64> sample = sampleTable().sampleAtTime(time);
    if (!sample)
        return std::nullopt;
    const qint64 start = sampleTable().timeOf(*sample);
    // The first packet has none before it, so its own start is the answer.
    if (start <= 0)
        return start;
    const std::optional<qint64> before = sampleTable().sampleAtTime(start - 1);
    return before ? sampleTable().timeOf(*before) : start;
}

} // namespace Mov
