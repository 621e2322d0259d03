// Reads arbitrary bytes as the metadata server's JSON description of an AAF
// file (clips, markers, sequences, subclips, edit rate).
#include "data/aafkelmdescription.h"

#include <QJsonDocument>

#include <cstddef>
#include <cstdint>

// Qt 5.15's JSON parser loses its half-built document on some texts (a key twice
// with an object value); that is not the reader's doing.
extern "C" const char *__lsan_default_suppressions()
{
    return "leak:QJsonDocument::fromJson\n";
}

// Qt is built without frame pointers: only the slow unwinder sees the parser's frame.
extern "C" const char *__asan_default_options()
{
    return "fast_unwind_on_malloc=0";
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QJsonDocument json = QJsonDocument::fromJson(QByteArray(reinterpret_cast<const char *>(data), int(size)));
    AafKelmDescription description;
    description.fromVariant(json.toVariant().toMap());
    for (const AafKelmClip *clip : description.clips())
        description.clipBySourceMobId(clip->sourceMobId);
    for (const AafKelmClipSegment &segment : description.subclips())
        Q_UNUSED(segment);
    description.sequences();
    description.editRate();
    return 0;
}
