#pragma once

#include "media/reader/streampacketbuffer.h"

struct AVPacket;
struct AVStream;

namespace Media {

class AvFormatContainer;

//! What the video and audio streams of the FFmpeg container share: their
//! FFmpeg stream, and the buffer of the packets read for them. Packets are
//! read on demand: a stream with nothing left asks the container for the
//! next packet of the file, which goes to whichever stream it belongs to.
class AvFormatStream
{
public:
    AvFormatStream(AvFormatContainer *container, AVStream *stream);
    virtual ~AvFormatStream();
    AvFormatStream(const AvFormatStream &) = delete;
    AvFormatStream &operator=(const AvFormatStream &) = delete;

    int index() const;
    AVStream *avStream() const { return m_stream; }
    //! Takes the packet record over and buffers it.
    void push(AVPacket *packet);
    //! Empties the buffer; the next packet pushed gets that index.
    void resetTo(int packetIndex);
    //! The index the next packet pushed gets.
    int nextIndex() const { return m_packets.firstIndex() + m_packets.packetCount(); }
    //! The time stamp of the first packet ever pushed (AV_NOPTS_VALUE before).
    qint64 firstTimestamp() const { return m_firstTimestamp; }
    //! The bytes of the held packets not yet consumed whole (a packet counts
    //! whole until its last byte is consumed).
    qint64 unconsumedBytes() const { return m_unconsumedBytes; }

protected:
    //! The packet buffer keeps at least the consumed packets under these
    //! limits; unconsumed packets are never dropped below the hard limit.
    void setLimits(int packets, qint64 bytes);
    Mem::Section packetData(int index) const { return m_packets.packetAt(index); }
    int currentPacketIndex() const { return m_packets.currentIndex(); }
    int firstPacketIndex() const { return m_packets.firstIndex(); }
    //! Called for every packet before it is buffered under that index.
    virtual void arriving(const AVPacket &, int) {}
    virtual void resetting() {}
    Mem::Section nextData();
    void consumeData(int bytes);

private:
    AvFormatContainer *m_container;
    AVStream *m_stream;
    StreamPacketBuffer m_packets;
    qint64 m_firstTimestamp;
    int m_packetLimit = 0;
    qint64 m_byteLimit = 0;
    //! Kept as packets come and go: summing the held packets on every push
    //! made reading a badly interleaved file quadratic.
    qint64 m_unconsumedBytes = 0;
};

} // namespace Media
