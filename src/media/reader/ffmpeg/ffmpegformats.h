#pragma once

namespace Media {

//! Registers the FFmpeg container for AVI, DV, Windows Media, Flash video and
//! MXF of the Sony custom pattern, and the FFmpeg video decoder for the
//! families the codec layer does not decode (ProRes, MPEG-4, RLE, WMV, 22,
//! SVQ3, other libavcodec codecs, MPEG-4 proxy, SpeedHQ). Call once at
//! start-up, before any clip is opened.
void registerFfmpegFormats();

} // namespace Media
