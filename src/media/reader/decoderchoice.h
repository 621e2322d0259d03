#pragma once

#include "media/encoding.h"

#include <functional>
#include <memory>

namespace Media {

class Container;
class VideoDecoder;

//! Chooses the video decoder from the family of the container's video
//! encoding:
//!
//!  47 HEVC; 15 AVC-Intra, 16 XAVC; 19 H.264; 11 IMX, 13 Mpeg1, 14 XDCAM;
//!  10 DV; 12 DNxHD, 30 DNxHR, 45 DNxHDx; 17 ProRes, 18 Mpeg4, 20 RLE,
//!  21 WMV, 22, 25 SVQ3, 26 MiscAvCodec, 42 MPEG-4 proxy, 50 SpeedHQ;
//!  24 Mjpg; 39 JPEG 2000; 28 R3D; 46 Blackmagic RAW   -> registered maker
//!  9 JFIF                                              -> JfifDecoder
//!  2 Avid Uncompressed, 3 Avid Packed Codec            -> AvidUncompressedDecoder
//!  5 QuickTime Uncompressed, 6 AJA Uncompressed        -> QuicktimeUncompressedDecoder
//!  27 CineForm                                         -> none ("no cinefrom decode")
//!  31-41 except 39 (stills)                            -> ImageSeqDecoder
//!  39 (JPEG 2000) of an image sequence                 -> ImageSeqDecoder (the stills arrive decoded)
//!  any other family                                    -> none ("can't handle encoding type")
//!
//! Registration. The decoders of the "registered maker" families live in
//! libraries above this one (media/reader/codec, media/reader/ffmpeg,
//! media/reader/dnx, media/reader/raw, ...). Each registers a maker per
//! family it decodes from an explicit registration function called at
//! start-up, before any clip is opened:
//!
//!     Media::DecoderChoice::registerMaker(19, [](Media::Container &, const Media::Encoding &encoding) {
//!         return std::make_unique<Media::H264Decoder>(encoding);
//!     });
//!
//! The maker gets the container (for its frame rate, colour table and video
//! stream 0's codec parameters) and the container's video encoding. A family
//! without a maker gives no decoder, with the warning
//! "Media::GeneralReader: <family name> decoding not supported yet".
//! Registering a family again replaces its maker; an empty maker removes it.
//! Only the "registered maker" families above take makers.
class DecoderChoice
{
public:
    using Maker = std::function<std::unique_ptr<VideoDecoder>(Container &container, const Encoding &encoding)>;

    static void registerMaker(Encoding::Family family, const Maker &maker);
    static bool hasMaker(Encoding::Family family);
    static bool takesMaker(Encoding::Family family);

    //! The decoder for the container's video encoding, or null (with a warning).
    static std::unique_ptr<VideoDecoder> create(Container &container);
};

} // namespace Media
