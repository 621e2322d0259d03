/*
 * Edits, converts, combines and measures interleaved audio held in a memory view. Conversion
 * checks both buffers, then rewrites the samples through either the float path or a byte map, and
 * finally takes over the source's format. Interleaving validates all its sources before it copies
 * them channel by channel. Peak measurement and gain go through getSample and setSample, which
 * treat the bytes as 16-bit little-endian samples, so their results have meaning for pcm16le data;
 * other packings go through convertFrom first. Bad arguments are logged or ignored, not thrown.
 */
#include "media/audio.h"

#include <QDebug>
#include <QtEndian>

#include <cmath>
#include <cstring>

namespace Media {

namespace {

//! A byte map from one integer packing to another: destination byte i is
//! source byte map[i], or zero for -1.
struct ByteMap
{
    AudioPacking from;
    AudioPacking to;
    // Only as many entries as the destination has bytes per sample are read, so the trailing zeros
    // in rows for narrower packings are padding, not references to source byte 0.
    signed char map[4];
};

// Narrowing keeps the most significant bytes, widening fills low bytes with
// zero. The 24-in-32 layouts hold the sample in their three most significant
// bytes on both byte orders. Built on first use: the named packings are
// statics of another file.
const std::vector<ByteMap> &byteMaps()
{
    // For pcm24le to pcm24in32le the map -1, 0, 1, 2 turns bytes 56 34 12 into 00 56 34 12. For
    // pcm32be to pcm16le the map 1, 0 turns 12 34 56 78 into 34 12. Conversions are not chained: a
    // pair without a row, such as pcm16be to pcm24le, makes convertFrom fail even though both
    // packings appear here.
    static const std::vector<ByteMap> maps = {
        {AudioPacking::pcm24le, AudioPacking::pcm24be, {2, 1, 0, 0}},
        {AudioPacking::pcm24be, AudioPacking::pcm24le, {2, 1, 0, 0}},
        {AudioPacking::pcm16le, AudioPacking::pcm16be, {1, 0, 0, 0}},
        {AudioPacking::pcm16be, AudioPacking::pcm16le, {1, 0, 0, 0}},
        {AudioPacking::pcm32le, AudioPacking::pcm32be, {3, 2, 1, 0}},
        {AudioPacking::pcm32be, AudioPacking::pcm32le, {3, 2, 1, 0}},
        {AudioPacking::pcm24le, AudioPacking::pcm24in32le, {-1, 0, 1, 2}},
        {AudioPacking::pcm24le, AudioPacking::pcm16le, {1, 2, 0, 0}},
        {AudioPacking::pcm24in32le, AudioPacking::pcm16le, {2, 3, 0, 0}},
        {AudioPacking::pcm24in32le, AudioPacking::pcm24le, {1, 2, 3, 0}},
        {AudioPacking::pcm24in32le, AudioPacking::pcm24be, {3, 2, 1, 0}},
        {AudioPacking::pcm24be, AudioPacking::pcm16le, {1, 0, 0, 0}},
        {AudioPacking::pcm24be, AudioPacking::pcm24in32le, {-1, 2, 1, 0}},
        {AudioPacking::pcm16le, AudioPacking::pcm24le, {-1, 0, 1, 0}},
        {AudioPacking::pcm16le, AudioPacking::pcm24in32le, {-1, -1, 0, 1}},
        {AudioPacking::pcm16le, AudioPacking::pcm32le, {-1, -1, 0, 1}},
        {AudioPacking::pcm32le, AudioPacking::pcm16le, {2, 3, 0, 0}},
        {AudioPacking::pcm32be, AudioPacking::pcm16le, {1, 0, 0, 0}},
        {AudioPacking::pcm32be, AudioPacking::pcm24le, {2, 1, 0, 0}},
        {AudioPacking::pcm64be, AudioPacking::pcm16le, {1, 0, 0, 0}},
        {AudioPacking::pcm64le, AudioPacking::pcm16le, {6, 7, 0, 0}},
        {AudioPacking::pcm24le, AudioPacking::pcm24in32be, {2, 1, 0, -1}},
        {AudioPacking::pcm24be, AudioPacking::pcm24in32be, {0, 1, 2, -1}},
        {AudioPacking::pcm24in32le, AudioPacking::pcm24in32be, {3, 2, 1, 0}},
        {AudioPacking::pcm24in32be, AudioPacking::pcm24in32le, {3, 2, 1, 0}},
        {AudioPacking::pcm24in32be, AudioPacking::pcm16le, {1, 0, 0, 0}},
        {AudioPacking::pcm24in32be, AudioPacking::pcm24le, {2, 1, 0, 0}},
        {AudioPacking::pcm24in32be, AudioPacking::pcm24be, {0, 1, 2, 0}},
    };
    return maps;
}

template <typename Float>
qint16 floatToPcm16(Float value)
{
    // NaN compares false with both limits and would pass through the clamp below into an undefined
    // integer conversion. Infinities also become 0 here, not full scale.
    if (!std::isfinite(value))
        return 0;
    value = value < Float(-1) ? Float(-1) : (value > Float(1) ? Float(1) : value);
    return qint16(value * Float(32767.0));
}

// Turns n consecutive floats or doubles into pcm16le. Each value is gathered into a local array,
// reversed for big-endian input, and then copied into a Float, so the source pointer needs no
// particular alignment.
template <typename Float>
void convertFloats(const uchar *src, uchar *dst, qint64 n, bool bigEndian)
{
    for (qint64 i = 0; i < n; ++i, src += sizeof(Float), dst += 2) {
        uchar bytes[sizeof(Float)];
        for (size_t b = 0; b < sizeof(Float); ++b)
            bytes[b] = bigEndian ? src[sizeof(Float) - 1 - b] : src[b];
        Float value;
        std::memcpy(&value, bytes, sizeof value);
        const qint16 out = floatToPcm16(value);
        // Writing the low byte first gives little-endian output on any host: -32767 is 0x8001 and
        // is stored as 01 80.
        dst[0] = uchar(quint16(out) & 0xff);
        dst[1] = uchar(quint16(out) >> 8);
    }
}

const int levelsType = qRegisterMetaType<AudioLevels>("Media::AudioLevels");

} // namespace

Audio::~Audio() = default;

int Audio::frequency() const
{
    if (isNull()) {
        qWarning() << "Media::Audio::frequency called on null";
        return 0;
    }
    return m_spec.sampleRate();
}

AudioPacking Audio::packing() const
{
    if (isNull()) {
        qWarning() << "Media::Audio::packing called on null";
        return AudioPacking();
    }
    return m_spec.packing();
}

void Audio::zero()
{
    m_data.zero();
}

// Clears one channel in place and leaves the others alone. It steps by the real sample width of
// the packing, unlike getSample and setSample with their fixed 16 bits.
void InterleavedAudio::silenceChannel(int channel)
{
    const int bytes = m_spec.packing().bytesPerSample();
    const int channels = m_spec.channelCount();
    if (channel < 0 || channel >= channels || bytes <= 0)
        return;
    uchar *d = m_data.data();
    if (!d)
        return;
    const qint64 frame = qint64(bytes) * channels;
    // Only whole frames inside the view are touched, even if the sample count promises more. With
    // 16-bit stereo a frame is 4 bytes, so a 10-byte view allows 2 sets.
    const qint64 sets = qMin<qint64>(m_sampleCount, frame > 0 ? m_data.size() / frame : 0);
    for (qint64 i = 0; i < sets; ++i)
        std::memset(d + i * frame + qint64(channel) * bytes, 0, size_t(bytes));
}

quint16 InterleavedAudio::getSample(int sampleSet, int channel) const
{
    // Counted in 16-bit units: in stereo, channel 1 of set 3 has index 7 and byte offset 14. The
    // product is taken in 64 bits so that large sets can't overflow an int.
    const qint64 index = qint64(m_spec.channelCount()) * sampleSet + channel;
    if (index < 0 || 2 * index >= qint64(m_data.size())) {
        qWarning() << "InterleavedAudio::getSample out of range" << channel << sampleSet << m_spec.channelCount()
                   << m_sampleCount;
        return 0;
    }
    if (m_data.isNull()) {
        qWarning() << "InterleavedAudio::getSample null sample";
        return 0;
    }
    quint16 v;
    // Copied bytewise because the view may start at an odd address; the stored order is
    // little-endian whatever the host.
    std::memcpy(&v, m_data.constData() + 2 * index, 2);
    return qFromLittleEndian(v);
}

void InterleavedAudio::setSample(int sampleSet, int channel, quint16 value)
{
    const qint64 index = qint64(m_spec.channelCount()) * sampleSet + channel;
    if (index < 0 || 2 * index >= qint64(m_data.size())) {
        qWarning() << "InterleavedAudio::setSample out of range" << channel << sampleSet << m_spec.channelCount()
                   << m_sampleCount;
        return;
    }
    if (m_data.isNull()) {
        qWarning() << "InterleavedAudio::setSample null sample";
        return;
    }
    // Mirrors getSample, so a value written here reads back unchanged on either byte order.
    const quint16 le = qToLittleEndian(value);
    std::memcpy(m_data.data() + 2 * index, &le, 2);
}

InterleavedAudio InterleavedAudio::left(int n) const
{
    if (n > m_sampleCount) {
        qWarning() << "InterleavedAudio::left don't have enough samples" << n << m_sampleCount;
        n = m_sampleCount;
    }
    // Too large a request has been cut to the available count above, and a negative one becomes an
    // empty buffer that keeps the spec.
    n = qMax(0, n);
    return InterleavedAudio(m_spec, n, m_data.left(quint32(m_spec.bytesFor(n))));
}

InterleavedAudio InterleavedAudio::toEndFrom(int n) const
{
    if (n > m_sampleCount) {
        qWarning() << "InterleavedAudio::toEndFrom don't have enough samples" << n << m_sampleCount;
        n = m_sampleCount;
    }
    n = qMax(0, n);
    // Complements left: with 480 sets, left(100) holds the first 100 and toEndFrom(100) the other
    // 380. An n at or past the end gives zero sets.
    return InterleavedAudio(m_spec, m_sampleCount - n, m_data.from(quint32(m_spec.bytesFor(n))));
}

void InterleavedAudio::copyFrom(const InterleavedAudio &other)
{
    // Format and length must match exactly, since no conversion or trimming happens here. A
    // mismatch is only logged, so the caller gets no result to test.
    if (m_spec != other.m_spec || m_sampleCount != other.m_sampleCount) {
        qWarning() << "InterleavedAudio::copyFrom incompatible spec or size";
        return;
    }
    m_data.setFrom(other.m_data);
}

bool InterleavedAudio::convertFrom(const InterleavedAudio &source)
{
    // Each failure below is found before a byte is written, so a false result leaves this buffer's
    // samples, spec and sample count as they were.
    const qint64 needed = m_spec.bytesFor(source.m_sampleCount);
    if (qint64(m_data.size()) < needed) {
        qWarning() << "Media::InterleavedAudio: can't convert: destination buffer is too small";
        return false;
    }
    if (qint64(source.m_data.size()) < source.m_spec.bytesFor(source.m_sampleCount)) {
        qWarning() << "Media::InterleavedAudio: can't convert : source buffer is too small";
        return false;
    }
    if (source.m_data.isNull()) {
        qWarning() << "Media::InterleavedAudio: can't convert: source buffer is invalid";
        return false;
    }
    if (m_data.isNull()) {
        qWarning() << "Media::InterleavedAudio: can't convert: destination buffer is invalid";
        return false;
    }
    const AudioPacking from = source.m_spec.packing(), to = m_spec.packing();
    if (from == to) {
        copyFrom(source);
        return true;
    }
    // The checks above compare the destination against the source's sample
    // count in the destination's channel layout; the conversion writes the
    // source's channels, so a destination with fewer channels must not overflow.
    const qint64 n = qint64(source.m_sampleCount) * source.m_spec.channelCount();
    // Example: 480 stereo sets going into a mono pcm16le buffer need 960 bytes by the first check,
    // but 480 * 2 * 2 = 1920 bytes by this one.
    if (n * to.bytesPerSample() > qint64(m_data.size())) {
        qWarning() << "Media::InterleavedAudio: can't convert: destination buffer is too small";
        return false;
    }
    const uchar *src = source.m_data.constData();
    uchar *dst = m_data.data();
    if (!src || !dst)
        return false;
    bool done = false;
    // Float input converts to pcm16le only, from 32-bit or 64-bit containers. Other float widths
    // leave done false and end in the warning below unless a byte map matches.
    if (to == AudioPacking::pcm16le && from.isFloat() == 1) {
        if (from.containerBits() == 32)
            convertFloats<float>(src, dst, n, from.bigEndian() == 1);
        else if (from.containerBits() == 64)
            convertFloats<double>(src, dst, n, from.bigEndian() == 1);
        done = from.containerBits() == 32 || from.containerBits() == 64;
    }
    for (const ByteMap &m : byteMaps()) {
        // Must stop after one conversion: src and dst have then moved past the samples, and
        // another pass would start from there.
        if (done)
            break;
        if (m.from != from || m.to != to)
            continue;
        const int inBytes = from.bytesPerSample(), outBytes = to.bytesPerSample();
        for (qint64 i = 0; i < n; ++i, src += inBytes, dst += outBytes)
            for (int b = 0; b < outBytes; ++b)
                dst[b] = m.map[b] < 0 ? 0 : src[m.map[b]];
        done = true;
    }
    if (!done) {
        qWarning().noquote() << "Media::InterleavedAudio: can't convert" << from.toString() << "to" << to.toString();
        return false;
    }
    // The samples now lie in the source's channel layout, so rate and channel count come from the
    // source. The view keeps its size and may be larger than the converted samples.
    m_spec = AudioSpec(to, source.m_spec.sampleRate(), source.m_spec.channelCount());
    m_sampleCount = source.m_sampleCount;
    return true;
}

void InterleavedAudio::copyChannel(int destChannel, const InterleavedAudio &source, int sourceChannel)
{
    // This buffer's sample width is used for reading the source too, so both need the same
    // packing. Nothing is converted here; interleave compares the packings of non-null buffers
    // before calling.
    const int bytes = m_spec.packing().bytesPerSample();
    const qint64 destFrame = qint64(bytes) * m_spec.channelCount();
    const qint64 srcFrame = qint64(source.m_spec.packing().bytesPerSample()) * source.m_spec.channelCount();
    if (bytes <= 0 || destChannel < 0 || destChannel >= m_spec.channelCount() || sourceChannel < 0
        || sourceChannel >= source.m_spec.channelCount())
        return;
    // Never past either view, whatever the caller's sample counts say.
    const qint64 sets = qMin<qint64>(m_sampleCount, qMin(qint64(m_data.size()) / qMax<qint64>(1, destFrame),
                                                         qint64(source.m_data.size()) / qMax<qint64>(1, srcFrame)));
    const uchar *s = source.m_data.constData();
    uchar *d = m_data.data();
    if (!s || !d)
        return;
    // Source and destination advance by their own frame sizes. Writing to channel 1 of a 16-bit
    // stereo buffer, set 3 lands at byte 3 * 4 + 2 = 14, while a mono source is read at byte 6.
    for (qint64 i = 0; i < sets; ++i)
        std::memcpy(d + i * destFrame + qint64(destChannel) * bytes, s + i * srcFrame + qint64(sourceChannel) * bytes,
                    size_t(bytes));
}

void InterleavedAudio::interleave(const QList<InterleavedAudio> &sources)
{
    // The first pass only checks and counts, so a refused list leaves the destination untouched.
    int total = 0;
    for (const InterleavedAudio &s : sources) {
        const bool compatible = isNull() || s.isNull()
                                || (s.m_spec.sampleRate() == m_spec.sampleRate()
                                    && s.m_spec.packing() == m_spec.packing() && s.m_sampleCount == m_sampleCount);
        if (!compatible) {
            qWarning() << "InterleavedAudio::interleave: incompatible dest and source";
            return;
        }
        total += s.channelCount();
    }
    // The sources must fill the destination exactly: two mono buffers and one stereo buffer need
    // four channels.
    if (total != channelCount()) {
        qWarning() << "InterleavedAudio::interleave: dest channels" << channelCount()
                   << "don't match total of source channels" << total;
        return;
    }
    // Runs on across the sources, so their order in the list sets the channel order: stereo
    // followed by mono fills channels 0 and 1, then 2.
    int d = 0;
    for (const InterleavedAudio &s : sources)
        for (int c = 0; c < s.channelCount(); ++c)
            copyChannel(d++, s, c);
}

AudioLevels InterleavedAudio::peakLevels() const
{
    const int channels = channelCount();
    AudioLevels levels(channels, 0.0);
    for (int c = 0; c < channels; ++c) {
        int peak = 0;
        for (int i = 0; i < m_sampleCount; ++i) {
            // getSample returns the raw unsigned bits; the cast brings back the sign, so 0xFFFF
            // counts as -1 and not as 65535.
            const int v = qint16(getSample(i, c));
            // The magnitude 32768 would give a level just above 1.0, so it is counted as 32767. A
            // buffer without samples keeps the level 0.0.
            peak = qMax(peak, v == -32768 ? 32767 : qAbs(v));
        }
        levels.setLevel(c, peak / 32767.0);
    }
    return levels;
}

void InterleavedAudio::applyGains(const AudioLevels &levels)
{
    for (int c = 0; c < channelCount(); ++c) {
        // The gain is a fixed-point factor with 65536 as 1.0. The bounds let it attenuate or
        // invert but not amplify: a level of 2.0 acts as 1.0.
        const qint64 gain = qBound<qint64>(-65536, qint64(levels.level(c) * 65536.0), 65536);
        for (int i = 0; i < m_sampleCount; ++i) {
            const qint64 v = qint16(getSample(i, c));
            // With level 0.5 the factor is 32768 and a sample of 1000 becomes 500; division cuts
            // towards zero. The samples are changed in place, so a second call with 0.5 leaves a
            // quarter.
            setSample(i, c, quint16(qint16((v * gain) / 65536)));
        }
    }
}

} // namespace Media
