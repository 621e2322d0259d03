#pragma once

#include <QString>

namespace Media {

//! The media code's assertion: writes one warning line, "Kelm Assertion at: "
//! with the line and the source path (or the message, " at: ", the line and
//! the path), then throws Exceptions::KelmError with the same text.
[[noreturn]] void raiseAssertion(int line, const char *path);
[[noreturn]] void raiseAssertion(const QString &message, int line, const char *path);
//! The message form written as a warning only.
void warnAssertion(const QString &message, int line, const char *path);

} // namespace Media
