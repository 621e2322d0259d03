#pragma once

#include "media/audio.h"
#include "media/audiospec.h"

#include <optional>

namespace Media {

//! The decoded sound of a clip as one stream of interleaved samples, as the
//! general reader sees it.
class UncompressedAudioStream
{
public:
    UncompressedAudioStream();
    virtual ~UncompressedAudioStream();
    UncompressedAudioStream(const UncompressedAudioStream &) = delete;
    UncompressedAudioStream &operator=(const UncompressedAudioStream &) = delete;

    virtual AudioSpec spec() const = 0;
    virtual AudioSpec rawDecodedSpec() const = 0;
    //! Length in sample sets, when every stream knows its own.
    virtual std::optional<qint64> duration() const = 0;
    virtual bool seek(qint64 position) = 0;
    //! The next `count` sample sets, decoded; a null buffer on failure.
    virtual InterleavedAudio getAudio(int count) = 0;
    //! The next `count` sample sets into both outputs.
    virtual bool getAudio(int count, InterleavedAudio &decoded, InterleavedAudio &rawDecoded) = 0;
    //! Drops what the decoders hold.
    virtual void reset() = 0;
};

} // namespace Media
