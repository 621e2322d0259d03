// Reads arbitrary bytes as the metadata server's JSON description of an AAF
// file (clips, markers, sequences, subclips, edit rate).
#include "data/aafkelmdescription.h"
#include "util/json.h"


#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QVariant json = Util::JSON::toVariant(QByteArray(reinterpret_cast<const char *>(data), int(size)));
    AafKelmDescription description;
    description.fromVariant(json.toMap());
    for (const AafKelmClip *clip : description.clips())
        description.clipBySourceMobId(clip->sourceMobId);
    for (const AafKelmClipSegment &segment : description.subclips())
        Q_UNUSED(segment);
    description.sequences();
    description.editRate();
    return 0;
}
