/*
 * Turns one AssetEntry into a two-column table of labels and values, and filters its rows by
 * section and kind of asset. A row number is also a property number, which ties together the label
 * list, the value switch, the editing rules and the filter's row ranges. setAsset() resets the
 * model, so the filter picks its rows again for the new entry. data() reads through ModelPrivate,
 * while setData() writes texts straight to the live asset and keeps the check box states in the
 * model.
 */
#include "browser/assetmetadatamodel.h"

#include "browser/assetview.h"
#include "data/clipdata.h"
#include "data/userdata.h"
#include "media/audioencoding.h"
#include "session/adminserver.h"

#include <QColor>
#include <QDebug>
#include <QLocale>

namespace AssetMetaData {

namespace {

constexpr int columnCountValue = 2;
// An odd count that rowCount() rounds up: (69 + 1) / 2 gives 35 rows, numbered 0 to 34.
constexpr int cellCount = 69;

bool isValueCell(const QModelIndex &index)
{
    return index.column() % 2 == 1;
}

// Both cells of a row give the same property, since the division drops the odd column: in row 3,
// (6 + 0) / 2 and (6 + 1) / 2 are both 3. The filter relies on this when it compares rows with
// properties.
int propertyOf(const QModelIndex &index)
{
    return (index.row() * columnCountValue + index.column()) / 2;
}

// Cross-multiplies in 64 bits, so nothing is rounded and unreduced rates match too: 60000/2002
// equals 30000/1001, as both products are 60060000. An invalid rate matches nothing.
bool rateIs(const Media::FrameRate &rate, qint64 numerator, qint64 denominator)
{
    return rate.isValid() && qint64(rate.numerator()) * denominator == numerator * qint64(rate.denominator());
}

// Gives "A1" for one track and "A1-A8" for eight. Callers handle counts below 1 themselves, as 0
// would read "A1-A0".
QString rangeText(const char *prefix, int count)
{
    const QString first = QLatin1String(prefix) + QLatin1Char('1');
    return count == 1 ? first : first + QLatin1Char('-') + QLatin1String(prefix) + QString::number(count);
}

QString localLongDate(const QDateTime &when)
{
    return when.isValid() ? QLocale::system().toString(when.toLocalTime(), QLocale::LongFormat) : QString();
}

bool signedInCommentSearch()
{
    Admin::Server *server = Admin::Server::instance();
    return server && server->isLoggedIn() && server->isCommentSearchEnabled();
}

// The check each new FilteredModel asks. Returned by reference so that setCommentSearchCheck() can
// replace it, and built on first use, so the order of static initialisation does not matter.
std::function<bool()> &commentSearchCheck()
{
    static std::function<bool()> check = signedInCommentSearch;
    return check;
}

} // namespace

// The shown entry and the display switches. otherVersions and dataTrackCount are derived from the
// entry, so refreshVersions() has to run whenever it is replaced.
class Model::ModelPrivate
{
public:
    explicit ModelPrivate(Model *q) : q(q) {}

    QVariant label(int property) const;
    QVariant value(int property, int role) const;
    Kelm::ClipPtr validClip() const { return entry.hasValidClip() ? entry.clip() : Kelm::ClipPtr(); }
    Kelm::ClipPtr rateClip() const;
    void refreshVersions();

    Model *q;
    AssetEntry entry;
    QStringList otherVersions;
    int dataTrackCount = 0;
    bool readOnly = false;
    bool durationAsTimecode = false;
    bool inOutAsTimecode = false;
    bool rateAsFields = false;
};

QVariant Model::ModelPrivate::label(int property) const
{
    // Indexed by property, so the order must match the property values from Name to Comment. The
    // macro only marks the texts; the lookup at the end translates them and must use the same
    // context.
    static const char *const labels[] = {
        QT_TRANSLATE_NOOP("AssetMetaData::Model::ModelPrivate", "Name:"),
        QT_TRANSLATE_NOOP("AssetMetaData::Model::ModelPrivate", "Project:"),
        QT_TRANSLATE_NOOP("AssetMetaData::Model::ModelPrivate", "Tape:"),
        QT_TRANSLATE_NOOP("AssetMetaData::Model::ModelPrivate", "Scene:"),
        QT_TRANSLATE_NOOP("AssetMetaData::Model::ModelPrivate", "Take:"),
        QT_TRANSLATE_NOOP("AssetMetaData::Model::ModelPrivate", "Captured"),
        QT_TRANSLATE_NOOP("AssetMetaData::Model::ModelPrivate", "Modified:"),
        QT_TRANSLATE_NOOP("AssetMetaData::Model::ModelPrivate", "Media Space:"),
        QT_TRANSLATE_NOOP("AssetMetaData::Model::ModelPrivate", "Backups:"),
        QT_TRANSLATE_NOOP("AssetMetaData::Model::ModelPrivate", "Owner:"),
        QT_TRANSLATE_NOOP("AssetMetaData::Model::ModelPrivate", "Status:"),
        QT_TRANSLATE_NOOP("AssetMetaData::Model::ModelPrivate", "Also available as:"),
        QT_TRANSLATE_NOOP("AssetMetaData::Model::ModelPrivate", "Video Format:"),
        QT_TRANSLATE_NOOP("AssetMetaData::Model::ModelPrivate", "Video File Type:"),
        QT_TRANSLATE_NOOP("AssetMetaData::Model::ModelPrivate", "Video Codec:"),
        QT_TRANSLATE_NOOP("AssetMetaData::Model::ModelPrivate", "Frame Resolution:"),
        QT_TRANSLATE_NOOP("AssetMetaData::Model::ModelPrivate", "Aspect Ratio:"),
        QT_TRANSLATE_NOOP("AssetMetaData::Model::ModelPrivate", "Frame Rate:"),
        QT_TRANSLATE_NOOP("AssetMetaData::Model::ModelPrivate", "Video Track:"),
        QT_TRANSLATE_NOOP("AssetMetaData::Model::ModelPrivate", "Audio File Type:"),
        QT_TRANSLATE_NOOP("AssetMetaData::Model::ModelPrivate", "Audio Bit Depth:"),
        QT_TRANSLATE_NOOP("AssetMetaData::Model::ModelPrivate", "Audio Sample Rate:"),
        QT_TRANSLATE_NOOP("AssetMetaData::Model::ModelPrivate", "Audio Tracks:"),
        QT_TRANSLATE_NOOP("AssetMetaData::Model::ModelPrivate", "Data Tracks:"),
        QT_TRANSLATE_NOOP("AssetMetaData::Model::ModelPrivate", "Start Timecode:"),
        QT_TRANSLATE_NOOP("AssetMetaData::Model::ModelPrivate", "End Timecode:"),
        QT_TRANSLATE_NOOP("AssetMetaData::Model::ModelPrivate", "Duration:"),
        QT_TRANSLATE_NOOP("AssetMetaData::Model::ModelPrivate", "Mark In:"),
        QT_TRANSLATE_NOOP("AssetMetaData::Model::ModelPrivate", "Mark Out:"),
        QT_TRANSLATE_NOOP("AssetMetaData::Model::ModelPrivate", "In-Out:"),
        QT_TRANSLATE_NOOP("AssetMetaData::Model::ModelPrivate", "Comment:"),
    };
    // With nothing to list, the label goes blank together with its value, so no label stands
    // alone.
    if (property == OtherVersions && otherVersions.isEmpty())
        return QString();
    if (property == DataTracks && dataTrackCount < 1)
        return QString();
    // Rows 31 to 34 come after Comment and have no label; this check must stay ahead of the array
    // access.
    if (property < 0 || property > Comment)
        return QString();
    return QCoreApplication::translate("AssetMetaData::Model::ModelPrivate", labels[property]);
}

// The clip whose frame rate stands for the entry. A valid clip settles it alone, with null when it
// has no video. A sequence is judged by its first entry only, even when later ones have video.
Kelm::ClipPtr Model::ModelPrivate::rateClip() const
{
    if (const Kelm::ClipPtr clip = validClip())
        return clip->hasVideo() ? clip : Kelm::ClipPtr();
    if (entry.hasValidSequence()) {
        const QList<Kelm::SequenceEntry> entries = entry.sequence()->entries();
        if (!entries.isEmpty() && entries.first().clip() && entries.first().clip()->isValid()
            && entries.first().clip()->hasVideo())
            return entries.first().clip();
    }
    return Kelm::ClipPtr();
}

// Texts for display and tooltip. An invalid entry has no values at all, which includes a refused
// clip although lists show it. Properties that need a clip give an empty QVariant without a valid
// one, while a clip without audio gives "-" in the four audio rows.
QVariant Model::ModelPrivate::value(int property, int role) const
{
    if (!entry.isValid())
        return QVariant();
    const Kelm::ClipPtr clip = validClip();
    const bool tip = role == Qt::ToolTipRole;
    auto tr = [](const char *text) { return QCoreApplication::translate("AssetMetaData::Model::ModelPrivate", text); };
    switch (property) {
    case Name:
        return entry.name();
    case Project:
        return entry.project();
    case Tape:
        return entry.tape();
    case Scene:
        return entry.scene();
    case Take:
        return entry.take();
    case Captured:
        return localLongDate(entry.captured());
    case Modified:
        return localLongDate(entry.modified());
    case MediaSpace:
        return entry.mediaSpaceNames().join(QStringLiteral(", "));
    case Backups:
        return entry.storageNames().join(QStringLiteral(", "));
    case Owner: {
        if (!clip)
            return QVariant();
        const Kelm::ClipData record = clip->clipData();
        // The owner of the first video's file; the list is tested first because first() must not
        // be called on an empty one.
        return record.video().isEmpty() ? QString() : record.video().first().file().fileData().owner();
    }
    case Status:
        return Kelm::ClipData::statusText(entry.statusFlags());
    case OtherVersions:
        return otherVersions.join(tr(", "));
    case VideoFormat:
        return videoFormatName(entry.frameFormat());
    case VideoFileType:
        return entry.formatName();
    case VideoCodec:
        return entry.videoCodecName();
    case FrameResolution:
        return QStringLiteral("%1 x %2").arg(entry.frameWidth()).arg(entry.frameHeight());
    case AspectRatio: {
        const Media::AspectRatio ratio = entry.aspectRatio();
        if (!ratio.isValid())
            return QVariant();
        return tip ? tr("Display Aspect Ratio: %1").arg(ratio.toString()) : ratio.toString();
    }
    case FrameRate: {
        const Kelm::ClipPtr rated = rateClip();
        if (!rated)
            return QVariant();
        const Kelm::VideoEssenceData essence = rated->videoEssenceData();
        if (!rateAsFields)
            return essence.frameRate().toDisplayString();
        const QPair<bool, qint32> given = essence.encoding().dominance();
        // Dominance 1 and 2 are the progressive ones; an encoding that names
        // none counts as progressive.
        const int dominance = given.first ? given.second : 1;
        return essence.frameRate().toScanString(dominance == 1 || dominance == 2);
    }
    case VideoTrack:
        return clip && clip->hasVideo() ? QVariant(QStringLiteral("V1")) : QVariant();
    case AudioFileType: {
        if (!clip)
            return QVariant();
        // The first audio essence speaks for all of them, here and for the bit depth and sample
        // rate.
        const QList<Kelm::AudioEssenceData> audio = clip->audioEssences();
        if (audio.isEmpty())
            return QStringLiteral("-");
        const AudioEncoding encoding = AudioEncoding::fromInternalName(audio.first().compression());
        if (encoding != AudioEncoding::unknown() && encoding != AudioEncoding())
            return tip ? encoding.displayName() : encoding.familyName();
        // Reached when the encoding is not recognised. The tests run in order and ignore case, so
        // a text containing "pcm" reads "PCM" even if "aes" occurs in it as well; one that matches
        // nothing is shown in capitals.
        const QString text = audio.first().compression().toLower();
        if (text.contains(QLatin1String("pcm")))
            return QStringLiteral("PCM");
        if (text.contains(QLatin1String("aes")))
            return QStringLiteral("AES");
        if (text.contains(QLatin1String("mp3")))
            return QStringLiteral("MP3");
        if (text.contains(QLatin1String("aac")))
            return QStringLiteral("AAC");
        return text.toUpper();
    }
    case AudioBitDepth: {
        if (!clip)
            return QVariant();
        const QList<Kelm::AudioEssenceData> audio = clip->audioEssences();
        return audio.isEmpty() ? QStringLiteral("-") : QStringLiteral("%1 bit").arg(audio.first().bitDepth());
    }
    case AudioSampleRate: {
        if (!clip)
            return QVariant();
        const QList<Kelm::AudioEssenceData> audio = clip->audioEssences();
        if (audio.isEmpty())
            return QStringLiteral("-");
        const int rate = audio.first().sampleRate();
        // Whole kilohertz lose their decimals and others keep three: 48000 reads "48 kHz", 44100
        // reads "44.100 kHz".
        const QString khz = rate % 1000 == 0 ? QString::number(rate / 1000) : QString::number(rate / 1000.0, 'f', 3);
        return QStringLiteral("%1 kHz").arg(khz);
    }
    case AudioTracks: {
        if (!clip)
            return QVariant();
        const int count = clip->audioEssences().size();
        return count < 1 ? QStringLiteral("-") : rangeText("A", count);
    }
    case DataTracks:
        if (!clip)
            return QVariant();
        return dataTrackCount < 1 ? QString() : rangeText("D", dataTrackCount);
    case StartTimecode:
    case EndTimecode:
    case Duration: {
        // A valid clip comes first, then a sequence; images and files leave these three rows
        // empty.
        Media::Timecode start;
        Media::Timecode end;
        if (clip) {
            start = clip->startTimecode();
            end = clip->endTimecode();
        } else if (entry.hasValidSequence()) {
            start = entry.sequence()->startTimecode();
            end = entry.sequence()->endTimecode();
        } else {
            return QVariant();
        }
        if (property == StartTimecode)
            return start.toString(Media::Timecode::FormatSmpte);
        if (property == EndTimecode)
            return end.toString(Media::Timecode::FormatSmpte);
        // The check box changes only the notation, not the duration that is computed.
        return Media::Timecode::durationTo(start, end).toString(durationAsTimecode ? Media::Timecode::FormatSmpte
                                                                                   : Media::Timecode::FormatDuration);
    }
    case MarkIn:
    case MarkOut:
    case InOut: {
        if (!clip)
            return QVariant();
        const Media::TimecodePeriod period = clip->inOutPeriod();
        if (property == MarkIn)
            return period.start().toString(Media::Timecode::FormatSmpte);
        if (property == MarkOut)
            return period.end().toString(Media::Timecode::FormatSmpte);
        return Media::Timecode::durationTo(period.start(), period.end())
            .toString(inOutAsTimecode ? Media::Timecode::FormatSmpte : Media::Timecode::FormatDuration);
    }
    case Comment: {
        const Kelm::AssetPtr asset = entry.asset();
        return asset && asset->assetData() ? QVariant(asset->assetData()->comment()) : QVariant();
    }
    default:
        return QVariant();
    }
}

// Lists each other codec of the clip's chain once, in the order met: with an own codec B, versions
// A, B, A give just A. Only setAsset() calls this, so both results stay as they are until an entry
// is set again, unlike the values read from the entry at each call.
void Model::ModelPrivate::refreshVersions()
{
    // Cleared ahead of the early return, so that an entry without a valid clip does not keep the
    // previous clip's versions and data tracks.
    otherVersions.clear();
    dataTrackCount = 0;
    const Kelm::ClipPtr clip = validClip();
    if (!clip)
        return;
    const QString own = clip->videoCodecName();
    for (const Kelm::ClipPtr &version : clip->chainClips(1)) {
        const QString codec = version ? version->videoCodecName() : QString();
        if (!otherVersions.contains(codec) && codec != own)
            otherVersions << codec;
    }
    dataTrackCount = clip->dataEssenceCount();
}

Model::Model(QObject *parent) : QAbstractTableModel(parent), d(new ModelPrivate(this)) {}

Model::~Model()
{
    delete d;
}

// The reset makes views and the filter drop what they hold, as the visible rows depend on the kind
// of entry. refreshVersions() reads the new entry, so it follows the assignment, and it must
// finish before views ask again. The read-only state and the check boxes carry over to the new
// entry.
void Model::setAsset(const AssetEntry &entry)
{
    beginResetModel();
    d->entry = entry;
    d->refreshVersions();
    endResetModel();
}

AssetEntry Model::asset() const
{
    return d->entry;
}

// Emits no signal; the new state shows when a view next asks for flags or data.
void Model::setReadOnly(bool readOnly)
{
    d->readOnly = readOnly;
}

bool Model::isReadOnly() const
{
    return d->readOnly;
}

int Model::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : (cellCount + columnCountValue - 1) / columnCountValue;
}

int Model::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : columnCountValue;
}

// Name and Tape ask for one feature more than the other texts. The answer covers the property and
// the features only; callers look at the read-only state and the entry themselves.
bool Model::mayEdit(int property)
{
    switch (property) {
    case Project:
    case Scene:
    case Take:
    case Comment:
        return AssetView::hasFeatures(Kelm::MetaDataWritesFeature);
    case Name:
    case Tape:
        return AssetView::hasFeatures(Kelm::MetaDataWritesFeature | Kelm::UpdateAllMetaDataFeature);
    default:
        return false;
    }
}

namespace {

// The check boxes of these rows change how a value is written out and never touch the asset, so no
// feature is asked for.
bool isCheckable(int property)
{
    return property == Model::FrameRate || property == Model::Duration || property == Model::InOut;
}

} // namespace

QVariant Model::data(const QModelIndex &index, int role) const
{
    // Roles above CheckStateRole, custom ones among them, get nothing. An invalid index has row -1
    // and ends here too.
    if (index.row() < 0 || index.row() >= rowCount() || index.column() < 0 || index.column() >= columnCount()
        || role > Qt::CheckStateRole)
        return QVariant();
    const int property = propertyOf(index);
    const bool value = isValueCell(index);
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
        if (!value)
            return role == Qt::DisplayRole ? d->label(property) : QVariant();
        return d->value(property, role);
    case Qt::EditRole:
        // An editor starts from the display text, the same text setData() compares with to spot an
        // unchanged value.
        return value && mayEdit(property) ? d->value(property, Qt::DisplayRole) : QVariant();
    case Qt::TextAlignmentRole:
        return property == Comment ? int(Qt::AlignLeft | Qt::AlignTop) : int(Qt::AlignLeft | Qt::AlignVCenter);
    case Qt::BackgroundRole:
        // Tints the cells that flags() makes editable, so the conditions in both places must stay
        // in step.
        if (value && mayEdit(property) && !d->readOnly && d->entry.isValid())
            return QColor(29, 33, 39);
        return QVariant();
    case Qt::ForegroundRole:
        return value ? QColor(187, 187, 187) : QColor(Qt::white);
    case Qt::CheckStateRole:
        if (!value || !isCheckable(property))
            return QVariant();
        if (property == FrameRate)
            return d->rateAsFields ? Qt::Checked : Qt::Unchecked;
        if (property == Duration)
            return d->durationAsTimecode ? Qt::Checked : Qt::Unchecked;
        return d->inOutAsTimecode ? Qt::Checked : Qt::Unchecked;
    default:
        return QVariant();
    }
}

// Sends a text to the live asset or sets a display switch. It returns false, and emits nothing,
// when the role does not fit the row, the entry cannot take the value or the text is unchanged.
bool Model::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= columnCount())
        return false;
    // Check boxes leave the asset alone, so read-only stops text edits but not them.
    if (d->readOnly && role != Qt::CheckStateRole)
        return false;
    if (role != Qt::EditRole && role != Qt::CheckStateRole)
        return false;
    const int property = propertyOf(index);
    bool written = false;
    switch (property) {
    case Name:
    case Project:
    case Tape:
    case Scene:
    case Take: {
        // These five go to a valid clip only; for a sequence, image or file the call returns false
        // and nothing is written.
        const Kelm::ClipPtr clip = d->validClip();
        if (role != Qt::EditRole || !clip || !mayEdit(property))
            return false;
        const QString text = value.toString();
        // Closing an editor without a change ends here, so the same value is not sent again.
        if (text == d->value(property, Qt::DisplayRole).toString())
            return false;
        switch (property) {
        case Name:
            clip->setName(text, Kelm::SourceSendNow);
            break;
        case Project:
            clip->setProject(text, Kelm::SourceSendNow);
            break;
        case Tape:
            clip->setTape(text, Kelm::SourceSendNow);
            break;
        case Scene:
            clip->setScene(text, Kelm::SourceSendNow);
            break;
        default:
            clip->setTake(text, Kelm::SourceSendNow);
            break;
        }
        written = true;
        break;
    }
    case Comment: {
        // Unlike the texts above, a comment can go to whatever asset a valid entry has, not just a
        // clip.
        const Kelm::AssetPtr asset = d->entry.asset();
        if (role != Qt::EditRole || !asset || !d->entry.isValid() || !mayEdit(property))
            return false;
        if (asset->assetData() && asset->assetData()->comment() == value.toString())
            return false;
        asset->setComment(value.toString(), Kelm::SourceSendNow);
        written = true;
        break;
    }
    case FrameRate:
    case Duration:
    case InOut: {
        if (role != Qt::CheckStateRole)
            return false;
        // Takes a check state or a plain bool. The bool needs its own test: true converts to 1,
        // while Qt::Checked is 2, so it would otherwise count as off.
        const bool on = value.toInt() == Qt::Checked || (value.type() == QVariant::Bool && value.toBool());
        bool &flag = property == FrameRate ? d->rateAsFields : property == Duration ? d->durationAsTimecode
                                                                                    : d->inOutAsTimecode;
        flag = on;
        written = true;
        break;
    }
    default:
        qWarning() << "Can't update this field " << index.column();
        return false;
    }
    // Reached only by the paths that stored something, so views read the cell again after the new
    // value is in place.
    emit dataChanged(index, index);
    return written;
}

// Column 0 already holds the labels; without this override Qt would show section numbers as
// headers.
QVariant Model::headerData(int, Qt::Orientation, int) const
{
    return QVariant();
}

// Label cells, an invalid entry and read-only mode leave a cell enabled but neither editable nor
// checkable. No cell is selectable.
Qt::ItemFlags Model::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags result = Qt::ItemIsEnabled;
    if (d->readOnly || !d->entry.isValid() || !isValueCell(index))
        return result;
    const int property = propertyOf(index);
    if (mayEdit(property))
        result |= Qt::ItemIsEditable;
    if (isCheckable(property))
        result |= Qt::ItemIsUserCheckable;
    return result;
}

// Goes from exact to general: the table, a width that is a multiple of 1024, the NTSC and PAL
// sizes, then the width alone. So 6144 wide reads "6K", 720 x 480 at 25 frames per second reads
// "SD" and 1280 x 720 reads "HD".
QString Model::videoFormatName(const Media::FrameFormat &format)
{
    const int w = format.width();
    const int h = format.height();
    auto tr = [](const char *text) { return QCoreApplication::translate("AssetMetaData::Model::ModelPrivate", text); };
    if (w < 1 || h < 1)
        return tr("Unknown");
    struct Named
    {
        int width;
        QList<int> heights; // empty: any height
        const char *name;
    };
    // Built once, but the names are translated on return, so a later change of language still
    // takes effect.
    static const Named named[] = {
        {7680, {4320}, QT_TRANSLATE_NOOP("AssetMetaData::Model::ModelPrivate", "8K UHD")},
        {5120, {2700}, QT_TRANSLATE_NOOP("AssetMetaData::Model::ModelPrivate", "5K")},
        {4480, {1920}, QT_TRANSLATE_NOOP("AssetMetaData::Model::ModelPrivate", "4.5K")},
        {4096, {2160, 2304, 2048}, QT_TRANSLATE_NOOP("AssetMetaData::Model::ModelPrivate", "4K")},
        {3840, {2160}, QT_TRANSLATE_NOOP("AssetMetaData::Model::ModelPrivate", "4K UHD")},
        {3584, {}, QT_TRANSLATE_NOOP("AssetMetaData::Model::ModelPrivate", "3.5K")},
        {3072, {1728, 1536}, QT_TRANSLATE_NOOP("AssetMetaData::Model::ModelPrivate", "3K")},
        {2048, {1080, 1152, 1024}, QT_TRANSLATE_NOOP("AssetMetaData::Model::ModelPrivate", "2K")},
        {1024, {512, 576}, QT_TRANSLATE_NOOP("AssetMetaData::Model::ModelPrivate", "1K")},
    };
    for (const Named &candidate : named) {
        if (candidate.width == w && (candidate.heights.isEmpty() || candidate.heights.contains(h)))
            return tr(candidate.name);
    }
    // Also catches table widths with other heights: 4096 x 1716 is not listed above, yet reads
    // "4K" because 4096 / 1024 is 4.
    if (w % 1024 == 0)
        return QStringLiteral("%1K").arg(w / 1024);
    const Media::FrameRate rate = format.rate();
    if (w == 720 && (h == 480 || h == 486 || h == 512) && rateIs(rate, 30000, 1001))
        return tr("NTSC");
    // Size and rate must both fit; 720 x 576 at 24 frames per second falls through to "SD".
    if (w == 720 && (h == 576 || h == 608) && rateIs(rate, 25, 1))
        return tr("PAL");
    return w <= 720 ? tr("SD") : tr("HD");
}

// The comment search check is asked once, here, so a later sign-in or a replaced check affects
// only filters built afterwards.
FilteredModel::FilteredModel(Model *source, int sections, QObject *parent)
    : QSortFilterProxyModel(parent), m_sections(sections), m_commentSearch(commentSearchCheck()())
{
    setSourceModel(source);
}

// Replaces the check for the whole program. An empty function brings back the signed-in check, so
// the stored one can always be called.
void FilteredModel::setCommentSearchCheck(std::function<bool()> check)
{
    commentSearchCheck() = check ? std::move(check) : std::function<bool()>(signedInCommentSearch);
}

// A row shows when one of the chosen sections contains it and the kind of entry has a use for it.
// A source other than Model shows no rows.
bool FilteredModel::filterAcceptsRow(int row, const QModelIndex &) const
{
    const auto *model = qobject_cast<const Model *>(sourceModel());
    if (!model)
        return false;
    struct Range
    {
        int bit, first, last;
    };
    // First and last row of each section, both included. They repeat the property values as
    // numbers, so inserting or moving a property means adjusting them. Without comment search the
    // comment section ends at row 32 instead of 34.
    const Range ranges[] = {
        {General, 0, 11}, {VideoSection, 12, 18}, {AudioSection, 19, 23}, {Timecodes, 24, 29},
        {CommentSection, 30, m_commentSearch ? 34 : 32}, {Custom, 35, INT_MAX},
    };
    bool inSection = false;
    for (const Range &range : ranges)
        inSection = inSection || ((m_sections & range.bit) && row >= range.first && row <= range.last);
    if (!inSection)
        return false;
    const AssetEntry entry = model->asset();
    // A clip without video hides rows 12 to 18, from video format to video track; otherwise a clip
    // shows all rows of the chosen sections.
    if (entry.clip())
        return row < Model::VideoFormat || row > Model::VideoTrack || entry.clip()->hasVideo();
    // What images and files share: the name, rows 5 to 11 from the capture date to the other
    // versions, and everything from the comment on. Project, tape, scene and take stay hidden for
    // them.
    const bool general = row == Model::Name || (row >= Model::Captured && row <= Model::OtherVersions)
        || row >= Model::Comment;
    if (entry.image())
        return general || row == Model::FrameResolution;
    if (entry.file())
        return general;
    // Sequences, capture chains and an empty entry end here and keep every row of the chosen
    // sections.
    return true;
}

} // namespace AssetMetaData
