#pragma once

namespace LoggingResources {

//! Registers the images compiled into this library (a static library's
//! resources are dropped by the linker unless something asks for them); every
//! class that loads one calls this first, and calling it again costs nothing.
void initLoggingResources();

} // namespace LoggingResources
