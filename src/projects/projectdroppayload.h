#pragma once

#include "media/timecode.h"

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QString>

//! One marked range as the media views drag it: a clip, in and out, and what
//! the dragging view knew of it.
struct DroppedRange
{
    qint32 clipId = -1;
    Media::Timecode in;
    Media::Timecode out;
    QString name;
    QString comment;
    qint32 logEntryId = -1;
    QImage thumbnail;
};

//! The byte forms dragged onto and out of the project tree, in QDataStream's
//! default form (the plain id lists are in widgets/mimeidlist.h). Payloads
//! come from other processes: every declared count is checked against the
//! bytes that are left before anything is sized by it, a thumbnail must be a
//! PNG of bounded size, and a short or broken trailing record ends the read
//! without an entry made from it.
class ProjectDropPayload
{
public:
    //! Thumbnails larger than this on either side are refused unread.
    static constexpr int MaxThumbnailSide = 4096;

    //! One range: clip id, in, out, thumbnail. False when short or broken.
    static bool clipMark(const QByteArray &payload, DroppedRange *range);
    static QList<DroppedRange> sequenceEntries(const QByteArray &payload);
    static QList<DroppedRange> logEntries(const QByteArray &payload);
    //! Item serials; any fault in the payload gives an empty list.
    static QList<quint32> itemIds(const QByteArray &payload);

    static QByteArray writeClipMark(const DroppedRange &range);
    static QByteArray writeSequenceEntries(const QList<DroppedRange> &ranges);
    static QByteArray writeLogEntries(const QList<DroppedRange> &ranges);
    static QByteArray writeItemIds(const QList<quint32> &ids);

    //! Reads a QImage in its stream form only when it is null or a PNG no larger
    //! than MaxThumbnailSide on either side; otherwise the stream is marked corrupt.
    static bool readThumbnail(QDataStream &in, QImage *image);
};
