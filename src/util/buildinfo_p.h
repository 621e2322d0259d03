#pragma once

// The identity of this build, written by the build into a source of its own
// (cmake/BuildInfo.cmake), so that only that file changes from build to build.
namespace BuildInfo {
namespace Stamp {

//! "yyyyMMdd.hhmmss.<seven hex digits>": the commit's time and hash.
extern const char buildId[];
//! "dd/MM/yyyy-hh:mm": when the build was configured.
extern const char buildTime[];
//! The kind of build ("release", "debug", or what the build passes).
extern const char buildKind[];

} // namespace Stamp
} // namespace BuildInfo
