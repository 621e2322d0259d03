// fuzz-sources: nle/aafprogress.cpp
// Reads arbitrary text as the value of an "aaf:import" progress message.
#include "nle/aafprogress.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const AafProgress progress =
        AafProgress::parse(QString::fromUtf8(reinterpret_cast<const char *>(data), int(size)));
    if (progress.percent < 0 || progress.percent > 100)
        __builtin_trap();
    return 0;
}
