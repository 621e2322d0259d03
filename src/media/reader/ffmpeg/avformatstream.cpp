#include "media/reader/ffmpeg/avformatstream.h"

#include "media/reader/ffmpeg/avformatcontainer.h"
#include "media/reader/ffmpeg/avformatpacket.h"

#include <QDebug>

extern "C" {
#include <libavformat/avformat.h>
}

namespace Media {

namespace {

// Badly interleaved files may put many packets of one stream before the
// next one of another: unconsumed packets are kept up to these limits (a
// stream nobody reads must not grow without end; past them the buffer drops
// the oldest with its warning).
constexpr int HardPacketLimit = 2000;
constexpr qint64 HardByteLimit = 256 * 1024 * 1024;
// A stream limited by bytes alone (audio) is bounded in number too: a packet's
// records cost hundreds of bytes however small its data, and a file of 2-byte
// packets held millions of them under the byte limit. Minutes of audio of
// the usual packet sizes.
constexpr int HardUncountedPacketLimit = 20000;

} // namespace

AvFormatStream::AvFormatStream(AvFormatContainer *container, AVStream *stream)
    : m_container(container)
    , m_stream(stream)
    , m_firstTimestamp(AV_NOPTS_VALUE)
{
}

AvFormatStream::~AvFormatStream() = default;

int AvFormatStream::index() const
{
    return m_stream ? m_stream->index : -1;
}

void AvFormatStream::setLimits(int packets, qint64 bytes)
{
    m_packetLimit = packets;
    m_byteLimit = bytes;
}

void AvFormatStream::push(AVPacket *packet)
{
    if (m_firstTimestamp == AV_NOPTS_VALUE && packet)
        m_firstTimestamp = packet->pts != AV_NOPTS_VALUE ? packet->pts : packet->dts;
    if (packet)
        arriving(*packet, nextIndex());
    auto wrapped = std::make_unique<AvFormatPacket>(packet);
    const qint64 size = wrapped->data().size();
    // The buffer drops its oldest packets past its limits; a packet the
    // reader has not consumed yet is data it still needs, so the limits
    // grow to keep it (up to the hard limit, where the buffer warns).
    const int end = m_packets.firstIndex() + m_packets.packetCount();
    const int current = m_packets.currentIndex();
    const int unconsumed = end - current;
    const qint64 needed = m_unconsumedBytes + size;
    if (m_packetLimit > 0)
        m_packets.setMaxPacketCount(qMin(HardPacketLimit, qMax(m_packetLimit, unconsumed + 1)));
    else
        m_packets.setMaxPacketCount(HardUncountedPacketLimit);
    const qint64 bytes = m_byteLimit > 0 ? m_byteLimit : HardByteLimit;
    m_packets.setMaxByteCount(int(qMin(HardByteLimit, qMax(bytes, needed))));
    m_packets.append(std::move(wrapped));
    if (m_packets.currentIndex() == current) {
        m_unconsumedBytes = needed;
    } else {
        // Past the hard limits the buffer dropped packets the reader had
        // not consumed (warned about) and starts its reading at its oldest
        // packet: every packet it holds is unconsumed. Counted again, a
        // reader of the other stream paid the whole buffer for each push.
        m_unconsumedBytes = m_packets.heldBytes();
    }
}

void AvFormatStream::consumeData(int bytes)
{
    const int current = m_packets.currentIndex();
    const qint64 size = m_packets.packetAt(current).size();
    m_packets.consume(bytes);
    if (m_packets.currentIndex() != current)
        m_unconsumedBytes -= size;
}

void AvFormatStream::resetTo(int packetIndex)
{
    m_packets.reset(packetIndex);
    m_unconsumedBytes = 0;
    resetting();
}

Mem::Section AvFormatStream::nextData()
{
    while (!m_packets.hasPacket()) {
        if (!m_container || !m_container->readPacket())
            return Mem::Section();
    }
    return m_packets.nextPacket();
}

} // namespace Media
