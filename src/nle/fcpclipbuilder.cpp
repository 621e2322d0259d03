/*
 * Builds the FCP record of a clip by reading the live clip and filling plain data. createSubClip
 * does the shared work: audio layout, path, names, codec, times and the template's custom values.
 * The two public wrappers choose which template fields go in, and the entry variant then
 * overwrites the name and adds markers and, for a partial range, the entry's times and text. The
 * codec comes from the MOV encoding table where possible and otherwise from fcpFourCC. A null clip
 * yields a default record rather than an error, so callers have to check for that.
 */
#include "nle/fcpclipbuilder.h"

#include "data/metadatamapping.h"
#include "nle/dragdata.h"
#include "nle/dragflags.h"
#include "nle/dragsequence.h"
#include "media/reader/mov/movencoding.h"
#include "widgets/mountutils.h"

#include <QDebug>
#include <QFileInfo>

namespace NLE::FCP {

namespace {

// The format number of FCP XML among the import and export formats.
constexpr int FcpXmlFormat = 5;

QList<Kelm::CustomMetaDataFieldData> templateFields(bool withLogFields)
{
    const Kelm::CustomConfiguration current = NLE::dragTemplate();
    if (!current.isValid())
        return {};
    // An empty result, as from an invalid template above, makes createSubClip skip the mapping
    // altogether.
    QList<Kelm::CustomMetaDataFieldData> fields = current.fieldsExtending(Kelm::CustomMetaDataField::Assets);
    if (withLogFields)
        fields += current.fieldsExtending(Kelm::CustomMetaDataField::Logs);
    return fields;
}

QString mediaPath(const Kelm::ClipPtr &clip)
{
    // The local file wins; the mounted location is worked out only when there is none. The result
    // may still be empty, which createSubClip logs without giving up.
    const QString local = clip->localVideoFilePath();
    return local.isEmpty() ? MountUtils::mountedFilePath(clip->mainFileLocation()) : local;
}

} // namespace

Media::FourCC fcpFourCC(const Media::FourCC &stored, int fps, int height, int dataRate)
{
    Media::FourCC codec = stored;
    const QString text = stored.toString();
    // Decided on the stored text before any rate is considered, so every code starting with "dnx",
    // in any case, becomes AVdn.
    if (text.toLower().startsWith(QLatin1String("dnx")))
        return Media::FourCC("AVdn");
    // The rate must match exactly: at 24, for example, dvh1 stays dvh1. At 25 a dvh1 clip becomes
    // dvhq when 720 high and dvh5 at any other height. No replacement equals a later search text,
    // so at most one swap takes effect.
    if (fps == 25) {
        swapFourCC(codec, QStringLiteral("dvh1"), Media::FourCC(height == 720 ? "dvhq" : "dvh5"));
        swapFourCC(codec, QStringLiteral("dvsd"), Media::FourCC("dvcp"));
        swapFourCC(codec, QStringLiteral("dv25"), Media::FourCC("dvpp"));
        swapFourCC(codec, QStringLiteral("dv50"), Media::FourCC("dv5p"));
    } else if (fps == 30) {
        swapFourCC(codec, QStringLiteral("dvh1"), Media::FourCC(height == 720 ? "dvhp" : "dvh6"));
        swapFourCC(codec, QStringLiteral("dvsd"), Media::FourCC("dvc "));
        swapFourCC(codec, QStringLiteral("dv25"), Media::FourCC("dvpn"));
        swapFourCC(codec, QStringLiteral("dv50"), Media::FourCC("dv5n"));
    } else if (fps == 50) {
        swapFourCC(codec, QStringLiteral("dvh1"), Media::FourCC("dvhq"));
    } else if (fps == 60) {
        swapFourCC(codec, QStringLiteral("dvh1"), Media::FourCC("dvhp"));
    }
    if (text.compare(QLatin1String("GIMX"), Qt::CaseInsensitive) == 0) {
        // An unlisted data rate or frame rate leaves the stored code in place with a warning,
        // since the code built below has room for one digit and one rate letter.
        if (dataRate != 30000 && dataRate != 40000 && dataRate != 50000) {
            qWarning() << "unknown bitrate for IMX:" << dataRate << "kbps";
        } else if (fps != 25 && fps != 30) {
            qWarning() << "unknown framerate for IMX:" << fps;
        } else {
            // 50000 kbit/s at 25 gives "mx5p"; 30000 at 30 gives "mx3n".
            const QString code = QStringLiteral("mx%1%2").arg(dataRate / 10000).arg(fps == 25 ? 'p' : 'n');
            qDebug() << "swapped" << text << "with" << code;
            codec = Media::FourCC(code);
        }
    }
    return codec;
}

void applyMappedValue(FCPClipData &clip, const QString &matchCriteria, const QVariant &value)
{
    const QString text = value.toString();
    // The keywords are tested independently and case-sensitively in lower case, so criteria naming
    // both "lognote" and "label2" fill both fields.
    if (matchCriteria.contains(QLatin1String("lognote")))
        clip.logNote = text;
    if (matchCriteria.contains(QLatin1String("good"))) {
        // Set even when the value is false, so that an explicit "not good" differs from no value
        // at all.
        clip.goodSet = true;
        clip.good = value.toBool();
    }
    if (matchCriteria.contains(QLatin1String("label2")))
        clip.label2 = text;
    QString *const masterComments[] = {&clip.masterComment1, &clip.masterComment2, &clip.masterComment3,
                                       &clip.masterComment4};
    for (int i = 0; i < 4; ++i) {
        if (matchCriteria.contains(QStringLiteral("mastercomment%1").arg(i + 1)))
            *masterComments[i] = text;
    }
    if (matchCriteria.contains(QLatin1String("clipcommenta")))
        clip.clipCommentA = text;
    if (matchCriteria.contains(QLatin1String("clipcommentb")))
        clip.clipCommentB = text;
}

bool isAnamorphic(int width, bool anamorphicSetting, const Media::AspectRatio &aspect)
{
    // With the setting on, a 720 wide picture counts as anamorphic whatever its aspect; a 1920
    // wide one does not in either case.
    return width <= 720 && (anamorphicSetting || aspect == Media::AspectRatio(2));
}

void createFCPClipData(const Kelm::ClipPtr &clip, Media::AudioInfo &audio, QList<quint32> &tracks)
{
    const QList<Kelm::AudioEssenceData> essences = clip->audioEssences();
    for (const Kelm::AudioEssenceData &essence : essences) {
        qDebug() << "createFCPClipData:" << clip->name() << "track:" << essence.track() << "channel:"
                 << essence.channel();
        // Clamped before the cast, as a track of -1 would otherwise turn into 4294967295. Tracks
        // are appended, so the caller passes an empty list.
        tracks.append(quint32(qMax(0, essence.track())));
    }
    // One channel is counted per essence, and the first essence's depth and rate stand for all of
    // them. A clip without audio reports 0 channels with 16 bits at 48000 Hz.
    audio.setChannelCount(essences.size());
    audio.setBitsPerSample(essences.isEmpty() ? 16 : essences.first().bitDepth());
    audio.setSampleRate(essences.isEmpty() ? 48000 : essences.first().sampleRate());
}

FCPClipData createSubClip(const Kelm::ClipPtr &clip, const QList<Kelm::CustomMetaDataFieldData> &fields)
{
    FCPClipData data;
    if (!clip)
        return data;
    createFCPClipData(clip, data.audio, data.audioChannelSources);
    data.path = mediaPath(clip);
    if (data.path.isEmpty())
        qDebug() << "createSubClip: could not resolve file path for" << clip->displayName(0);
    data.fileName = clip->displayName(Kelm::Clip::FallBackToFileName);
    data.name = data.fileName;
    data.sourceName = data.name;

    const Kelm::VideoEssenceData video = clip->videoEssenceData();
    const Media::Timecode start = clip->startTimecode();
    const Media::Encoding encoding = video.encoding();
    if (!encoding.isNull())
        data.fourCC = Media::MovEncoding::find(encoding, video.frameRate());
    // Covers both a clip without an encoding and an encoding the table has no code for.
    if (data.fourCC.isNull())
        data.fourCC = fcpFourCC(video.fourcc(), start.frameRate().nominalFps(), video.frameFormat().height(),
                                video.dataRate());
    data.format = video.frameFormat();
    data.start = start;
    data.end = clip->endTimecode();
    if (const Kelm::AssetData *asset = clip->assetData())
        data.description = asset->comment();
    const Kelm::ClipMetaData metadata = clip->metaData();
    data.scene = metadata.scene();
    data.shotTake = metadata.take();
    data.reel = clip->captureData().tape();

    Kelm::MetadataMapping mapping;
    // The mapping is fetched only when there are fields to map.
    if (!fields.isEmpty() && NLE::dragMetadataMapping(FcpXmlFormat, &mapping)) {
        for (const Kelm::CustomMetaDataFieldData &field : fields) {
            const Kelm::MetadataFieldMapping &rule = mapping.fieldMappingFor(field.name());
            if (!rule.hasId() || rule.matchCriteria().isEmpty())
                continue;
            const QVariant value = clip->assetData() ? clip->assetData()->customValue(field.dbKey()) : QVariant();
            // A missing value must not reach applyMappedValue, which would blank a text that an
            // earlier field had filled, or mark the clip as explicitly not good.
            if (!value.isValid() || value.isNull())
                continue;
            applyMappedValue(data, rule.matchCriteria(), value);
        }
    }
    data.anamorphic = isAnamorphic(video.frameFormat().width(), NLE::fcpDragAnamorphic(), video.aspectRatio());
    data.id = clip->id();
    return data;
}

FCPClipData createFCPClipDataForClip(const Kelm::ClipPtr &clip)
{
    return createSubClip(clip, templateFields(false));
}

FCPClipData createFCPClipDataForEntry(const NleDragEntry &entry)
{
    if (!entry.clip)
        return FCPClipData();
    // From here on the chosen clip supplies media, times and markers, and it may differ from the
    // entry's own.
    const Kelm::ClipPtr clip = dragClipForPeriod(entry.clip, entry.clip->period());
    FCPClipData data = createSubClip(clip, templateFields(true));
    // Replaces only the name; fileName and sourceName keep what createSubClip gave them.
    data.name = entry.name.isEmpty() ? clip->displayName(0) : entry.name;
    QList<Kelm::InterchangeMarker> unused;
    // Frame 0 at the clip's video rate is the origin handed over for the markers.
    const Media::Timecode origin = Media::Timecode::fromFrames(0, clip->videoEssenceData().frameRate());
    clipMarkersForDrag(clip->captureId(), clip->period(), origin, unused, data.markers);
    // Both times need a frame rate to count as set; an entry with just one of them is treated as
    // the whole clip. The comparison is with the chosen clip, so an entry spanning its exact start
    // and end is a master clip, and one ending a frame early is a subclip.
    const bool ranged = !entry.in.frameRate().isNull() && !entry.out.frameRate().isNull()
                        && (entry.in != clip->startTimecode() || entry.out != clip->endTimecode());
    if (ranged) {
        data.in = entry.in;
        data.out = entry.out;
        // Comes after the template mapping, so the entry's text takes the place of a mapped log
        // note.
        data.logNote = entry.text;
    }
    data.wholeClip = !ranged;
    data.isMasterClip = !ranged;
    return data;
}

} // namespace NLE::FCP
