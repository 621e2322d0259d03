#pragma once

#include "media/packet.h"
#include "media/reader/byterange.h"
#include "media/reader/streampacketbuffer.h"

#include <memory>

class QIODevice;

namespace Media {

//! The part of every QuickTime stream that knows a position in its track,
//! reads the bytes of the next samples from the open file, passes them
//! through the stream's transformation and keeps them in a packet buffer of
//! at most 60 packets.
class MovStream
{
public:
    static constexpr int MaxBufferedPackets = 60;

    //! The device stays the container's.
    explicit MovStream(QIODevice *device);
    virtual ~MovStream();
    MovStream(const MovStream &) = delete;
    MovStream &operator=(const MovStream &) = delete;

    //! The unconsumed bytes of the current packet, reading the next sample
    //! when none are left; null at the end and after a failed read.
    Mem::Section getData();
    void consume(int bytes);
    //! A buffered packet by its index; null outside the buffer.
    Mem::Section getPacketByIndex(int index) const;
    //! Moves to a position in [firstPosition, sampleCount); false (nothing
    //! changed) outside.
    bool seek(qint64 position);
    //! A packet holding those bytes of the file, or null. A range that runs
    //! past the end of the file gives the bytes there are, with a warning.
    std::unique_ptr<AbstractPacket> readSection(const ByteRange &range);
    //! The index of the next sample to read.
    qint64 position() const { return m_position; }
    //! The index of the sample the current packet holds.
    int currentPacketIndex() const { return m_packetBuffer.currentIndex(); }

protected:
    //! Reads on from that position, which may lie before 0 (sound whose
    //! first packet starts before the track's start); seek() first.
    void moveTo(qint64 position) { m_position = position; }
    //! The byte range of the next read at the position and how many
    //! positions it covers.
    virtual ByteRange sampleRange(qint64 &count) = 0;
    virtual qint64 sampleCount() const = 0;
    //! The first position a seek may go to: 0, or before it where the
    //! stream keeps samples before its start that are read and not shown.
    virtual qint64 firstPosition() const { return 0; }
    //! A packet the stream makes itself at the position instead of reading
    //! it (silence before the track's sound) and how many positions it
    //! covers; null to read the samples there.
    virtual std::unique_ptr<AbstractPacket> madePacket(qint64 &count)
    {
        count = 0;
        return nullptr;
    }
    //! Rewrites a packet just read; the position still names its sample.
    virtual std::unique_ptr<AbstractPacket> transformPacket(std::unique_ptr<AbstractPacket> packet) = 0;

    QIODevice *m_device;

private:
    StreamPacketBuffer m_packetBuffer;
    qint64 m_position = 0;
};

} // namespace Media
