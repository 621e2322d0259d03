#pragma once

namespace Media {

//! Registers the codec layer's audio decoders with the reading framework's
//! audio decoder choice, and the "dolby" settings keys. Call once at
//! start-up, before any clip is opened (a second call changes nothing):
//!
//!     "aac"                -> AacAudioDecoder (with the stream's AudioSpecificConfig, when it has one)
//!     "mp1", "mp2", "mp3"  -> MpegAudioDecoder
//!     "wma"                -> WmaAudioDecoder (with the stream's format)
//!     "ac3", "eac3"        -> Ac3Eac3AudioDecoder (with the reader's configuration map)
void registerCodecAudioDecoders();

} // namespace Media
