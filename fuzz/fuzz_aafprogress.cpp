// fuzz-libs: kelm_nle
// Reads arbitrary text as the value of an "aaf:import" progress message.
#include "nle/progressupdater.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const ProgressUpdater::Progress progress =
        ProgressUpdater::parse(QString::fromUtf8(reinterpret_cast<const char *>(data), int(size)));
    if (progress.percent < 0 || progress.percent > 100)
        __builtin_trap();
    return 0;
}
