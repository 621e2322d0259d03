#pragma once

#include "media/reader/mov/track.h"

#include <optional>

namespace Mov {

//! The track of a "trak" with a sound media header. It reads the sound
//! sample description in its three layouts (versions 0, 1 and 2) with the
//! "wave", "esds" and "enda" atoms after it, and says what the samples are.
//! For uncompressed sound one table sample is one frame of all channels: the
//! track gives the sample table that fixed size.
class AudioTrack : public Track
{
public:
    AudioTrack() = default;

    bool isAudio() const override { return true; }
    double defaultSampleDuration() const override;
    double duration() const override;
    bool acceptsVariableDurations() const override { return m_compressed; }
    bool keepsEditOfVariableDurations() const override { return m_compressed; }
    bool readSampleDescription(Binary::Reader &reader) override;
    bool finishFragments() override;

    qint32 channelCount() const { return m_channelCount; }
    qint32 streamChannelCount() const { return m_streamChannelCount; }
    void setStreamChannelCount(qint32 count) { m_streamChannelCount = count; }
    //! Whole samples per second; 48000 when the description gives 0.
    qint32 sampleRate() const { return m_sampleRate != 0 ? m_sampleRate : 48000; }
    qint32 sampleSize() const { return m_sampleSize; }
    std::optional<qint32> bytesPerSample() const { return m_bytesPerSample; }
    std::optional<qint32> samplesPerPacket() const { return m_samplesPerPacket; }
    bool isCompressed() const { return m_compressed; }
    //! From the description or an "enda" atom.
    std::optional<bool> bigEndian() const { return m_bigEndian; }
    //! From the format flags of a version-2 description.
    std::optional<bool> formatBigEndian() const { return m_formatBigEndian; }
    std::optional<bool> formatFloat() const { return m_formatFloat; }

    //! The audio frames of the edited track.
    qint64 audioFrameCount() const;
    //! The duration of the table sample at a media time; 0 when there is none.
    quint32 durationAtTime(qint64 time) const;
    //! The range of the stored packet that holds the sound at a media time
    //! (compressed sound).
    Media::ByteRange rangeOfAudioFrame(qint64 time) const;
    //! Where decoding starts for the sound at a media time (compressed
    //! sound): the start of the packet before the one that holds it, since
    //! a packet's sound is overlapped with the packet's before it; the start
    //! of the first packet for sound in it. None outside the packets.
    std::optional<qint64> decodeStartFor(qint64 time) const;

private:
    bool readVersion0Layout(Binary::Reader &reader);
    bool readVersion1Fields(Binary::Reader &reader);
    bool readVersion2Layout(Binary::Reader &reader);
    //! The atoms after the description's fields, "wave" atoms `depth` deep;
    //! false (with a warning) when they nest deeper than any real file's.
    bool readExtensions(Binary::Reader reader, int depth);
    bool setFrameSize();

    qint32 m_channelCount = 0;
    qint32 m_streamChannelCount = 0;
    qint32 m_sampleRate = 0;
    qint32 m_sampleSize = 0;
    std::optional<qint32> m_bytesPerSample;
    std::optional<qint32> m_samplesPerPacket;
    bool m_compressed = false;
    std::optional<bool> m_bigEndian;
    std::optional<bool> m_formatBigEndian;
    std::optional<bool> m_formatFloat;
};

} // namespace Mov
