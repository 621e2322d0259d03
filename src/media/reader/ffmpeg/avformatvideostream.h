#pragma once

#include "media/reader/ffmpeg/avformatstream.h"
#include "media/reader/videostream.h"

#include <map>

namespace Media {

//! A video stream of the FFmpeg container. Its packets are numbered by
//! frame; it keeps the last 60 consumed ones for the reader.
class AvFormatVideoStream final : public AvFormatStream, public VideoStream
{
public:
    AvFormatVideoStream(AvFormatContainer *container, AVStream *stream);

    //! The packet whose picture the frame shows: a held frame's is the
    //! packet before it.
    Mem::Section getPacketByIndex(int frame) override;
    Mem::Section getData() override { return nextData(); }
    void consume(int bytes) override { consumeData(bytes); }
    const AVCodecParameters *codecParameters() const override;
    //! From the stream's duration or its index in the stream's time base,
    //! counted in frames of the frame rate; 0 when neither is known.
    int frameCount() const override;
    int displayDelta(int frame) const override;
    int takeHeldFrames() override;
    bool mayHoldFrames() const override { return avStream() && ticksPerFrame(); }

    //! The frame rate FFmpeg found (r_frame_rate), or the average rate.
    QPair<int, int> rate() const;
    //! Frame 0 is the first video packet of the file; reads it when no
    //! packet has been read yet (it stays buffered).
    void findOrigin();
    //! The frame that a time stamp in the stream's time base falls on.
    qint64 frameOfTimestamp(qint64 timestamp) const;
    //! The time stamp in the stream's time base of a frame's start.
    qint64 timestampOfFrame(qint64 frame) const;

protected:
    void arriving(const AVPacket &packet, int index) override;
    void resetting() override;

private:
    qint64 origin() const;
    //! True when the stream's time stamps count frames one tick each (AVI):
    //! only there does a step of more than one tick mean frames without
    //! a packet of their own.
    bool ticksPerFrame() const;

    bool m_originKnown = false;
    qint64 m_origin = 0;
    //! The frame of the last packet buffered; -1 when unknown.
    qint64 m_lastFrame = -1;
    //! Per packet index, the held frames before that packet.
    std::map<int, int> m_held;
    //! Per packet index after a hold, the frames held since the last reset:
    //! that packet's frame is its index plus this.
    std::map<int, qint64> m_shift;
};

} // namespace Media
