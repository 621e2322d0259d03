// Reads arbitrary bytes as the JSON body of a server record: the first byte
// picks the record type, the rest is the body. Every reader must take any
// body without crashing, and every writer must take what the reader left.
#include "data/assetdata.h"
#include "data/clipmetadata.h"
#include "data/customconfigurationdata.h"
#include "data/filelocationdata.h"
#include "data/markerdata.h"
#include "data/projectdata.h"
#include "data/sequenceentrydata.h"
#include "data/sharedresourcedata.h"

#include <QJsonDocument>
#include <QtGlobal>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

namespace {

void quiet(QtMsgType, const QMessageLogContext &, const QString &) {}

using Factory = std::function<std::unique_ptr<Kelm::SystemData>()>;

template<typename T>
Factory factory()
{
    return [] { return std::unique_ptr<Kelm::SystemData>(new T); };
}

const std::vector<Factory> &factories()
{
    using namespace Kelm;
    static const std::vector<Factory> all{
        factory<SiteData>(), factory<VendorData>(), factory<AssetData>(), factory<SharedResourceData>(),
        factory<CustomMetaDataFieldValuesData>(), factory<CustomMetaDataFieldData>(),
        factory<CustomMetaDataUIGroupData>(), factory<CustomMetaDataConfigurationData>(), factory<LogEntryData>(),
        factory<OldCaptureMarker>(), factory<SequenceMarkerData>(), factory<ClipMetaData>(), factory<CaptureData>(),
        factory<FileData>(), factory<FileLocationData>(), factory<FolderData>(), factory<ProjectData>(),
        factory<ProjectEntryData>(), factory<SequenceEntryData>(), factory<ProjectClipEntryData>(),
    };
    return all;
}

} // namespace

// Qt 5.15's JSON parser loses its half-built document on some malformed texts,
// and the file-type registry lives for the whole process by design; neither is
// the readers' doing, so only those two are kept out of the reports.
extern "C" const char *__lsan_default_suppressions()
{
    return "leak:QJsonDocument::fromJson\nleak:Util::FileTypeImpl::builtins\n";
}

// Qt is built without frame pointers: only the slow unwinder sees the parser's frame.
extern "C" const char *__asan_default_options()
{
    return "fast_unwind_on_malloc=0";
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const bool installed = (qInstallMessageHandler(quiet), true);
    Q_UNUSED(installed);
    // Bodies from the servers are small; a bound keeps each run's memory bounded too.
    if (size < 2 || size > 65536)
        return 0;
    const auto &all = factories();
    const Factory &make = all[data[0] % all.size()];
    const QByteArray text(reinterpret_cast<const char *>(data + 1), int(size - 1));
    const QVariant body = QJsonDocument::fromJson(text).toVariant();

    auto record = make();
    record->fromJSON(body);
    record->fromJSON(body);
    for (int flags : {0, 1, 2 | 4 | 8, 1 | 32 | 256}) {
        const QVariant written = record->toJSON(flags);
        auto again = make();
        again->fromJSON(written);
        again->toJSON(0);
    }
    record->clearModified();
    return 0;
}
