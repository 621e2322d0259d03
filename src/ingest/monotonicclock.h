#pragma once

#include <QtGlobal>

namespace Ingest {

//! Milliseconds on a clock that only moves forward (not the time of day), the
//! default of the clocks the ingest objects age their caches by.
qint64 monotonicMs();

} // namespace Ingest
