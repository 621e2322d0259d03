#include "media/reader/codec/mpeg2stream.h"

#include "media/packet.h"
#include "media/reader/codec/mpeg2container.h"

namespace Media {

namespace {
// Packets kept per stream: a stream nobody reads must not grow without end.
constexpr int MaxBufferedPackets = 2000;
constexpr int MaxBufferedBytes = 256 * 1024 * 1024;
} // namespace

Mpeg2Stream::Mpeg2Stream(Mpeg2Container *container, int streamIndex)
    : m_container(container), m_streamIndex(streamIndex), m_output(std::make_unique<DemuxBufStream>(this))
{
    m_packets.setMaxPacketCount(MaxBufferedPackets);
    m_packets.setMaxByteCount(MaxBufferedBytes);
}

Mpeg2Stream::~Mpeg2Stream() = default;

void Mpeg2Stream::onPacket(std::unique_ptr<OwnedPacket> packet, qint64 pts, bool randomAccess)
{
    if (m_seenPacket && pts == m_lastPts && dropsRepeatedTimeStamps())
        return;
    m_seenPacket = true;
    m_lastPts = pts;
    if (!m_stopped && packet)
        m_packets.append(std::move(packet));
    onPacketAdded(pts, randomAccess);
}

void Mpeg2Stream::restart(int index)
{
    m_packets.reset(index);
    m_stopped = false;
    // After a seek the demultiplexer delivers again what it delivered before:
    // that is no repeat.
    m_seenPacket = false;
    onRestart();
}

void Mpeg2Stream::stop()
{
    m_stopped = true;
    m_seenPacket = false;
    onStop();
}

void Mpeg2Stream::onPacketAdded(qint64, bool) {}

void Mpeg2Stream::onRestart() {}

void Mpeg2Stream::onStop() {}

Mem::Section Mpeg2Stream::nextData()
{
    if (m_container)
        m_container->returnFromScan();
    while (!m_packets.hasPacket()) {
        // A stopped stream buffers nothing: reading on would run to the end.
        if (m_stopped || !m_container || !m_container->demuxStep())
            return Mem::Section();
    }
    return m_packets.nextPacket();
}

} // namespace Media
