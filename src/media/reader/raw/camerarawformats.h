#pragma once

namespace Media {

//! Registers the containers of R3D and Blackmagic RAW clips and their
//! decoders. Call once at start-up, before any clip is opened. The makers'
//! libraries are looked for only when a clip is opened.
void registerCameraRawFormats();

} // namespace Media
