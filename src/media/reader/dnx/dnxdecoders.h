#pragma once

namespace Media {

//! Registers the DNx decoder with the reading framework's decoder choice for
//! the families 12 (DNxHD), 30 (DNxHR) and 45 (DNxHD 10-bit), and the
//! "avid-dnxhd/thread-count" setting with its default 4. Call once at
//! start-up, before any clip is opened.
void registerDnxDecoders();

} // namespace Media
