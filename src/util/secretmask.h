#pragma once

namespace Util {

//! The one text that stands for a password, key or token in every display,
//! debug, log and masked record form. Servers read it back as "unchanged".
constexpr char secretMask[] = "******";

} // namespace Util
