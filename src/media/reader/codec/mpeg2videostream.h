#pragma once

#include "media/encoding.h"
#include "media/reader/codec/mpeg2stream.h"
#include "media/reader/videostream.h"

#include <QMap>

#include <optional>

namespace Media {

struct DemuxStreamFormat;

//! The video stream of an MPEG-2 program or transport stream. Frame numbers
//! come from presentation time stamps (27 MHz ticks) and the frame rate;
//! while data passes, the stream indexes its GOPs (the frames from one
//! random-access point to the next), which lets the container answer where
//! decoding must start for a frame and seek to a random-access point. These
//! files carry no frame index of their own, so this index is the only one.
class Mpeg2VideoStream final : public Mpeg2Stream, public VideoStream
{
public:
    struct Gop
    {
        //! The GOP began at a random-access point.
        bool complete = false;
        //! The frame of the random-access access unit.
        qint32 start = 0;
        //! The lowest and highest frame seen in the GOP.
        qint32 first = 0;
        qint32 last = 0;
        //! Where the random-access unit starts in the file (-1 when not known).
        qint64 position = -1;
    };

    Mpeg2VideoStream(Mpeg2Container *container, int streamIndex);
    ~Mpeg2VideoStream() override;

    Mem::Section getPacketByIndex(int index) override { return packetData(index); }
    Mem::Section getData() override { return nextData(); }
    void consume(int bytes) override { consumeData(bytes); }
    int frameCount() const override { return m_frameCount; }
    int displayDelta(int) const override { return 0; }
    //! Back to frame 0, after the first second's GOPs were indexed.
    void rewind() override;

    //! Takes the start, rate, length, coding and size from the
    //! demultiplexer's format; false (with a warning) when they cannot be used.
    bool configure(const DemuxStreamFormat &format);
    void setDominance(int dominance);

    const Encoding &encoding() const { return m_encoding; }
    FrameRate frameRate() const;
    qint64 startPts() const { return m_startPts; }
    qint64 frameDuration() const { return m_frameDuration; }
    int frameOfPts(qint64 pts) const;
    qint64 ptsOfFrame(int frame) const;

    //! The random-access frame from which decoding reaches the frame: its
    //! GOP's when the frame is not a leading picture shown before it, else
    //! the GOP's before.
    std::optional<int> gopStartToDecode(int frame);
    int gopStartAtOrAfter(int frame);
    //! Positions the stream so that its next packet is the frame's GOP's
    //! random-access point, numbered as the frame.
    bool seek(int frame);
    //! Runs the demultiplexer until the frames from `fromPts` up to before
    //! `toFrame` went by (at most 200).
    bool dropFrames(qint64 fromPts, int toFrame);
    //! Goes back to where a scan left off, when one did; any stream's next
    //! data waits for that.
    void returnFromScan();

    //! The GOP holding the frame, when it is indexed.
    std::optional<Gop> gopOf(int frame) const;
    //! Frame rate of a frame time in nanoseconds: one of the rates the
    //! reader plays, or a null rate (with a warning).
    static FrameRate rateOfFrameTime(qint64 nanoseconds);

protected:
    void onPacketAdded(qint64 pts, bool randomAccess) override;
    void onRestart() override { clearGop(); }
    void onStop() override { clearGop(); }
    bool dropsRepeatedTimeStamps() const override { return true; }

private:
    void clearGop();
    //! The frame's GOP from the index, or the GOP being read when it began
    //! at a random-access point at or before the frame and the frame was seen.
    std::optional<Gop> gopHolding(int frame) const;
    //! The start of the GOP read right before the one being read, for a
    //! frame seen in the one being read but shown before its random-access
    //! point (a leading picture of an open GOP): decoding it starts there,
    //! whatever else the GOP being read holds.
    std::optional<int> leadingStart(int frame) const;
    //! What a scan must have read of a frame's GOP.
    enum class Need { Indexed, Holding, DecodeStart };
    //! Reads until the frame's GOP is indexed, holds the frame as
    //! gopHolding tells, or (DecodeStart) that or leadingStart answers; a
    //! seek first when it is not known yet.
    bool ensureGop(int frame, Need need = Need::Indexed);
    void returnTo(std::optional<int> packet);
    //! The packet a scan left the stream away from, when the stream must go
    //! back there before it delivers data.
    std::optional<int> remembered() const;

    Encoding m_encoding;
    qint32 m_rateNumerator = 0;
    qint32 m_rateDenominator = 1;
    qint32 m_frameCount = 0;
    qint64 m_startPts = 0;
    qint64 m_frameDuration = 0;
    bool m_haveGop = false;
    Gop m_currentGop;
    //! The GOP read right before m_currentGop, without a seek between them.
    std::optional<Gop> m_previousGop;
    QMap<qint32, Gop> m_gopIndex;
    //! Going back after a scan waits until data is asked for: a caller that
    //! seeks next (the usual case) saves the demultiplexer that seek.
    std::optional<int> m_pendingReturn;
    bool m_dropping = false;
    qint64 m_dropFrom = 0;
    qint32 m_dropped = 0;
};

} // namespace Media
