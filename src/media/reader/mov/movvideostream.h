#pragma once

#include "media/encoding.h"
#include "media/framerate.h"
#include "media/reader/mov/movstream.h"
#include "media/reader/videostream.h"

#include <QHash>

#include <memory>
#include <optional>

namespace Mov {
class VideoTrack;
}

namespace Media {

class PacketTransformer;

//! The video stream of one QuickTime or MP4 video track. It decides the
//! track's encoding from the sample description (through MovEncoding, or by
//! itself for MPEG-4 part 2 and MPEG-2 in "mp4v"), completes it from the
//! track (raster, field order, bit depth, orientation), derives the frame
//! rate, hands out samples as packets (Annex-B for H.264 and H.265) and
//! answers the key-frame questions the players seek with.
class MovVideoStream : public VideoStream, public MovStream
{
public:
    //! How far before the frame a track without a sync table is entered
    //! when an estimate is asked for (a proxy streamed from the server).
    static constexpr int FallbackGopFrames = 300;
    //! How far after a key frame in decode order a picture shown before it
    //! may lie (the deepest reordering H.264 and HEVC allow).
    static constexpr int MaxReorderedFrames = 16;

    MovVideoStream(QIODevice *device, Mov::VideoTrack *track);
    ~MovVideoStream() override;

    Mem::Section getPacketByIndex(int index) override { return MovStream::getPacketByIndex(index); }
    Mem::Section getData() override { return MovStream::getData(); }
    void consume(int bytes) override { MovStream::consume(bytes); }
    int frameCount() const override;
    int displayDelta(int frame) const override;
    //! A sample is one access unit.
    bool deliversWholePictures() const override { return true; }
    int currentPacketShownAs() const override;

    void setAllowUnsafe(bool allow) { m_allowUnsafe = allow; }
    bool setBitDepth(int bits);
    //! Points the stream at the same track of a newly read index.
    void setTrack(Mov::VideoTrack *track)
    {
        m_track = track;
        m_skippedLeading.clear();
    }
    Mov::VideoTrack *track() const { return m_track; }
    Encoding encoding() const { return m_encoding; }

    //! Chooses the encoding and installs the packet transformer; false when
    //! either fails.
    bool initialize();

    FrameRate frameRate() const;
    FrameRate timingFrameRate() const;
    bool hasVariableDurations() const;
    qint64 frameToTime(int frame) const;
    //! 0xFFFFFFFF for a time outside a track of variable durations.
    qint64 timeToFrame(qint64 time) const;
    //! The frame decoding must start from to show the frame, however long
    //! its group; none when no key frame lies before it down to
    //! firstPosition(). HEVC starts at the nearest random-access picture
    //! from which the frame is decoded. It lies before 0 where the edit
    //! starts after the key frame of its first frames.
    std::optional<int> gopStartToDecode(int frame, bool fallback) const;
    //! The frame the decoder shows first when decoding starts at the key
    //! frame: later than it by the key frame's leading pictures that the
    //! decoder drops (HEVC's skipped leading pictures, every leading picture
    //! of an H.264 open group: they refer to the group before).
    int firstDecodedFrame(int groupStart) const;
    int gopStartAtOrAfter(int frame) const;
    bool seek(qint64 frame) { return MovStream::seek(frame); }

    //! The first of the frames stored before the edit's start, that
    //! decoding may start from: -n, or 0 without such frames.
    qint64 firstPosition() const override;

protected:
    ByteRange sampleRange(qint64 &count) override;
    qint64 sampleCount() const override;
    std::unique_ptr<AbstractPacket> transformPacket(std::unique_ptr<AbstractPacket> packet) override;

private:
    //! HEVC: the leading pictures of the random-access picture that the
    //! decoder drops when it starts there; 0 for other frames and codecs.
    int skippedLeadingPictures(int frame) const;
    //! HEVC: the type of the sample's first picture unit; none when the
    //! sample cannot be read.
    std::optional<int> pictureUnitType(int frame) const;
    std::optional<int> hevcStartToDecode(int frame, int lowest) const;
    //! The key frame or partial one at or before the frame, down to `lowest`.
    std::optional<int> keyFrameAtOrBefore(qint64 frame, int lowest) const;
    //! How many frames after its own place in decode order the frame is
    //! shown: the leading pictures of an open group's key frame, stored
    //! after it and shown before it; 0 for a clean start.
    qint64 leadingPictures(int frame) const;

    Encoding chooseEncoding();
    Encoding chooseMpeg2Encoding();
    void completeEncoding();
    bool installTransformer();

    Mov::VideoTrack *m_track;
    Encoding m_encoding;
    std::unique_ptr<PacketTransformer> m_transformer;
    bool m_allowUnsafe = false;
    qint32 m_bitDepth = 8;
    // The byte count before each unit of an HEVC sample (0: not HEVC).
    int m_hevcLengthSize = 0;
    // Skipped leading pictures by random-access frame, as read so far.
    mutable QHash<int, int> m_skippedLeading;
};

} // namespace Media
