// Reads arbitrary bytes as the JSON body of a server record: the first byte
// picks the record type, the rest is the body. Every reader must take any
// body without crashing, every writer must take what the reader left, and what
// was read is used as the program uses it (clip times and sizes, the naming
// template's tokens, the custom-field layout), where unchecked numbers from the
// server would overflow or allocate without bound.
#include "data/assetdata.h"
#include "data/clipdata.h"
#include "data/imageessencedata.h"
#include "data/sequencedata.h"
#include "data/clipmetadata.h"
#include "data/customconfigurationdata.h"
#include "data/filelocationdata.h"
#include "data/markerdata.h"
#include "data/projectdata.h"
#include "data/sequenceentrydata.h"
#include "data/sharedresourcedata.h"

#include "data/customfielddata.h"
#include "data/stringtoken.h"
#include "util/json.h"

#include <QtGlobal>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

namespace {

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
        factory<VideoEssenceData>(), factory<AudioEssenceData>(), factory<DataEssenceData>(),
        factory<ImageEssenceData>(), factory<ClipData>(), factory<SequenceData>(), factory<LocationData>(),
        factory<BackupLocationData>(),
    };
    return all;
}

void use(Kelm::SystemData &record)
{
    using namespace Kelm;
    if (auto *clip = dynamic_cast<ClipData *>(&record)) {
        (void)clip->totalFilesize();
        (void)clip->timecodeEnd().toString(Media::Timecode::FormatFCPX);
        (void)clip->timecodePeriod().frameCount();
    } else if (auto *config = dynamic_cast<CustomMetaDataConfigurationData *>(&record)) {
        QList<StringToken> tokens = config->clipNameFormat().value;
        (void)StringToken::joinTokens(tokens);
        for (StringToken &token : tokens)
            token.increment();
        // The layout is quadratic in the groups by design; a template holds a few.
        if (config->groups().size() <= 64)
            (void)CustomMetaDataUIGroupData::fieldsByGroup(config->fields(), config->groups());
    } else if (auto *group = dynamic_cast<CustomMetaDataUIGroupData *>(&record)) {
        (void)CustomMetaDataUIGroupData::fieldsByGroup({}, {*group, *group, *group});
    } else if (auto *video = dynamic_cast<VideoEssenceData *>(&record)) {
        (void)video->timecodeEnd().frames();
        video->setFrameRate(Media::FrameRate(25, 1, false));
        (void)video->timecodeStart().toString(Media::Timecode::FormatFCPX);
    }
}

} // namespace

// The file-type registry lives for the whole process by design; that is not
// the readers' doing, so it alone is kept out of the reports.
extern "C" const char *__lsan_default_suppressions()
{
    return "leak:Util::FileTypeImpl::builtins\n";
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // Bodies from the servers are small; a bound keeps each run's memory bounded too.
    if (size < 2 || size > 65536)
        return 0;
    const auto &all = factories();
    const Factory &make = all[data[0] % all.size()];
    const QByteArray text(reinterpret_cast<const char *>(data + 1), int(size - 1));
    const QVariant body = Util::JSON::toVariant(text);

    auto record = make();
    record->fromJSON(body);
    record->fromJSON(body);
    use(*record);
    for (int flags : {0, 1, 2 | 4 | 8, 1 | 32 | 256}) {
        const QVariant written = record->toJSON(flags);
        auto again = make();
        again->fromJSON(written);
        again->toJSON(0);
    }
    record->clearModified();
    return 0;
}
