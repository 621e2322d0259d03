#pragma once

#include <QDateTime>
#include <QString>
#include <QUuid>
#include <QVariant>

namespace Kelm {

//! One entry of an asset's history: what happened, to which asset, by whom and when.
class AssetEventData
{
public:
    enum EventType : qint32 {
        Unknown = 0, Scan = 1, Ingest = 2, Upload = 3, SyncCreate = 4, TranscodeCreate = 5, Comment = 7,
        SyncUpdate = 8, Import = 9, SentToSite = 10, Deleted = 11, Copied = 12, Moved = 13, MarkerAdded = 14,
        MarkerUpdated = 15, MarkerDeleted = 16, LogEntryAdded = 17, LogEntryUpdated = 18, LogEntryDeleted = 19,
        ProjectAdded = 20, ProjectUpdated = 21, ProjectDeleted = 22, ProjectContentsDeleted = 23,
        ProjectEntryAdded = 24, ProjectEntryDeleted = 25, Transcode = 26, Playout = 27, Download = 28,
        ProxyDownload = 29, SyncRead = 30, BackedUp = 31, Restored = 32, PartialRestore = 33, DragAndDrop = 34,
    };

    AssetEventData() = default;
    //! A new event with a fresh uuid, at \a time or, when that is null, now (UTC).
    AssetEventData(EventType type, int assetID, const QString &user, const QString &name, const QString &comment,
                   const QDateTime &time = QDateTime());
    AssetEventData(const AssetEventData &) = default;
    AssetEventData &operator=(const AssetEventData &) = default;
    virtual ~AssetEventData();

    int eventID() const { return m_eventID; }
    QUuid eventUuid() const { return m_eventUuid; }
    int assetID() const { return m_assetID; }
    int eventType() const { return m_eventType; }
    QDateTime time() const { return m_time; }
    QString user() const { return m_user; }
    QString name() const { return m_name; }
    QString comment() const { return m_comment; }
    bool hasEventType() const { return m_eventType != Unknown; }

    static int eventTypeFromString(const QString &text);
    static QString eventTypeToString(int type);

    virtual QVariant toJSON(int flags = 0) const;
    virtual bool fromJSON(const QVariant &json);

private:
    int m_eventID = -1;
    QUuid m_eventUuid;
    int m_assetID = -1;
    int m_eventType = Unknown;
    QDateTime m_time;
    QString m_user;
    QString m_name;
    QString m_comment;
};

} // namespace Kelm
