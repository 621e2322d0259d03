/*
 * Gives clips, sequences, images and files one common face, so that views can ask any entry for
 * its name, dates, places, picture and playable path. Most text and date getters go through
 * cached(), which keeps a value until the revision of the underlying asset moves, and only if the
 * getter said the value was worth keeping. Pictures take another path: thumbnailRequest() collects
 * what a worker needs, fetchThumbnail() loads it there, and setFetchedThumbnail() stores the
 * result for thumbnailWithStatus() to decorate. Where several assets could answer, the clip is
 * generally asked first.
 */
#include "browser/assetentry.h"

#include "clients/json/kelmapi.h"
#include "util/filetype.h"
#include "util/imageutils.h"
#include "util/jsonclient.h"
#include "widgets/fileexplorer.h"
#include "widgets/itempainting.h"
#include "widgets/mountutils.h"

#include <QDebug>
#include <numeric>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QSet>
#include <QUrl>


AssetEntry::AssetEntry(const Kelm::ClipPtr &clip) : m_clip(clip) {}

// The in and out points given here take the place of the clip's own in startTimecode(),
// endTimecode() and duration().
AssetEntry::AssetEntry(const Kelm::ClipPtr &clip, int logEntryId, const QString &name, const Media::Timecode &in,
                       const Media::Timecode &out, const QString &comment, const QString &thumbnailPath)
    : m_clip(clip),
      m_logEntryId(logEntryId),
      m_in(in),
      m_out(out),
      m_comment(comment),
      m_entryName(name),
      m_thumbnailPath(thumbnailPath)
{
}

// The marker's time is stored as the in point and no out point is given, so endTimecode() falls
// back to the end of the clip.
AssetEntry::AssetEntry(const Kelm::ClipPtr &clip, int markerId, const QString &name, const Media::Timecode &time,
                       const QColor &colour)
    : m_clip(clip), m_markerId(markerId), m_in(time), m_colour(colour), m_entryName(name)
{
}

// Holds just the ids; times, comment, name and thumbnail path can follow through
// setLogEntryValues().
AssetEntry::AssetEntry(const Kelm::ClipPtr &clip, int logEntryId, int markerId)
    : m_clip(clip), m_logEntryId(logEntryId), m_markerId(markerId)
{
}

AssetEntry::AssetEntry(const Kelm::SequencePtr &sequence, int projectId) : m_sequence(sequence), m_projectId(projectId)
{
}

AssetEntry::AssetEntry(const Kelm::ImagePtr &image) : m_image(image) {}

AssetEntry::AssetEntry(const Kelm::FilePtr &file) : m_file(file) {}

// asset() does not look at the chain, so an entry built this way has no asset and isValid() is
// false.
AssetEntry::AssetEntry(const QList<Kelm::AssetPtr> &chainClips) : m_chainClips(chainClips) {}

// Assignment does the whole copy, so a new member has to be added in one place only.
AssetEntry::AssetEntry(const AssetEntry &other)
{
    *this = other;
}

AssetEntry &AssetEntry::operator=(const AssetEntry &other)
{
    // Needed for more than speed: the resets at the end would wipe the entry's own thumbnail path
    // and cached values.
    if (this == &other)
        return *this;
    m_sequence = other.m_sequence;
    m_clip = other.m_clip;
    m_chainClips = other.m_chainClips;
    m_image = other.m_image;
    m_file = other.m_file;
    m_logEntryId = other.m_logEntryId;
    m_markerId = other.m_markerId;
    m_projectId = other.m_projectId;
    m_in = other.m_in;
    m_out = other.m_out;
    m_comment = other.m_comment;
    m_colour = other.m_colour;
    m_entryName = other.m_entryName;
    m_stale = other.m_stale;
    m_thumbnail = other.m_thumbnail;
    m_thumbnailWithStatus = other.m_thumbnailWithStatus;
    m_thumbnailFetched = other.m_thumbnailFetched;
    m_location = other.m_location;
    m_mediaSpace = other.m_mediaSpace;
    // A copy computes its own values and fetches no thumbnail of its own.
    m_spannedSequence.reset();
    m_thumbnailPath.clear();
    // -1 means that no revision has been seen yet; checkCache() takes up the current one on the
    // next call.
    m_revision = -1;
    m_cache = Cache();
    return *this;
}

// Compares which things the entry stands for, not what is known about them. Times, names,
// comments, pictures and the stale mark are left out, so a log entry read again with a new comment
// equals the one a store already holds.
bool AssetEntry::operator==(const AssetEntry &other) const
{
    return m_sequence == other.m_sequence && m_image == other.m_image && m_file == other.m_file
           && m_clip == other.m_clip && m_logEntryId == other.m_logEntryId && m_markerId == other.m_markerId
           && m_projectId == other.m_projectId;
}

// The order matters: the store files an entry under the address this returns, so two equal entries
// must get the same answer. An entry without any of the four gives null.
Kelm::AssetPtr AssetEntry::asset() const
{
    if (m_clip)
        return Kelm::AssetPtr(m_clip.data());
    if (m_sequence)
        return Kelm::AssetPtr(m_sequence.data());
    if (m_image)
        return Kelm::AssetPtr(m_image.data());
    if (m_file)
        return Kelm::AssetPtr(m_file.data());
    return {};
}

bool AssetEntry::isValid() const
{
    const Kelm::AssetPtr live = asset();
    return live && live->isValid();
}

// A clip that is invalid for good as far as is known: nothing is being generated for it and it
// carries a reason. videoCodecName() shows that reason in place of the codec.
bool AssetEntry::isRefused() const
{
    return m_clip && !m_clip->isValid() && !m_clip->isGeneratePending() && !m_clip->readProblem().isEmpty();
}

// Drops every cached value at once when the asset's revision moves, for example from 3 to 4. For a
// sequence the number stays 0, so values kept for one are not dropped here; getters whose answer
// may still change must leave keep false.
void AssetEntry::checkCache() const
{
    int revision = 0;
    if (m_file)
        revision = m_file->revision();
    else if (m_image)
        revision = m_image->revision();
    else if (m_clip)
        revision = m_clip->revision();
    // At -1 the cache is still empty, so there is nothing to drop.
    if (revision != m_revision && m_revision != -1)
        m_cache = Cache();
    m_revision = revision;
}

// The slot is a pointer to a member of Cache, which lets one function serve every value type. The
// compute function gets keep as false and sets it when its result is final for this revision.
// Otherwise the result is returned but worked out again on the next call, which suits assets that
// are still loading.
template<typename T, typename F>
T AssetEntry::cached(Cached<T> Cache::*slot, F compute) const
{
    checkCache();
    Cached<T> &entry = m_cache.*slot;
    if (!entry.computed) {
        bool keep = false;
        entry.value = compute(keep);
        entry.computed = keep;
    }
    return entry.value;
}

bool AssetEntry::isVirtualSubclip() const
{
    checkCache();
    return m_clip && m_clip->virtualParentClipID() > 0;
}

// The entry's own in point wins over that of the clip or sequence, so a log entry or marker starts
// where it was set. Images and files give an unset timecode.
Media::Timecode AssetEntry::startTimecode() const
{
    if (AssetEntry::isTimeSet(m_in))
        return m_in;
    if (m_clip)
        return m_clip->startTimecode();
    if (m_sequence)
        return m_sequence->startTimecode();
    return {};
}

Media::Timecode AssetEntry::endTimecode() const
{
    if (AssetEntry::isTimeSet(m_out))
        return m_out;
    if (m_clip)
        return m_clip->endTimecode();
    if (m_sequence)
        return m_sequence->endTimecode();
    return {};
}

// Both ends belong to the range, hence the added frame: from frame 100 to frame 149 the difference
// is 49 and the duration 50. If either end is unset the result is unset too.
Media::Timecode AssetEntry::duration() const
{
    const Media::Timecode start = startTimecode();
    if (!AssetEntry::isTimeSet(start))
        return {};
    const Media::Timecode end = endTimecode();
    if (!AssetEntry::isTimeSet(end))
        return {};
    return (end - start) + 1;
}

QString AssetEntry::name() const
{
    // Returned without the cache, so a name changed by setLogEntryValues() shows at once. With a
    // log entry id of -1 the asset's name is used, even if m_entryName is set.
    if (m_logEntryId != -1 && !m_entryName.isEmpty())
        return m_entryName;
    return cached(&Cache::name, [this](bool &keep) {
        QString name;
        if (m_clip)
            name = m_clip->name();
        else if (m_sequence)
            name = m_sequence->name();
        else if (m_image)
            name = m_image->name();
        else if (m_file)
            name = m_file->name();
        // An empty name may belong to an asset that is not loaded yet, so it is asked for again
        // next time.
        keep = !name.isEmpty();
        return name;
    });
}

QString AssetEntry::scene() const
{
    return cached(&Cache::scene, [this](bool &keep) {
        // For a clip even an empty scene is kept, so clips without one are not asked on each
        // paint; a new revision clears it.
        keep = bool(m_clip);
        return m_clip ? m_clip->metaData().scene() : QString();
    });
}

QString AssetEntry::take() const
{
    return cached(&Cache::take, [this](bool &keep) {
        keep = bool(m_clip);
        return m_clip ? m_clip->metaData().take() : QString();
    });
}

// Null for an entry that is no sequence and for an empty sequence. With requireValid the first
// entry must be valid as well, which the codec and frame getters ask for before they read its
// video data.
Kelm::ClipPtr AssetEntry::firstSequenceClip(bool requireValid) const
{
    if (!m_sequence || m_sequence->entryCount() < 1)
        return {};
    const Kelm::SequenceEntry first = m_sequence->entry(0);
    if (requireValid && !first.isValid())
        return {};
    return first.clip();
}

QString AssetEntry::tape() const
{
    return cached(&Cache::tape, [this](bool &keep) {
        if (m_clip) {
            keep = true;
            return m_clip->captureData().tape();
        }
        // A capture sequence names the tape of its first clip, which may still change.
        const Kelm::ClipPtr first = m_sequence && m_sequence->type() == 1 ? firstSequenceClip(false) : Kelm::ClipPtr();
        // keep stays false on this path, so the sequence is asked again on each call.
        return first ? first->captureData().tape() : QString();
    });
}

QString AssetEntry::project() const
{
    return cached(&Cache::project, [this](bool &keep) {
        if (m_clip) {
            keep = true;
            return m_clip->captureData().project();
        }
        // As in tape(), the first clip's answer is not kept.
        const Kelm::ClipPtr first = m_sequence && m_sequence->type() == 1 ? firstSequenceClip(false) : Kelm::ClipPtr();
        return first ? first->captureData().project() : QString();
    });
}

// A clip answers with its file extension in lower case, an image or a file with the name of its
// recorded type. formatName() and the fallback picture in thumbnailWithStatus() both build on
// this.
QString AssetEntry::fileTypeName() const
{
    return cached(&Cache::fileType, [this](bool &keep) {
        QString type;
        if (m_clip)
            type = m_clip->fileExtension().toLower();
        else if (m_image)
            type = m_image->fileLocation().fileData().type().name();
        else if (m_file)
            type = m_file->locationData().fileData().type().name();
        keep = !type.isEmpty();
        return type;
    });
}

QString AssetEntry::videoCodecName() const
{
    return cached(&Cache::codec, [this](bool &keep) {
        QString codec;
        // Asked before the plain clip case, since a refused clip is a clip too and would otherwise
        // show its codec rather than the reason.
        if (isRefused()) {
            codec = m_clip->readProblem();
        } else if (m_clip) {
            if (m_clip->hasVideo())
                codec = m_clip->videoCodecName();
        } else if (const Kelm::ClipPtr first = firstSequenceClip(true)) {
            codec = first->videoCodecName();
        }
        keep = !codec.isEmpty();
        return codec;
    });
}

QDateTime AssetEntry::captured() const
{
    return cached(&Cache::captured, [this](bool &keep) {
        QDateTime when;
        if (m_clip) {
            when = m_clip->metaData().captured();
            // Without a capture date in the metadata, the creation date of the first video file
            // stands in, or that of the first audio file when the clip has no video.
            if (!when.isValid()) {
                const Kelm::ClipData record = m_clip->clipData();
                if (!record.video().isEmpty())
                    when = record.video().first().file().fileData().created();
                else if (!record.audio().isEmpty())
                    when = record.audio().first().file().fileData().created();
            }
        } else if (m_image) {
            // Images and files have no capture date here, so the date of their last change is
            // used.
            when = m_image->fileLocation().fileData().modified();
        } else if (m_file) {
            when = m_file->locationData().fileData().modified();
        }
        keep = when.isValid();
        return when;
    });
}

QDateTime AssetEntry::modified() const
{
    return cached(&Cache::modified, [this](bool &keep) {
        QDateTime when;
        if (m_clip)
            when = m_clip->mainFileLocation().fileData().modified();
        else if (m_image)
            when = m_image->fileLocation().fileData().modified();
        else if (m_file)
            when = m_file->locationData().fileData().modified();
        keep = when.isValid();
        return when;
    });
}

qint64 AssetEntry::fileSize() const
{
    return cached(&Cache::size, [this](bool &keep) {
        qint64 size = 0;
        if (m_clip)
            size = m_clip->totalFilesize();
        else if (m_image)
            size = m_image->fileLocation().fileData().filesize();
        else if (m_file)
            size = m_file->locationData().fileData().filesize();
        // A size of 0 counts as not known yet and is not kept.
        keep = size != 0;
        return size;
    });
}

int AssetEntry::statusFlags() const
{
    return cached(&Cache::status, [this](bool &keep) {
        const Kelm::AssetPtr live = asset();
        const int flags = live ? live->statusFlags() : 0;
        // No flags at all is treated like a status that has not arrived: it is returned, but asked
        // for again.
        keep = flags != 0;
        return flags;
    });
}

namespace {

// The result points at the records passed in and owns nothing. Callers therefore keep them in
// named variables for as long as they loop; temporaries would be gone before the first step.
QList<const Kelm::FileLocationData *> recordsOf(const Kelm::FileLocationData &clipMain, const Kelm::ImagePtr &image,
                                                 const Kelm::FileLocationData &imageRecord,
                                                 const Kelm::FilePtr &file, const Kelm::FileLocationData &fileRecord,
                                                 bool hasClip)
{
    QList<const Kelm::FileLocationData *> records;
    if (hasClip)
        records.append(&clipMain);
    if (image)
        records.append(&imageRecord);
    if (file)
        records.append(&fileRecord);
    return records;
}

// The set makes the check quick while the list keeps the order of first appearance: "a", "", "b",
// "a" gives "a", "b".
void addDistinct(QStringList &list, QSet<QString> &seen, const QString &value)
{
    if (value.isEmpty() || seen.contains(value))
        return;
    seen.insert(value);
    list.append(value);
}

} // namespace

// Collects folders or, with spaces set, media space names. Present copies come before gone ones
// and archived ones last, so a name found in several of them keeps its earliest place.
QStringList AssetEntry::locationNames(bool spaces) const
{
    const Kelm::FileLocationData clipMain = m_clip ? m_clip->mainFileLocation() : Kelm::FileLocationData();
    const Kelm::FileLocationData imageRecord = m_image ? m_image->fileLocation() : Kelm::FileLocationData();
    const Kelm::FileLocationData fileRecord = m_file ? m_file->locationData() : Kelm::FileLocationData();
    QStringList names;
    QSet<QString> seen;
    for (const Kelm::FileLocationData *record :
         recordsOf(clipMain, m_image, imageRecord, m_file, fileRecord, bool(m_clip))) {
        for (const QList<Kelm::LocationData> *list :
             {&record->locations(), &record->goneLocations(), &record->archiveLocations()}) {
            for (const Kelm::LocationData &location : *list)
                addDistinct(names, seen, spaces ? location.mediaSpaceName() : location.directory());
        }
    }
    return names;
}

QStringList AssetEntry::folderNames() const
{
    return cached(&Cache::folders, [this](bool &keep) {
        // Kept even when empty, since having no folder is a full answer for this revision.
        keep = true;
        return locationNames(false);
    });
}

QStringList AssetEntry::mediaSpaceNames() const
{
    return cached(&Cache::spaces, [this](bool &keep) {
        keep = true;
        return locationNames(true);
    });
}

QStringList AssetEntry::storageNames() const
{
    return cached(&Cache::storages, [this](bool &keep) {
        keep = true;
        const Kelm::FileLocationData clipMain = m_clip ? m_clip->mainFileLocation() : Kelm::FileLocationData();
        const Kelm::FileLocationData imageRecord = m_image ? m_image->fileLocation() : Kelm::FileLocationData();
        const Kelm::FileLocationData fileRecord = m_file ? m_file->locationData() : Kelm::FileLocationData();
        QStringList names;
        QSet<QString> seen;
        for (const Kelm::FileLocationData *record :
             recordsOf(clipMain, m_image, imageRecord, m_file, fileRecord, bool(m_clip))) {
            for (const Kelm::BackupLocationData &backup : record->backupLocations()) {
                // Type 2 backups are listed by the name of each tape, any other type just as
                // "Disk". Two disk backups and one on tapes T1 and T2 give three names, not four.
                if (backup.backupType() == 2) {
                    for (const QString &tape : backup.tapes())
                        addDistinct(names, seen, tape);
                } else {
                    addDistinct(names, seen, QStringLiteral("Disk"));
                }
            }
        }
        return names;
    });
}

// A sequence takes the size of its first valid clip. A clip without video, or a sequence with
// nothing usable yet, gives a null size that is not kept.
Media::FrameSize AssetEntry::frameSize() const
{
    return cached(&Cache::frameSize, [this](bool &keep) {
        Media::FrameSize size;
        if (m_clip) {
            if (m_clip->hasVideo()) {
                size = m_clip->videoEssenceData().size();
                keep = true;
            }
        } else if (const Kelm::ClipPtr first = firstSequenceClip(true)) {
            if (first->hasVideo()) {
                size = first->videoEssenceData().size();
                keep = true;
            }
        } else if (!m_sequence && m_image) {
            size = m_image->size();
            keep = true;
        }
        return size;
    });
}

// -1 stands for an unknown size, so that it cannot be taken for a real width.
int AssetEntry::frameWidth() const
{
    const Media::FrameSize size = frameSize();
    return size.isNull() ? -1 : size.width();
}

int AssetEntry::frameHeight() const
{
    const Media::FrameSize size = frameSize();
    return size.isNull() ? -1 : size.height();
}

Media::FrameFormat AssetEntry::frameFormat() const
{
    return cached(&Cache::format, [this](bool &keep) {
        Kelm::ClipPtr clip = m_clip ? m_clip : firstSequenceClip(true);
        if (clip && clip->hasVideo()) {
            keep = true;
            return clip->videoEssenceData().frameFormat();
        }
        return Media::FrameFormat();
    });
}

// Not cached, unlike the other frame values. Where there is no video to ask, the result is the
// invalid ratio of -1 to -1, which callers can tell by isValid().
Media::AspectRatio AssetEntry::aspectRatio() const
{
    const Media::AspectRatio invalid(-1, -1, Media::AspectRatio::DisplayAspectRatio);
    if (m_clip) {
        if (!m_clip->hasVideo())
            return invalid;
        const Kelm::VideoEssenceData video = m_clip->videoEssenceData();
        Media::AspectRatio ratio = video.aspectRatio();
        const Media::FrameSize size = video.size();
        // A clip without a recorded ratio gets one from its pixels: 1920 by 1080 has the divisor
        // 120 and becomes 16 by 9. Checking both sides first also rules out a division by zero.
        if (!ratio.isValid() && size.width() > 0 && size.height() > 0) {
            const int divisor = std::gcd(size.width(), size.height());
            ratio = Media::AspectRatio(size.width() / divisor, size.height() / divisor,
                                       Media::AspectRatio::DisplayAspectRatio);
        }
        return ratio;
    }
    if (const Kelm::ClipPtr first = firstSequenceClip(true)) {
        if (first->hasVideo())
            return first->videoEssenceData().aspectRatio();
    }
    return invalid;
}

QString AssetEntry::formatName() const
{
    const QString type = fileTypeName();
    // The extension alone does not tell the two kinds of MXF apart, so the clip itself is asked. A
    // clip that is neither shows as plain "MXF".
    if (m_clip && type.compare(QLatin1String("mxf"), Qt::CaseInsensitive) == 0) {
        if (Kelm::Clip::isOp1aClip(m_clip))
            return QStringLiteral("mxf (Op1a)");
        if (Kelm::Clip::isOpAtomClip(m_clip))
            return QStringLiteral("mxf (OpAtom)");
        return type.toUpper();
    }
    // For images and files the recorded type name already makes the difference: "mxfopatom"
    // becomes "mxf (OpAtom)" and "mxf" becomes "mxf (Op1a)". Other types are shown in capitals.
    const QString upper = type.toUpper();
    if (upper == QLatin1String("MXFOPATOM"))
        return QStringLiteral("mxf (OpAtom)");
    if (upper == QLatin1String("MXF"))
        return QStringLiteral("mxf (Op1a)");
    return upper;
}

Kelm::FileLocationData AssetEntry::mainFileLocation() const
{
    if (m_clip)
        return m_clip->mainFileLocation();
    if (m_image)
        return m_image->fileLocation();
    if (m_file)
        return m_file->locationData();
    return {};
}

QList<Kelm::FileLocationData> AssetEntry::fileLocations() const
{
    if (m_clip)
        return m_clip->fileLocations();
    Kelm::FileLocationData record;
    if (m_image)
        record = m_image->fileLocation();
    if (m_file)
        record = m_file->locationData();
    // A record without a file id is an empty one, as for a sequence, and must not appear as a file
    // in the list.
    if (record.fileData().fileID() > 0)
        return {record};
    return {};
}

// A clip's copies are those of every file it is made of (its sound files too),
// so that a scan sends them all and a deletion sees each one's owner and lock.
QList<Kelm::LocationData> AssetEntry::locations() const
{
    if (m_clip)
        return m_clip->clipData().locations();
    return (m_image || m_file) ? mainFileLocation().locations() : QList<Kelm::LocationData>();
}

QList<Kelm::LocationData> AssetEntry::goneLocations() const
{
    if (m_clip)
        return m_clip->clipData().goneLocations();
    return (m_image || m_file) ? mainFileLocation().goneLocations() : QList<Kelm::LocationData>();
}

QList<Kelm::LocationData> AssetEntry::archiveLocations() const
{
    if (m_clip)
        return m_clip->clipData().archiveLocations();
    return (m_image || m_file) ? mainFileLocation().archiveLocations() : QList<Kelm::LocationData>();
}

// The status flags decide first and the disk is asked last. With flags 4 or 5 the local bit is
// enough; with flags 1 the file must also be found under its mounted path; without either bit the
// asset is not playable.
bool AssetEntry::isPlayable() const
{
    enum { OnlineBit = 1, LocalBit = 4 };
    // The path comes in as a function, so it is worked out only when the online bit is set and the
    // local bit is not.
    auto playable = [](int flags, const auto &mountedPath) {
        if (flags & LocalBit)
            return true;
        return (flags & OnlineBit) && MountUtils::fileExists(mountedPath());
    };
    if (hasValidClip()
        && playable(m_clip->statusFlags(), [this] { return MountUtils::mountedFilePath(m_clip->mainFileLocation()); }))
        return true;
    if (hasValidImage()
        && playable(m_image->statusFlags(), [this] { return MountUtils::mountedFilePath(m_image->fileLocation()); }))
        return true;
    if (hasValidFile()
        && playable(m_file->statusFlags(), [this] { return MountUtils::mountedFilePath(m_file->locationData()); }))
        return true;
    return false;
}

// A location set on the entry is tried first, but one without a mounted path does not end the
// search. A clip then prefers its local video file to the mounted main file. An empty result means
// there is no path to offer.
QString AssetEntry::localPath() const
{
    if (m_location.isValid()) {
        const QString path = MountUtils::mountedFilePath(m_location);
        if (!path.isEmpty())
            return path;
    }
    if (hasValidClip()) {
        const QString local = m_clip->localVideoFilePath();
        return local.isEmpty() ? MountUtils::mountedFilePath(m_clip->mainFileLocation()) : local;
    }
    if (hasValidImage())
        return MountUtils::mountedFilePath(m_image->fileLocation());
    if (hasValidFile())
        return MountUtils::mountedFilePath(m_file->locationData());
    return QString();
}

namespace {

// Only what is really there is handed to other programs: a path that vanished or
// was replaced by something else is not opened.
bool isOpenable(const QString &path)
{
    const QFileInfo info(path);
    // The empty path is ruled out explicitly, and a path that exists but is neither a file nor a
    // folder is refused.
    return !path.isEmpty() && info.exists() && (info.isFile() || info.isDir());
}

} // namespace

bool AssetEntry::showInExplorer() const
{
    const QString path = localPath();
    if (!isOpenable(path))
        return false;
    return FileExplorer::showItem(QFileInfo(path).absoluteFilePath());
}

bool AssetEntry::openWithDefaultApplication() const
{
    const QString path = localPath();
    if (!isOpenable(path))
        return false;
    return QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()));
}

// The slot is given in the string form of SLOT(), taking a Kelm::Field. A sequence entry connects
// nothing. For images and files each call adds one more connection, so calling twice makes the
// slot run twice per change.
void AssetEntry::connectValueChanged(QObject *receiver, const char *slot) const
{
    if (!receiver) {
        qWarning() << "Entry::connectValueChanged - no target for connection to" << slot;
        return;
    }
    if (m_clip)
        m_clip->connectValueChanged(receiver, slot);
    if (m_image)
        QObject::connect(m_image.data(), SIGNAL(valueChanged(Kelm::Field)), receiver, slot);
    if (m_file)
        QObject::connect(m_file.data(), SIGNAL(valueChanged(Kelm::Field)), receiver, slot);
}

// Has to be given the same receiver and slot as connectValueChanged() to undo its connections.
void AssetEntry::disconnectValueChanged(QObject *receiver, const char *slot) const
{
    if (!receiver)
        return;
    if (m_clip)
        m_clip->disconnectValueChanged(receiver, slot);
    if (m_image)
        QObject::disconnect(m_image.data(), SIGNAL(valueChanged(Kelm::Field)), receiver, slot);
    if (m_file)
        QObject::disconnect(m_file.data(), SIGNAL(valueChanged(Kelm::Field)), receiver, slot);
}

// Gathers everything the worker needs into a value of its own, so that the entry may change or be
// deleted while the picture is being fetched.
AssetEntry::ThumbnailRequest AssetEntry::thumbnailRequest() const
{
    ThumbnailRequest request;
    request.path = m_thumbnailPath;
    // A file has no picture of its own.
    if (m_clip)
        request.asset = Kelm::AssetPtr(m_clip.data());
    else if (m_sequence)
        request.asset = Kelm::AssetPtr(m_sequence.data());
    else if (m_image)
        request.asset = Kelm::AssetPtr(m_image.data());
    return request;
}

// Static, so it cannot touch an entry from the worker. The path is tried first, and the asset's
// own thumbnail fills in when there is no path or it gave no picture. If both fail the image is
// null.
QImage AssetEntry::fetchThumbnail(const ThumbnailRequest &request)
{
    QImage image;
    if (!request.path.isEmpty())
        image = KelmAPI::getThumbnail(request.path);
    if (image.isNull() && request.asset)
        image = request.asset->loadThumbnail();
    return image;
}

void AssetEntry::setFetchedThumbnail(const QImage &image)
{
    // Set for a null image as well, so a failed fetch counts as tried and the fallback picture
    // stays.
    m_thumbnailFetched = true;
    m_thumbnailPath.clear();
    // Kept for the whole run: never larger than any view shows it.
    const QSize box = Util::shownPictureBox();
    // Scaled down only, with its proportions kept: in a box of 320 by 320, a picture of 1600 by
    // 900 would become 320 by 180, while one of 100 by 80 would stay as it is.
    const QImage kept = image.width() > box.width() || image.height() > box.height()
        ? image.scaled(box, Qt::KeepAspectRatio, Qt::SmoothTransformation)
        : image;
    m_thumbnail = kept.isNull() ? QPixmap() : QPixmap::fromImage(kept);
    // The decorated picture was drawn over the old one and has to be made again.
    m_thumbnailWithStatus = QPixmap();
}

// Draws status, marker colour and lock state over the fetched picture, or over a picture for the
// file type when there is none. A finished result is reused until one of the setters or
// clearThumbnails() resets it, so a change of the flags alone shows only after such a reset.
QPixmap AssetEntry::thumbnailWithStatus() const
{
    if (!m_thumbnailWithStatus.isNull())
        return m_thumbnailWithStatus;
    QPixmap picture = m_thumbnail.isNull() ? ItemPainting::entryThumbnail(Util::FileType::fromSuffix(fileTypeName()))
                                           : ItemPainting::fitToThumbnailSize(m_thumbnail);
    const QColor marker = m_markerId != -1 ? m_colour : QColor();
    const int flags = statusFlags();
    // A log entry has handles whatever its flags say; other entries have them when bit 64 is set.
    const bool handles = m_logEntryId != -1 ? true : (flags & 64) != 0;
    const int drawing = hasValidSequence() ? m_sequence->lockState() : 0;
    QPixmap decorated = ItemPainting::decoratedThumbnail(picture, flags, marker, handles, bool(m_sequence), drawing);
    // Until a fetch was tried the picture may still change, so only then is it kept.
    if (!thumbnailPending())
        m_thumbnailWithStatus = decorated;
    return decorated;
}

// Forgets both pictures and the mark that a fetch was tried, so the picture can be requested
// again. The thumbnail path is left as it is.
void AssetEntry::clearThumbnails()
{
    m_thumbnailFetched = false;
    m_thumbnail = QPixmap();
    m_thumbnailWithStatus = QPixmap();
}

void AssetEntry::setColor(const QColor &colour)
{
    m_colour = colour;
    // The colour is drawn into the decorated picture only, so the fetched one can stay and no new
    // fetch is needed.
    m_thumbnailWithStatus = QPixmap();
}

void AssetEntry::setThumbnailPath(const QString &path)
{
    m_thumbnailPath = path;
    // Pictures loaded from the earlier path no longer fit and are dropped together.
    clearThumbnails();
}

// Fills in what a log entry knows once it has been read. Setting the path also clears the
// pictures. The value cache needs no reset, because the times and the entry's name are read
// straight from the members.
void AssetEntry::setLogEntryValues(const Media::Timecode &in, const Media::Timecode &out, const QString &comment,
                                   const QString &name, const QString &thumbnailPath)
{
    m_in = in;
    m_out = out;
    setThumbnailPath(thumbnailPath);
    m_comment = comment;
    m_entryName = name;
}

QDebug operator<<(QDebug debug, const AssetEntry &entry)
{
    // Puts the stream's spacing back on return, so nospace() does not affect what the caller
    // writes next. A clip with id 12 prints as "Entry clip 12".
    QDebugStateSaver saver(debug);
    debug.nospace() << "Entry";
    if (entry.clip())
        debug << " clip " << entry.clip()->id();
    else if (entry.sequence())
        debug << " sequence " << entry.sequence()->id();
    else if (entry.image())
        debug << " image " << entry.image()->id();
    else if (entry.file())
        debug << " file " << entry.file()->id();
    return debug;
}
