// The marked clip range another panel drops on the logging table: arbitrary
// bytes through the reader; what it accepts must write back and read again to
// the same times.
// fuzz-sources: logging/clipmark.cpp
// fuzz-libs: kelm_media Qt5::Gui
#include "logging/clipmark.h"

#include <QtGlobal>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray payload(reinterpret_cast<const char *>(data), int(size));
    Logging::ClipMark mark;
    if (!Logging::ClipMark::read(payload, &mark))
        return 0;
    Logging::ClipMark again;
    if (!Logging::ClipMark::read(mark.write(), &again) || !(again.in == mark.in) || !(again.out == mark.out))
        std::abort();
    return 0;
}
