#pragma once

#include "media/reader/audiostream.h"
#include "media/reader/mov/movstream.h"

namespace Mov {
class AudioTrack;
}

namespace Media {

//! The audio stream of one QuickTime or MP4 sound track: its sample encoding
//! and format, and its bytes as packets (runs of up to 10000 frames of one
//! chunk for uncompressed sound, one stored packet at a time for compressed
//! sound). Positions count audio frames: the frame index for uncompressed
//! sound; for compressed sound the time from the start of the edited track,
//! negative for a packet before it (an encoder's priming). Position 0 is the
//! clip's first picture: sound that starts after it (empty edits first, or
//! fewer than the picture's) begins with silence for that long, and sound
//! that starts before it has that much before position 0, never read, so
//! sound and picture play in step as players play them. Uncompressed
//! silence comes as packets of zeros; for compressed sound the decoded
//! sound follows the silence that takeLeadingSilence gives after a seek.
class MovAudioStream : public AudioStream, public MovStream
{
public:
    static constexpr qint64 MaxFramesPerPacket = 10000;

    //! `pictureStart` is where the clip's first picture lies in the movie, in
    //! seconds (the empty edits before its video).
    MovAudioStream(QIODevice *device, Mov::AudioTrack *track, double pictureStart = 0);

    Mem::Section getPacketByIndex(int index) override { return MovStream::getPacketByIndex(index); }
    Mem::Section getData() override { return MovStream::getData(); }
    void consume(int bytes) override { MovStream::consume(bytes); }
    AudioEncoding encoding() const override;
    int channelCount() const override;
    int trackChannelCount() const override;
    int sampleRate() const override;
    std::optional<qint64> duration() const override;
    bool setChannelCountInStream(int count) override;

    //! For compressed sound the packets start before the position, where
    //! the decoder must start (decodeStartFor), and the sound before it is
    //! dropped (takeSamplesToDrop).
    bool seek(qint64 position);
    std::optional<qint64> takeSamplesToDrop() override;
    std::optional<qint64> takeLeadingSilence() override;
    qint64 frameCount() const { return sampleCount(); }
    void setTrack(Mov::AudioTrack *track) { m_track = track; }
    Mov::AudioTrack *track() const { return m_track; }

protected:
    ByteRange sampleRange(qint64 &count) override;
    qint64 sampleCount() const override;
    std::unique_ptr<AbstractPacket> madePacket(qint64 &count) override;
    std::unique_ptr<AbstractPacket> transformPacket(std::unique_ptr<AbstractPacket> packet) override;

private:
    AudioEncoding lpcmEncoding() const;
    //! The audio frames from the first picture to the track's sound: its
    //! empty edits less the picture's; negative for sound that starts first,
    //! never more of it than the sound holds.
    qint64 delayFrames() const;

    Mov::AudioTrack *m_track;
    double m_pictureStart = 0;
    std::optional<qint64> m_samplesToDrop;
    std::optional<qint64> m_leadingSilence;
};

} // namespace Media
