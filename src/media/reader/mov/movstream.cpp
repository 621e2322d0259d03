/*
 * Turns a track's samples into packets on demand. getData() serves the buffer first; when that has
 * nothing left it takes a packet the subclass makes, or reads the byte range the subclass names
 * and passes it through transformPacket(). The position moves on by the samples a packet covers
 * just before the packet is buffered, and seek() sets position and buffer together.
 */
#include "media/reader/mov/movstream.h"

#include <QDebug>
#include <QIODevice>

#include <cstring>
#include <limits>

namespace Media {

namespace {

// A sample larger than this is a damaged table, not a frame.
constexpr qint64 MaxSampleBytes = 512 * 1024 * 1024;

} // namespace

MovStream::MovStream(QIODevice *device)
    : m_device(device)
{
    m_packetBuffer.setMaxPacketCount(MaxBufferedPackets);
}

MovStream::~MovStream() = default;

Mem::Section MovStream::getData()
{
    if (m_packetBuffer.hasPacket())
        return m_packetBuffer.nextPacket();
    while (m_position < sampleCount()) {
        qint64 count = 0;
        if (std::unique_ptr<AbstractPacket> made = madePacket(count)) {
            // A count below 1 would not move the position, and the loop would never end.
            if (count < 1)
                break;
            m_position += count;
            m_packetBuffer.append(std::move(made));
            if (m_packetBuffer.hasPacket())
                return m_packetBuffer.nextPacket();
            continue;
        }
        const ByteRange range = sampleRange(count);
        if (range.isNull() || count < 1)
            break;
        std::unique_ptr<AbstractPacket> packet = readSection(range);
        if (!packet)
            break;
        packet = transformPacket(std::move(packet));
        if (!packet)
            break;
        // Advanced only now: transformPacket() reads the position as the index of its sample, and
        // after a failed read the next call tries the same sample again.
        m_position += count;
        m_packetBuffer.append(std::move(packet));
        if (m_packetBuffer.hasPacket())
            return m_packetBuffer.nextPacket();
    }
    return Mem::Section();
}

void MovStream::consume(int bytes)
{
    m_packetBuffer.consume(bytes);
}

Mem::Section MovStream::getPacketByIndex(int index) const
{
    return m_packetBuffer.packetAt(index);
}

bool MovStream::seek(qint64 position)
{
    if (position < qMin<qint64>(0, firstPosition()) || position >= sampleCount())
        return false;
    m_position = position;
    m_packetBuffer.reset(int(qMin<qint64>(position, std::numeric_limits<int>::max())));
    return true;
}

std::unique_ptr<AbstractPacket> MovStream::readSection(const ByteRange &range)
{
    if (!m_device || range.offset() < 0 || !m_device->seek(range.offset())) {
        qWarning() << "MovStream: failed to seek to" << range.offset();
        return nullptr;
    }
    qint64 length = range.length();
    // Only a device with a size can be cut to it: 1000 bytes wanted 400 before the end give a
    // packet of 400, and a start past the end gives an empty packet, not null.
    if (!m_device->isSequential()) {
        const qint64 available = qMax<qint64>(0, m_device->size() - range.offset());
        if (length > available) {
            qWarning() << "MovStream: failed to read section" << range << "- the file ends after" << available
                       << "bytes";
            length = available;
        }
    }
    // Tested after the cut, so a huge length in a short file is shortened, not refused.
    if (length < 0 || length > MaxSampleBytes) {
        qWarning() << "MovStream: failed to read section" << range << "- too large";
        return nullptr;
    }
    auto packet = std::make_unique<OwnedPacket>(int(length));
    const Mem::Section data = packet->data();
    if (data.isNull() && length > 0)
        return nullptr;
    const qint64 got = length > 0 ? m_device->read(reinterpret_cast<char *>(data.data()), length) : 0;
    if (got != length) {
        qWarning() << "MovStream: failed to read section" << range;
        // What did not arrive is zeros, never bytes of an earlier packet.
        std::memset(data.data() + qMax<qint64>(got, 0), 0, size_t(length - qMax<qint64>(got, 0)));
    }
    return packet;
}

} // namespace Media
