// Reads arbitrary bytes as the metadata server's JSON description of an AAF
// file (clips, markers, sequences, subclips, edit rate).
#include "data/aafkelmdescription.h"

#include <QJsonDocument>

#include <cstddef>
#include <cstdint>

namespace {

void quiet(QtMsgType, const QMessageLogContext &, const QString &) {}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const bool installed = (qInstallMessageHandler(quiet), true);
    Q_UNUSED(installed);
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
