#pragma once

#include "media/reader/codec/demuxbufstream.h"
#include "media/reader/streampacketbuffer.h"

#include <memory>

namespace Media {

class Mpeg2Container;

//! One elementary stream of an MPEG-2 program or transport stream: the
//! demultiplexer writes its access units into `output`, and they are
//! buffered as packets for the reading framework. While the stream is
//! stopped (during the container's scans and seeks) packets are still seen
//! by onPacketAdded but not buffered.
class Mpeg2Stream : public DemuxBufStream::User
{
public:
    Mpeg2Stream(Mpeg2Container *container, int streamIndex);
    ~Mpeg2Stream() override;

    void onPacket(std::unique_ptr<OwnedPacket> packet, qint64 pts, bool randomAccess) override;
    bool wantsBytes() const override { return !m_stopped; }

    int streamIndex() const { return m_streamIndex; }
    DemuxBufStream *output() const { return m_output.get(); }
    //! The buffer numbers the next packet `index`; buffering goes on.
    void restart(int index);
    void stop();
    bool isStopped() const { return m_stopped; }

protected:
    virtual void onPacketAdded(qint64 pts, bool randomAccess);
    virtual void onRestart();
    virtual void onStop();
    //! Whether an access unit with the time stamp of the one before is a
    //! repeat to be dropped. Only pictures repeat so; audio frames may share
    //! a time stamp and are all kept.
    virtual bool dropsRepeatedTimeStamps() const { return false; }

    //! Demultiplexes until a packet is buffered: its unconsumed bytes, or
    //! null at the end.
    Mem::Section nextData();
    Mem::Section packetData(int index) const { return m_packets.packetAt(index); }
    void consumeData(int bytes) { m_packets.consume(bytes); }
    int packetIndex() const { return m_packets.currentIndex(); }

    Mpeg2Container *m_container;

private:
    int m_streamIndex;
    StreamPacketBuffer m_packets;
    std::unique_ptr<DemuxBufStream> m_output;
    bool m_stopped = false;
    bool m_seenPacket = false;
    qint64 m_lastPts = 0;
};

} // namespace Media
