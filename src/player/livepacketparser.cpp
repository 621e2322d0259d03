/*
 * Reads one live packet of video and audio from a byte buffer and judges whether a position could
 * be a packet's start. parse() takes the flags byte, then the video part, then the audio part
 * through a LiveCursor that checks the bounds of its reads. Either part comes in a big-endian
 * Qt-serialised layout or a little-endian raw one. Short and Bad steps become Incomplete and
 * Malformed, which tells the caller whether more bytes can help. Payloads point into the caller's
 * buffer and are not unpacked here; uncompress() does that separately.
 */
#include "player/livepacketparser.h"

#include "util/boundeduncompress.h"

#include <QDebug>

#include <cstring>
#include <limits>

const QByteArray LivePacketParser::ClearMarker = QByteArrayLiteral("CLEAR");

namespace {

// The declared length of a serialised QString in bytes: the pixel format
// name, a few characters.
constexpr quint32 MaxLiveStringBytes = 4096;
// Allows up to 512 bytes of channel bits, though only the first 32 bits are counted.
constexpr quint32 MaxLiveChannelBits = 4096;

// Each reader checks has() first; on failure it moves nothing and writes nothing.
class LiveCursor
{
public:
    LiveCursor(const char *data, int size) : m_data(reinterpret_cast<const uchar *>(data)), m_size(size) {}

    // The sum is made in 64 bits, so a large length cannot wrap round to a passing value; a
    // negative n is refused.
    bool has(qint64 n) const { return n >= 0 && m_pos + n <= m_size; }
    int pos() const { return m_pos; }

    bool u8(quint8 *v)
    {
        if (!has(1))
            return false;
        *v = m_data[m_pos++];
        return true;
    }
    bool i8(qint8 *v)
    {
        quint8 u = 0;
        if (!u8(&u))
            return false;
        *v = qint8(u);
        return true;
    }
    bool u32be(quint32 *v)
    {
        if (!has(4))
            return false;
        const uchar *p = m_data + m_pos;
        *v = quint32(p[0]) << 24 | quint32(p[1]) << 16 | quint32(p[2]) << 8 | quint32(p[3]);
        m_pos += 4;
        return true;
    }
    bool i32be(qint32 *v)
    {
        quint32 u = 0;
        if (!u32be(&u))
            return false;
        *v = qint32(u);
        return true;
    }
    bool i32le(qint32 *v)
    {
        if (!has(4))
            return false;
        const uchar *p = m_data + m_pos;
        *v = qint32(quint32(p[0]) | quint32(p[1]) << 8 | quint32(p[2]) << 16 | quint32(p[3]) << 24);
        m_pos += 4;
        return true;
    }
    bool u16le(quint16 *v)
    {
        if (!has(2))
            return false;
        *v = quint16(m_data[m_pos] | m_data[m_pos + 1] << 8);
        m_pos += 2;
        return true;
    }
    bool skip(qint64 n)
    {
        if (!has(n))
            return false;
        m_pos += int(n);
        return true;
    }
    // fromRawData() copies nothing: the array points into the parsed buffer, which must stay alive
    // and unchanged while the array or a copy sharing it is in use.
    bool bytes(int n, QByteArray *out)
    {
        if (!has(n))
            return false;
        *out = QByteArray::fromRawData(reinterpret_cast<const char *>(m_data + m_pos), n);
        m_pos += n;
        return true;
    }
    const uchar *here() const { return m_data + m_pos; }

private:
    const uchar *m_data;
    int m_size;
    int m_pos = 0;
};

// Short means the bytes end too early and more may help; Bad means a length that is over its limit
// or malformed, which no further bytes can mend.
enum class LiveStep { Ok, Short, Bad };

// An out-of-range timecode becomes a default one with a warning and does not fail the packet.
// Hours wrap at the day, so 25 becomes 1, but negative hours are refused.
Media::Timecode liveTimecode(qint32 h, qint32 m, qint32 s, qint32 f, qint32 num, qint32 den, bool drop)
{
    const Media::FrameRate rate(num, den, drop);
    if (rate.isNull()) {
        qWarning() << "invalid timecode:" << h << m << s << f << num << den;
        return Media::Timecode();
    }
    const bool fields = h >= 0 && m >= 0 && m <= 59 && s >= 0 && s <= 59 && f >= 0 && f <= rate.nominalFps();
    const Media::Timecode timecode = fields ? Media::Timecode(h % 24, m, s, f, rate) : Media::Timecode();
    // A frame's number is an int32: at a rate no channel has, a day runs past it.
    if (!fields || timecode.frames() > std::numeric_limits<qint32>::max()) {
        qWarning() << "SocketInput: timecode out of range:" << h << m << s << f << num << den;
        return Media::Timecode();
    }
    return timecode;
}

// Takes 25 bytes: six integers in the order h m s f num den, then one drop byte.
LiveStep liveSerialisedTimecode(LiveCursor &c, Media::Timecode *tc)
{
    qint32 v[6];
    quint8 drop = 0;
    for (qint32 &x : v) {
        if (!c.i32be(&x))
            return LiveStep::Short;
    }
    if (!c.u8(&drop))
        return LiveStep::Short;
    *tc = liveTimecode(v[0], v[1], v[2], v[3], v[4], v[5], drop != 0);
    return LiveStep::Ok;
}

// Takes 28 bytes, with the rate first: num den drop h m s f.
LiveStep liveRawTimecode(LiveCursor &c, Media::Timecode *tc)
{
    qint32 num = 0, den = 0, drop = 0, h = 0, m = 0, s = 0, f = 0;
    if (!c.i32le(&num) || !c.i32le(&den) || !c.i32le(&drop) || !c.i32le(&h) || !c.i32le(&m) || !c.i32le(&s)
        || !c.i32le(&f))
        return LiveStep::Short;
    // Only the flag's first byte counts.
    *tc = liveTimecode(h, m, s, f, num, den, (drop & 0xff) != 0);
    return LiveStep::Ok;
}

//! A serialised QByteArray: 0xFFFFFFFF is the null array.
LiveStep liveSerialisedBytes(LiveCursor &c, int cap, QByteArray *out)
{
    quint32 length = 0;
    if (!c.u32be(&length))
        return LiveStep::Short;
    if (length == 0xFFFFFFFFu) {
        *out = QByteArray();
        return LiveStep::Ok;
    }
    // Checked before the bytes are looked for: an oversized length is Bad at once, where Short
    // would have the caller wait for data.
    if (length > quint32(cap))
        return LiveStep::Bad;
    return c.bytes(int(length), out) ? LiveStep::Ok : LiveStep::Short;
}

LiveStep liveVideoPart(LiveCursor &c, LiveVideoPart *v)
{
    if (!c.i8(&v->compression) || !c.i8(&v->layout))
        return LiveStep::Short;
    // A layout value other than 1 is read as the raw form.
    if (v->layout == 1) {
        const LiveStep t = liveSerialisedTimecode(c, &v->timecode);
        if (t != LiveStep::Ok)
            return t;
        if (!c.i32be(&v->width) || !c.i32be(&v->height))
            return LiveStep::Short;
        quint32 nameLength = 0;
        if (!c.u32be(&nameLength))
            return LiveStep::Short;
        // The name is stepped over, not kept. A QString is serialised as UTF-16 with its length in
        // bytes, so an odd length cannot be right; 0xFFFFFFFF marks a null string with no bytes
        // after it.
        if (nameLength != 0xFFFFFFFFu) {
            if (nameLength > MaxLiveStringBytes || nameLength % 2 != 0)
                return LiveStep::Bad;
            if (!c.skip(nameLength))
                return LiveStep::Short;
        }
        return liveSerialisedBytes(c, LivePacketParser::MaxVideoPayload, &v->payload);
    }
    const LiveStep t = liveRawTimecode(c, &v->timecode);
    if (t != LiveStep::Ok)
        return t;
    qint32 payloadSize = 0;
    if (!c.i32le(&v->width) || !c.i32le(&v->height) || !c.skip(8) || !c.i32le(&payloadSize))
        return LiveStep::Short;
    v->payload.clear();
    // Both values mean no picture: the part is complete with an empty payload.
    if (payloadSize == 0 || payloadSize == -1)
        return LiveStep::Ok;
    if (payloadSize < 0 || payloadSize > LivePacketParser::MaxVideoPayload)
        return LiveStep::Bad;
    return c.bytes(payloadSize, &v->payload) ? LiveStep::Ok : LiveStep::Short;
}

LiveStep liveAudioPart(LiveCursor &c, LiveAudioPart *a)
{
    if (!c.i8(&a->compression) || !c.i8(&a->layout))
        return LiveStep::Short;
    a->hasSound = false;
    a->channels = a->sampleCount = a->sampleRate = 0;
    if (a->layout == 1) {
        LiveStep t = liveSerialisedTimecode(c, &a->timecode);
        if (t != LiveStep::Ok)
            return t;
        t = liveSerialisedBytes(c, LivePacketParser::MaxAudioBytes, &a->payload);
        // An empty payload ends the part: the channel bits and sample figures are read only after
        // sound.
        if (t != LiveStep::Ok || a->payload.isEmpty())
            return t;
        quint32 bits = 0;
        if (!c.u32be(&bits))
            return LiveStep::Short;
        if (bits > MaxLiveChannelBits)
            return LiveStep::Bad;
        // Rounded up to whole bytes: 10 bits take 2. The lowest bit comes first, and a first byte
        // of 0x03 with no other bits set counts as two channels.
        const int bitBytes = int((bits + 7) / 8);
        // The loop below reads through here() without checks of its own, so this test has to come
        // first.
        if (!c.has(bitBytes))
            return LiveStep::Short;
        int channels = 0;
        const uchar *p = c.here();
        for (quint32 i = 0; i < qMin<quint32>(bits, 32); ++i)
            channels += (p[i / 8] >> (i % 8)) & 1;
        c.skip(bitBytes);
        qint32 reserved = 0;
        if (!c.i32be(&a->sampleCount) || !c.i32be(&a->sampleRate) || !c.i32be(&reserved))
            return LiveStep::Short;
        a->channels = channels;
        a->hasSound = true;
        return LiveStep::Ok;
    }
    const LiveStep t = liveRawTimecode(c, &a->timecode);
    if (t != LiveStep::Ok)
        return t;
    qint32 payloadSize = 0;
    if (!c.i32le(&payloadSize))
        return LiveStep::Short;
    if (payloadSize == 0 || payloadSize == -1) {
        qDebug() << "frame without audio" << payloadSize;
        a->payload.clear();
        return LiveStep::Ok;
    }
    if (payloadSize < 0 || payloadSize > LivePacketParser::MaxAudioBytes)
        return LiveStep::Bad;
    // One check covers the payload and the 16 bytes after it (4 + 4 + 4 + 2 + 2), so the reads
    // below cannot fail and their results are ignored.
    if (!c.has(qint64(payloadSize) + 16))
        return LiveStep::Short;
    c.bytes(payloadSize, &a->payload);
    qint32 reserved = 0;
    quint16 channels = 0;
    c.i32le(&a->sampleCount);
    c.i32le(&a->sampleRate);
    c.i32le(&reserved);
    c.u16le(&channels);
    c.skip(2);
    a->channels = qMin<int>(channels, LivePacketParser::MaxChannels);
    a->hasSound = true;
    return LiveStep::Ok;
}

} // namespace

// Nothing is kept between calls: after Incomplete, parsing starts again from the packet's first
// byte. used is written only on Complete, and otherwise the packet may be half filled.
LivePacketParser::Result LivePacketParser::parse(const char *data, int size, LivePacket *packet, int *used)
{
    LiveCursor c(data, size);
    *packet = LivePacket();
    if (!c.u8(&packet->flags))
        return Incomplete;
    packet->hasVideo = packet->flags & 1;
    packet->hasAudio = packet->flags & 2;
    if (packet->hasVideo) {
        const LiveStep step = liveVideoPart(c, &packet->video);
        if (step != LiveStep::Ok)
            return step == LiveStep::Short ? Incomplete : Malformed;
    }
    if (packet->hasAudio) {
        const LiveStep step = liveAudioPart(c, &packet->audio);
        if (step != LiveStep::Ok)
            return step == LiveStep::Short ? Incomplete : Malformed;
    }
    *used = c.pos();
    return Complete;
}

// Accepting a packet takes 31 bytes: flags, compression, layout and seven 4-byte values. Video and
// audio parts both begin this way, so it does not matter which comes first.
LivePacketParser::Plausibility LivePacketParser::plausibleStart(const char *data, int size)
{
    // Compares as much of the marker as has arrived: "CLE" gives NeedMore, and so does an empty
    // buffer.
    const int marker = qMin(size, ClearMarker.size());
    if (std::memcmp(data, ClearMarker.constData(), size_t(marker)) == 0)
        return marker == ClearMarker.size() ? Plausible : NeedMore;
    LiveCursor c(data, size);
    quint8 flags = 0;
    qint8 compression = 0, layout = 0;
    // With one or two bytes the flags alone decide: 1, 2 or 3 may still become a packet.
    if (!c.u8(&flags) || !c.i8(&compression) || !c.i8(&layout))
        return size == 0 || (size >= 1 && (flags & 3) && !(flags & ~3)) ? NeedMore : Implausible;
    if (!(flags & 3) || (flags & ~3) || compression < 0 || compression > 2 || layout < 0 || layout > 1)
        return Implausible;
    qint32 v[7];
    // In the serialised layout the seventh value spans the drop byte and three bytes beyond the
    // timecode; it is read but not judged.
    for (qint32 &x : v) {
        if (!(layout == 1 ? c.i32be(&x) : c.i32le(&x)))
            return NeedMore;
    }
    // Serialised: h m s f num den (drop follows); raw: num den drop h m s f.
    const qint32 h = layout == 1 ? v[0] : v[3], m = layout == 1 ? v[1] : v[4], sec = layout == 1 ? v[2] : v[5],
                 f = layout == 1 ? v[3] : v[6], num = layout == 1 ? v[4] : v[0], den = layout == 1 ? v[5] : v[1];
    const bool sane = num >= 1 && num <= 1000000 && den >= 1 && den <= 1000000 && h >= 0 && h < 24 && m >= 0
                      && m < 60 && sec >= 0 && sec < 60 && f >= 0 && f <= 1000;
    return sane ? Plausible : Implausible;
}

// A failure is logged and gives an empty array.
QByteArray LivePacketParser::uncompress(const QByteArray &compressed, int maxBytes)
{
    QByteArray plain;
    QString error;
    if (!Util::uncompressBounded(compressed, maxBytes, &plain, &error)) {
        qWarning().noquote() << "SocketInput: compressed payload" << error;
        return QByteArray();
    }
    return plain;
}
