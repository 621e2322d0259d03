#pragma once

namespace Media {

//! Registers the MXF containers with the container choice for the file types
//! "mxf", "mxfop1a", "mxfop1b", "mxfopatom" and "mxfopsonycustom" (the
//! camera-custom pattern is read by the MXF containers too). Call once at
//! start-up, before any clip is opened; calling again changes nothing.
void registerMxfContainers();

} // namespace Media
