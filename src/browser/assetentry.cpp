#include "browser/assetentry.h"

#include <QDebug>

namespace {

bool isSet(const Media::Timecode &timecode)
{
    return timecode.frameRate().isValid();
}

} // namespace

AssetEntry::AssetEntry(const Kelm::ClipPtr &clip) : m_clip(clip) {}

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

AssetEntry::AssetEntry(const Kelm::ClipPtr &clip, int markerId, const QString &name, const Media::Timecode &time,
                       const QColor &colour)
    : m_clip(clip), m_markerId(markerId), m_in(time), m_colour(colour), m_entryName(name)
{
}

AssetEntry::AssetEntry(const Kelm::ClipPtr &clip, int logEntryId, int markerId)
    : m_clip(clip), m_logEntryId(logEntryId), m_markerId(markerId)
{
}

AssetEntry::AssetEntry(const Kelm::SequencePtr &sequence, int projectId) : m_sequence(sequence), m_projectId(projectId)
{
}

AssetEntry::AssetEntry(const Kelm::ImagePtr &image) : m_image(image) {}

AssetEntry::AssetEntry(const Kelm::FilePtr &file) : m_file(file) {}

AssetEntry::AssetEntry(const QList<Kelm::AssetPtr> &chainClips) : m_chainClips(chainClips) {}

AssetEntry::AssetEntry(const AssetEntry &other)
{
    *this = other;
}

AssetEntry &AssetEntry::operator=(const AssetEntry &other)
{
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
    m_location = other.m_location;
    m_mediaSpace = other.m_mediaSpace;
    // A copy computes its own values and fetches no thumbnail of its own.
    m_spannedSequence.reset();
    m_thumbnailPath.clear();
    m_revision = -1;
    m_cache = Cache();
    return *this;
}

bool AssetEntry::operator==(const AssetEntry &other) const
{
    return m_sequence == other.m_sequence && m_image == other.m_image && m_file == other.m_file
           && m_clip == other.m_clip && m_logEntryId == other.m_logEntryId && m_markerId == other.m_markerId
           && m_projectId == other.m_projectId;
}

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

void AssetEntry::checkCache() const
{
    int revision = 0;
    if (m_file)
        revision = m_file->revision();
    else if (m_image)
        revision = m_image->revision();
    else if (m_clip)
        revision = m_clip->revision();
    if (revision != m_revision && m_revision != -1)
        m_cache = Cache();
    m_revision = revision;
}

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

Media::Timecode AssetEntry::startTimecode() const
{
    if (isSet(m_in))
        return m_in;
    if (m_clip)
        return m_clip->startTimecode();
    if (m_sequence)
        return m_sequence->startTimecode();
    return {};
}

Media::Timecode AssetEntry::endTimecode() const
{
    if (isSet(m_out))
        return m_out;
    if (m_clip)
        return m_clip->endTimecode();
    if (m_sequence)
        return m_sequence->endTimecode();
    return {};
}

Media::Timecode AssetEntry::duration() const
{
    const Media::Timecode start = startTimecode();
    if (!isSet(start))
        return {};
    const Media::Timecode end = endTimecode();
    if (!isSet(end))
        return {};
    return (end - start) + 1;
}

QString AssetEntry::name() const
{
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
        keep = !name.isEmpty();
        return name;
    });
}

QString AssetEntry::scene() const
{
    return cached(&Cache::scene, [this](bool &keep) {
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

QString AssetEntry::tape() const
{
    return cached(&Cache::tape, [this](bool &keep) {
        keep = bool(m_clip);
        return m_clip ? m_clip->captureData().tape() : QString();
    });
}

QString AssetEntry::project() const
{
    return cached(&Cache::project, [this](bool &keep) {
        keep = bool(m_clip);
        return m_clip ? m_clip->captureData().project() : QString();
    });
}

QString AssetEntry::fileTypeName() const
{
    return cached(&Cache::fileType, [this](bool &keep) {
        QString type;
        if (m_clip)
            type = m_clip->fileExtension().toLower();
        keep = !type.isEmpty();
        return type;
    });
}

QString AssetEntry::videoCodecName() const
{
    return cached(&Cache::codec, [this](bool &keep) {
        QString codec;
        if (m_clip && m_clip->hasVideo())
            codec = m_clip->videoCodecName();
        keep = !codec.isEmpty();
        return codec;
    });
}

QDateTime AssetEntry::captured() const
{
    return cached(&Cache::captured, [this](bool &keep) {
        QDateTime when;
        if (m_clip)
            when = m_clip->metaData().captured();
        else if (m_file)
            when = m_file->locationData().fileData().modified();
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
        else if (m_file)
            size = m_file->locationData().fileData().filesize();
        keep = size != 0;
        return size;
    });
}

int AssetEntry::statusFlags() const
{
    return cached(&Cache::status, [this](bool &keep) {
        const Kelm::AssetPtr live = asset();
        const int flags = live ? live->statusFlags() : 0;
        keep = flags != 0;
        return flags;
    });
}

void AssetEntry::clearThumbnails()
{
    m_thumbnail = QPixmap();
    m_thumbnailWithStatus = QPixmap();
}

void AssetEntry::setColor(const QColor &colour)
{
    m_colour = colour;
    m_thumbnailWithStatus = QPixmap();
}

void AssetEntry::setThumbnailPath(const QString &path)
{
    m_thumbnailPath = path;
    clearThumbnails();
}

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
