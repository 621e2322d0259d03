#pragma once

namespace Media {

//! Registers the codec layer's video decoders with the reading framework's
//! decoder choice and the "hevc" settings with their defaults. Call once at
//! start-up, before any clip is opened (a second call changes nothing):
//!
//!     19 H.264                       -> H264Decoder
//!     15 AVC-Intra, 16 XAVC          -> AvcIntraDecoder (with the container's frame rate)
//!     11 IMX, 13 MPEG-1, 14 XDCAM    -> Mpeg2Decoder
//!     39 JPEG 2000                   -> J2kDecoder
//!     47 HEVC                        -> HevcDecoder
//!     10 DV                          -> DvDecoder
//!     24 Motion JPEG                 -> MjpegDecoder
void registerCodecDecoders();

} // namespace Media
