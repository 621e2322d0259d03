#pragma once

#include "media/audioencoding.h"
#include "media/reader/stream.h"

#include <optional>

namespace Media {

//! The encoded audio of one track of a container, packet by packet.
class AudioStream : public Stream
{
public:
    virtual AudioEncoding encoding() const = 0;
    virtual int channelCount() const = 0;
    //! The channel count shown in the track description; channelCount unless
    //! the stream took another count through setChannelCountInStream.
    virtual int trackChannelCount() const;
    virtual int sampleRate() const = 0;
    //! Length in sample sets, when the stream knows it.
    virtual std::optional<qint64> duration() const = 0;
    //! Takes the channel count a decoder found in the stream. Streams that
    //! cannot take one keep theirs, log why and answer false.
    virtual bool setChannelCountInStream(int count);
    virtual AudioDescriptor descriptor() const;
    //! Once after each seek: how many decoded sample sets come before the
    //! position sought. A stream that starts its packets early (at an
    //! encoder's priming, or a packet before the position, whose sound the
    //! decoder overlaps with the next) has them dropped; none from streams
    //! whose packets start where they are sought.
    virtual std::optional<qint64> takeSamplesToDrop() { return std::nullopt; }
    //! Once after each seek: how many sample sets of silence come before the
    //! stream's decoded sound (a seek to before its sound starts); none from
    //! streams that make their silence themselves or have none.
    virtual std::optional<qint64> takeLeadingSilence() { return std::nullopt; }

    AudioTrackInfo trackInfo() const;
};

} // namespace Media
