#pragma once

#include "media/openspec.h"

#include <functional>
#include <memory>

namespace Media {

class Container;

//! Chooses the container of a clip from the file type of its open parameters, in a
//! fixed order with no fall-back (the first rule that names the type wins):
//!
//!  1. "mxfopsonycustom"                       -> registered maker (FFmpeg container)
//!  2. "mxf", "mxfop1a", "mxfop1b", "mxfopatom" -> registered maker (MXF containers)
//!  3. "mov", "mp4"                            -> registered maker (QuickTime/MP4)
//!  4. "mp2ts", "mp2ps", "mp2raw"               -> registered maker (MPEG-2 program/transport/elementary)
//!  5. "avi", "dv", "wmv", "flv"               -> registered maker (FFmpeg container)
//!  6. "wav"                                   -> WavContainer
//!  7. "aiff"                                  -> AiffContainer
//!  8. "kelm-raw-dir"                          -> RawContainer
//!  9. "r3d"                                   -> registered maker (RED)
//! 10. "dng", "cineon", "dpx", "arriraw", "exr" and every other image type -> ImageSeqContainer
//! 11. "qlmindex"                              -> none
//! 12. "braw"                                  -> registered maker (Blackmagic RAW)
//! 13. anything else                           -> none
//!
//! Registration. The containers of rules 1-5, 9 and 12 live in libraries that
//! sit above this one (media/reader/mxf, media/reader/mov, media/reader/ffmpeg,
//! ...). Each of them registers its maker, once per file type it serves, from
//! an explicit registration function that the program calls at start-up,
//! before any clip is opened:
//!
//!     Media::ContainerChoice::registerMaker(Util::FileType::mov(),
//!         [](const Media::OpenSpec &spec) { return std::make_unique<Media::MovContainer>(spec); });
//!
//! A rule whose type has no maker gives no container, with the warning
//! "Media::ContainerChoice: <type> container not supported yet". Registering
//! a type again replaces its maker; an empty maker removes it. Types of the
//! built-in rules (6-8, 10, 11, 13) cannot be taken over: the table is
//! consulted only where the rules name a registered maker.
class ContainerChoice
{
public:
    //! Makes a container over a copy of the open parameters; may return null.
    using Maker = std::function<std::unique_ptr<Container>(const OpenSpec &spec)>;

    static void registerMaker(const Util::FileType &type, const Maker &maker);
    static bool hasMaker(const Util::FileType &type);
    //! True when the rules hand the type to a registered maker.
    static bool takesMaker(const Util::FileType &type);

    //! The container for the clip to open, or null; the caller owns it.
    static std::unique_ptr<Container> create(const OpenSpec &spec);
};

} // namespace Media
