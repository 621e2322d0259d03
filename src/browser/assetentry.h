#pragma once

#include "assets/clip.h"
#include "assets/file.h"
#include "assets/image.h"
#include "assets/sequence.h"
#include "data/filelocationdata.h"
#include "media/aspectratio.h"
#include "media/frameformat.h"
#include "media/framesize.h"
#include "media/timecode.h"

#include <QColor>
#include <QDateTime>
#include <QPixmap>
#include <QUuid>

class QDebug;

//! One browsable item of the media views: a clip (maybe narrowed to one of its
//! log entries or markers), a sequence, an image, a file or a capture chain. It
//! shares the live assets and keeps the display values it derives from them until
//! an asset's revision changes. Used on the GUI thread only.
class AssetEntry
{
public:
    AssetEntry() = default;
    explicit AssetEntry(const Kelm::ClipPtr &clip);
    AssetEntry(const Kelm::ClipPtr &clip, int logEntryId, const QString &name, const Media::Timecode &in,
               const Media::Timecode &out, const QString &comment, const QString &thumbnailPath);
    AssetEntry(const Kelm::ClipPtr &clip, int markerId, const QString &name, const Media::Timecode &time,
               const QColor &colour);
    //! Narrowed by ids alone; the entry-update worker completes it.
    AssetEntry(const Kelm::ClipPtr &clip, int logEntryId, int markerId);
    AssetEntry(const Kelm::SequencePtr &sequence, int projectId);
    explicit AssetEntry(const Kelm::ImagePtr &image);
    explicit AssetEntry(const Kelm::FilePtr &file);
    explicit AssetEntry(const QList<Kelm::AssetPtr> &chainClips);

    //! Copies share the assets but compute their own cached values and fetch no
    //! thumbnail of their own.
    AssetEntry(const AssetEntry &other);
    AssetEntry &operator=(const AssetEntry &other);

    //! Same asset objects and the same log entry, marker and project ids.
    bool operator==(const AssetEntry &other) const;
    bool operator!=(const AssetEntry &other) const { return !(*this == other); }

    //! Whether a timecode was given (it carries a rate).
    static bool isTimeSet(const Media::Timecode &timecode) { return timecode.frameRate().isValid(); }

    Kelm::AssetPtr asset() const;
    bool isValid() const;
    //! A clip whose last pass has ended with its reader refusing its files: it
    //! is listed, with the reader's words in its codec and tooltip, so that it
    //! never disappears without a word, and stays invalid for everything else
    //! (playing, logging, ingesting, editing).
    bool isRefused() const;
    //! Whether a list shows the entry: valid, or refused.
    bool isListed() const { return isValid() || isRefused(); }
    bool hasValidClip() const { return m_clip && m_clip->isValid(); }
    bool hasValidSequence() const { return m_sequence && m_sequence->isValid(); }
    bool hasValidImage() const { return m_image && m_image->isValid(); }
    bool hasValidFile() const { return m_file && m_file->isValid(); }
    bool hasLogEntry() const { return m_logEntryId > 0; }
    bool hasMarker() const { return m_markerId > 0; }
    bool isVirtualSubclip() const;

    Media::Timecode startTimecode() const;
    Media::Timecode endTimecode() const;
    Media::Timecode duration() const;

    QString name() const;
    QString scene() const;
    QString take() const;
    QString tape() const;
    QString project() const;
    QString fileTypeName() const;
    QString videoCodecName() const;
    QDateTime captured() const;
    QDateTime modified() const;
    qint64 fileSize() const;
    int statusFlags() const;
    QStringList folderNames() const;
    QStringList mediaSpaceNames() const;
    QStringList storageNames() const;
    int frameWidth() const;
    int frameHeight() const;
    Media::FrameFormat frameFormat() const;

    Media::AspectRatio aspectRatio() const;
    //! The upper-cased file type, with MXF told apart by its wrapping.
    QString formatName() const;
    Kelm::FileLocationData mainFileLocation() const;
    QList<Kelm::FileLocationData> fileLocations() const;
    QList<Kelm::LocationData> locations() const;
    QList<Kelm::LocationData> goneLocations() const;
    QList<Kelm::LocationData> archiveLocations() const;
    //! Local, or online with its media on a mounted share.
    bool isPlayable() const;
    //! Where the entry's media is on this machine; empty when it is not reachable.
    QString localPath() const;
    //! Shows the media in the file manager; false when it has no local path.
    bool showInExplorer() const;
    //! Opens the media with the desktop's program for it; false without a local path.
    bool openWithDefaultApplication() const;

    //! Connects the live assets' valueChanged(Kelm::Field) to \a receiver's \a slot.
    void connectValueChanged(QObject *receiver, const char *slot) const;
    void disconnectValueChanged(QObject *receiver, const char *slot) const;

    void clearThumbnails();
    void setColor(const QColor &colour);
    void setThumbnailPath(const QString &path);
    //! What completing a narrowed entry brings: the log entry's times and texts.
    void setLogEntryValues(const Media::Timecode &in, const Media::Timecode &out, const QString &comment,
                           const QString &name, const QString &thumbnailPath);

    Kelm::ClipPtr clip() const { return m_clip; }
    Kelm::SequencePtr sequence() const { return m_sequence; }
    Kelm::ImagePtr image() const { return m_image; }
    Kelm::FilePtr file() const { return m_file; }
    QList<Kelm::AssetPtr> chainClips() const { return m_chainClips; }
    Kelm::SequencePtr spannedSequence() const { return m_spannedSequence; }
    void setSpannedSequence(const Kelm::SequencePtr &sequence) { m_spannedSequence = sequence; }
    int logEntryId() const { return m_logEntryId; }
    int markerId() const { return m_markerId; }
    int projectId() const { return m_projectId; }
    Media::Timecode in() const { return m_in; }
    Media::Timecode out() const { return m_out; }
    QString comment() const { return m_comment; }
    QColor color() const { return m_colour; }
    QString entryName() const { return m_entryName; }
    QString thumbnailPath() const { return m_thumbnailPath; }
    bool isStale() const { return m_stale; }
    void setStale(bool stale) { m_stale = stale; }
    Kelm::LocationData mediaSpaceLocation() const { return m_location; }
    void setMediaSpaceLocation(const Kelm::LocationData &location) { m_location = location; }
    QUuid mediaSpaceUuid() const { return m_mediaSpace; }
    void setMediaSpaceUuid(const QUuid &uuid) { m_mediaSpace = uuid; }
    //! The thumbnail fetched so far; never asks a server (see ThumbnailRequest).
    QPixmap thumbnail() const { return m_thumbnail; }
    //! The thumbnail (or the file type's picture) fitted and decorated with the status
    //! icons; kept until the thumbnails are cleared.
    QPixmap thumbnailWithStatus() const;
    void setThumbnail(const QPixmap &thumbnail) { m_thumbnail = thumbnail; }

    //! What fetching the thumbnail needs; carried to a worker thread, since the
    //! picture comes from the metadata service and the GUI thread never waits on it.
    struct ThumbnailRequest
    {
        QString path;
        Kelm::AssetPtr asset;
    };
    //! True while no picture was fetched for this entry yet.
    bool thumbnailPending() const { return m_thumbnail.isNull() && !m_thumbnailFetched; }
    ThumbnailRequest thumbnailRequest() const;
    //! Fetches a thumbnail: the named one from the service, else the asset's own.
    //! Blocks on the network: for worker threads.
    static QImage fetchThumbnail(const ThumbnailRequest &request);
    //! Takes a fetched picture (null when none came): fetched once, whatever the result.
    void setFetchedThumbnail(const QImage &image);

private:
    template<typename T>
    struct Cached
    {
        bool computed = false;
        T value{};
    };
    struct Cache
    {
        Cached<QString> name, scene, take, tape, project, fileType, codec;
        Cached<QDateTime> captured, modified;
        Cached<qint64> size;
        Cached<int> status;
        Cached<QStringList> folders, spaces, storages;
        Cached<Media::FrameSize> frameSize;
        Cached<Media::FrameFormat> format;
    };
    Kelm::ClipPtr firstSequenceClip(bool requireValid) const;
    QStringList locationNames(bool spaces) const;
    Media::FrameSize frameSize() const;
    //! Drops the cached values when the asset changed since they were computed.
    void checkCache() const;
    //! The cached value, or \a compute's answer (kept when \a keep says so).
    template<typename T, typename F>
    T cached(Cached<T> Cache::*slot, F compute) const;

    Kelm::SequencePtr m_sequence;
    Kelm::ClipPtr m_clip;
    QList<Kelm::AssetPtr> m_chainClips;
    Kelm::ImagePtr m_image;
    Kelm::FilePtr m_file;
    Kelm::SequencePtr m_spannedSequence;
    int m_logEntryId = -1;
    int m_markerId = -1;
    int m_projectId = -1;
    Media::Timecode m_in;
    Media::Timecode m_out;
    QString m_comment;
    QColor m_colour;
    QString m_entryName;
    bool m_stale = false;
    Kelm::LocationData m_location;
    QUuid m_mediaSpace;
    QString m_thumbnailPath;
    QPixmap m_thumbnail;
    mutable QPixmap m_thumbnailWithStatus;
    bool m_thumbnailFetched = false;
    mutable int m_revision = -1;
    mutable Cache m_cache;
};

QDebug operator<<(QDebug debug, const AssetEntry &entry);
