#pragma once

namespace Kelm {

//! Registers the images compiled into this library. A static library's resources
//! are dropped by the linker unless something asks for them, so every class that
//! loads one calls this first; calling it again costs nothing.
void initWidgetResources();

} // namespace Kelm
