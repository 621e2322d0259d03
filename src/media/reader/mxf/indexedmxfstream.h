#pragma once

#include "util/memsection.h"

#include <memory>
#include <optional>

namespace Mxf {
class PacketReader;
}

namespace Media {

class StreamPacketBuffer;

//! The common part of the MXF streams: one component of the file's edit
//! units, read packet by packet through the container's packet reader (not
//! owned) into a buffer of at most 60 packets. Frame n of the stream is
//! edit unit n + startOffset of the file.
class IndexedMxfStream
{
public:
    static constexpr int MaxBufferedPackets = 60;

    //! A null reader makes an empty track.
    IndexedMxfStream(Mxf::PacketReader *reader, int component);
    virtual ~IndexedMxfStream();
    IndexedMxfStream(const IndexedMxfStream &) = delete;
    IndexedMxfStream &operator=(const IndexedMxfStream &) = delete;

    //! The edit units before the stream's first frame, as the file gives
    //! them: a negative count, or one past the largest frame number, names
    //! no frame of the file and is taken as 0 with a warning.
    void setStartOffset(qint64 editUnits);
    int startOffset() const { return m_startOffset; }
    int component() const { return m_component; }
    Mxf::PacketReader *packetReader() const { return m_reader; }

    //! The unconsumed bytes of the current packet, reading the next one when
    //! none are left; null at the end and when a read fails (the same edit
    //! unit is tried again next time).
    Mem::Section nextData();
    void consumeData(int bytes);
    //! False outside [-startOffset, frame count).
    virtual bool seekToFrame(int frame);
    //! Where decoding must start to show the frame: the start of the group
    //! of pictures before the frame's own (edit unit 0 when only that key
    //! frame is found); empty when no such start lies within 61 edit units.
    virtual std::optional<int> gopStartToDecode(int frame) const;
    //! The first key frame at or after the frame within 30 edit units, else
    //! the frame count.
    int gopStartAtOrAfter(int frame) const;
    //! The frame shown first when decoding starts at the group start: later
    //! than it by the pictures stored after it but shown before it, which
    //! the decoder drops when they refer to the group before (an open group).
    int firstDecodedFrame(int groupStart) const;
    int displayOffset(int frame) const;
    //! The held packet of the frame, or null.
    Mem::Section packetOf(int frame) const;
    int streamPosition() const { return m_nextIndex - m_startOffset; }
    //! The frame of the packet nextData() answers (or answered last).
    int currentPacketFrame() const;
    int streamFrameCount() const;

protected:
    //! The packet index at which the stream ends.
    virtual int endIndex() const;
    void restartAt(int index);
    void setPacketReader(Mxf::PacketReader *reader) { m_reader = reader; }

    int m_nextIndex = 0;
    int m_startOffset = 0;

private:
    Mxf::PacketReader *m_reader;
    int m_component;
    std::unique_ptr<StreamPacketBuffer> m_buffer;
};

} // namespace Media
