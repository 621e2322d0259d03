#pragma once

#include "util/binarysection.h"

namespace Media {

//! A stretch of a file or device: a 64-bit offset and length. The null range
//! (the default) has offset -1 and length 0; a range of length 0 at a real
//! offset is empty but not null. The bounded binary reader keeps its section
//! in the same type, so the readers hand ranges between them unchanged.
using ByteRange = Binary::Section;

} // namespace Media
