// Linked into every fuzz target. A run must be repeatable to serve as a gate:
// the same seed and number of runs must find the same inputs, and coverage
// that depends on which thread ran which band of a picture would not. So the
// band-parallel pixel code runs every band on the calling thread.
#include "media/bandpool.h"

namespace {

const bool pinned = [] {
    Media::BandPool::instance().setMaxThreads(1);
    return true;
}();

} // namespace
