#pragma once

#include "data/systemdata.h"
#include "media/timecode.h"
#include "util/packedimage.h"

#include <QColor>
#include <QImage>
#include <QList>

namespace Kelm {

//! One annotation of a capture: in, mark and out times, texts, rating, colour,
//! source and the custom fields of the current template.
class LogEntryData : public CustomSystemData
{
public:
    enum Field { ThumbnailField = 2, InTimeField = 3, MarkTimeField = 4, OutTimeField = 5, CreatedDateField = 6,
                 CommentField = 7, RatingField = 8, NameField = 9, UserField = 10, ColorField = 11,
                 SourceField = 12, SourceMetadataField = 13, EventField = 14, ApprovedField = 17 };
    enum Source { User = 1, QC = 2, Ingest = 4, Import = 8, AudioMetadata = 16, VideoMetadata = 32,
                  ReviewApprove = 64 };

    LogEntryData() = default;
    LogEntryData(const QImage &thumbnailImage, const QString &name, const Media::Timecode &in,
                 const Media::Timecode &out, const QString &comment, int rating);
    LogEntryData(const Media::Timecode &in, const Media::Timecode &out, const QString &name,
                 const QString &comment, const QColor &colour);
    LogEntryData(const Media::Timecode &in, const QString &comment, const QColor &colour);

    int logEntryID() const { return m_logEntryID; }
    int captureID() const { return m_captureID; }
    QString thumbnailName() const { return m_thumbnailName; }
    //! The name a new entry's thumbnail carries on the server until its picture
    //! is uploaded ("_pending_"): no file has that name, so it is never fetched.
    static const QString &pendingThumbnailName();
    bool hasPendingThumbnail() const { return m_thumbnailName == pendingThumbnailName(); }
    //! The picture, kept packed (its PNG bytes) and decoded when asked for.
    QImage thumbnailImage() const { return m_thumbnail.image(); }
    bool hasThumbnailImage() const { return !m_thumbnail.isNull(); }
    //! The picture's PNG bytes, as they are uploaded.
    QByteArray thumbnailPng() const { return m_thumbnail.png(); }
    //! The same for copies of one picture set (Util::PackedImage::key).
    quint64 thumbnailKey() const { return m_thumbnail.key(); }
    //! The bytes the entry keeps for its picture.
    qint64 thumbnailBytes() const { return m_thumbnail.heldBytes(); }
    Media::Timecode inTime() const { return m_inTime; }
    Media::Timecode markTime() const { return m_markTime; }
    Media::Timecode outTime() const { return m_outTime; }
    QDateTime createdDate() const { return m_createdDate; }
    QString comment() const { return m_comment; }
    int rating() const { return m_rating; }
    QString name() const { return m_name; }
    QString user() const { return m_user; }
    QString event() const { return m_event; }
    QColor color() const { return m_color; }
    int source() const { return m_source; }
    QVariant sourceMetadata() const { return m_sourceMetadata; }
    bool isApproved() const { return m_approved; }
    QUuid uuid() const { return m_uuid; }

    void setLogEntryID(int id) { m_logEntryID = id; }
    void setCaptureID(int id) { m_captureID = id; }
    void setUuid(const QUuid &uuid) { m_uuid = uuid; }
    void setThumbnailName(const QString &name) { m_thumbnailName = name; }
    void setThumbnailImage(const QImage &image);
    void setInTime(const Media::Timecode &t) { setField(m_inTime, t, InTimeField); }
    void setMarkTime(const Media::Timecode &t) { setField(m_markTime, t, MarkTimeField); }
    void setOutTime(const Media::Timecode &t) { setField(m_outTime, t, OutTimeField); }
    void setCreatedDate(const QDateTime &when) { setField(m_createdDate, when, CreatedDateField); }
    void setComment(const QString &comment) { setField(m_comment, comment, CommentField); }
    void setRating(int rating);
    void setName(const QString &name, bool markChange = true);
    void setUser(const QString &user) { setField(m_user, user, UserField); }
    void setEvent(const QString &event) { setField(m_event, event, EventField); }
    void setColor(const QColor &color) { setField(m_color, color, ColorField); }
    void setSource(int source) { setField(m_source, source, SourceField); }
    void setSourceMetadata(const QVariant &data) { setField(m_sourceMetadata, data, SourceMetadataField); }
    void setApproved(bool approved) { setField(m_approved, approved, ApprovedField); }

    virtual bool isValid() const;

    QVariant toJSON(int flags = 0) const override;
    bool fromJSON(const QVariant &json) override;

    static QString sourceToString(int source);
    static int sourceFromString(const QString &text);
    static QList<int> allSources();
    static QStringList sourceNames(int sources);

    //! The rate of a time read from a list that names no rate (100/1).
    static Media::FrameRate placeholderRate();
    //! An imported time on the target's rate. A time read without a rate (the
    //! placeholder) keeps its fields and takes the rate; a time read with another
    //! real rate (milliseconds, or a file written at another video rate) keeps its
    //! hours, minutes and seconds and has its frame field rescaled, rounding down,
    //! so that it names the same moment. A frame past the target's last frame of
    //! a second becomes that last frame, with a warning.
    static Media::Timecode placedOnRate(const Media::Timecode &time, const Media::FrameRate &target);
    //! Every valid time of the entries placed on \a rate (placedOnRate).
    static void convertTimes(QList<LogEntryData> &entries, const Media::FrameRate &rate);
    static void offsetTimes(QList<LogEntryData> &entries, const Media::Timecode &offset);

protected:
    //! The times in the order the list operations visit them.
    template<typename F>
    void forEachTime(F apply)
    {
        apply(m_inTime, int(InTimeField));
        apply(m_outTime, int(OutTimeField));
        apply(m_markTime, int(MarkTimeField));
    }

    int m_logEntryID = -1;
    int m_captureID = -1;
    QString m_thumbnailName;
    Util::PackedImage m_thumbnail;
    Media::Timecode m_inTime;
    Media::Timecode m_markTime;
    Media::Timecode m_outTime;
    QDateTime m_createdDate;
    QString m_comment;
    int m_rating = 3;
    QString m_name;
    QString m_user;
    QString m_event;
    QColor m_color;
    int m_source = User;
    QVariant m_sourceMetadata;
    bool m_approved = false;
    QUuid m_uuid;
};

} // namespace Kelm
