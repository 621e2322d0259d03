#pragma once

#include "media/audioencoding.h"

#include <QVariantMap>

#include <functional>
#include <memory>

namespace Media {

class AudioDecoder;
class AudioStream;

//! Chooses the audio decoder of a stream from its encoding, compared by id
//! in this order; every decoder gets the stream's sample rate and channels:
//!
//!  "pcm8s", "pcm8u", "pcm16le", "pcm16be", "pcm24le", "pcm24be", "pcm32le",
//!  "pcmf32le", "pcm32be", "pcmf32be", "pcmf64le", "pcm64le", "pcm64be",
//!  "alaw", "mulaw"                      -> the PCM and 8-bit decoders
//!  "aes316", "aes320", "aes324"        -> the eight-channel AES3 decoders
//!  SMPTE 302M (id 903, any depth)      -> Aes3_302mDecoder with the encoding's bits
//!  "aac"; "mp1", "mp2", "mp3"; "wma"; "ac3", "eac3" -> registered maker
//!  anything else                       -> none ("Unhandled audio encoding:")
//!
//! Registration. The compressed-audio decoders live in libraries above this
//! one (media/reader/codec, media/reader/ffmpeg). Each registers a maker
//! per encoding it decodes from an explicit registration function called
//! at start-up, before any clip is opened:
//!
//!     Media::AudioDecoderChoice::registerMaker(AudioEncoding::aac(),
//!         [](Media::AudioStream &stream, const QVariantMap &) {
//!             return std::make_unique<Media::AacDecoder>(stream.sampleRate(), stream.channelCount());
//!         });
//!
//! The configuration map is empty except for "ac3" and "eac3", where it holds
//! "output_num_channels", "produce_raw_decoded_audio", "output_sample_size"
//! and "byte_order" as the reader's options ask. An encoding of the
//! registered group without a maker gives no decoder, with the warning
//! "Media::AudioDecoderChoice: <name> decoding not supported yet".
class AudioDecoderChoice
{
public:
    using Maker = std::function<std::unique_ptr<AudioDecoder>(AudioStream &stream, const QVariantMap &config)>;

    static void registerMaker(const AudioEncoding &encoding, const Maker &maker);
    static bool hasMaker(const AudioEncoding &encoding);
    static bool takesMaker(const AudioEncoding &encoding);

    //! The decoder for the stream's encoding, or null (with a warning).
    static std::unique_ptr<AudioDecoder> create(AudioStream &stream, const QVariantMap &config);
};

} // namespace Media
