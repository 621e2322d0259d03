#pragma once

#include "assets/zuvjobentry.h"
#include "data/restorejob.h"

#include <QExplicitlySharedDataPointer>
#include <QObject>
#include <QReadWriteLock>
#include <QSharedData>
#include <QTimer>

#include <functional>

namespace Zuv {

class Server;

//! The client's copy of one archive restore job: its record and entries, sent
//! to the archive server and followed through its restore notifications.
class ZuvJob : public QObject, public QSharedData
{
    Q_OBJECT

public:
    //! \a server defaults to the process-wide archive connection.
    explicit ZuvJob(Server *server = nullptr);
    ~ZuvJob() override;

    int id() const { return m_record.id; }
    void setId(int id) { m_record.id = id; }
    QString name() const { return m_record.name; }
    void setName(const QString &name, bool save);
    QString restoreTarget() const { return m_record.target; }
    void setRestoreTarget(const QString &target, bool save);
    QString restoreLocation() const { return m_record.targetLocation; }
    //! A location that leaves the target (absolute, or with "..") is refused.
    bool setRestoreLocation(const QString &location, bool save);
    QDateTime startDateTime() const { return m_record.time; }
    void setStartDateTime(const QDateTime &when, bool save);
    bool linkToSource() const { return m_record.linkToSource; }
    void setLinkToSource(bool link, bool save);

    JobState state() const { return JobState(m_record.state); }
    bool isEditable() const;
    bool isReadOnly() const { return m_readOnly; }
    QStringList errors() const { return m_record.messages; }
    int itemCount() const;
    ZuvJobEntry entry(int pos) const;
    int indexOf(const ZuvJobEntry &entry) const;
    //! Whether an entry holds that very clip object.
    bool containsClip(const Kelm::ClipPtr &clip) const;
    int completeCount() const;
    int failedCount() const;
    int progress() const;

    int addEntry(const Kelm::ClipPtr &clip, const Media::Timecode &start, const Media::Timecode &end, int pos = -1);
    int addEntry(const Kelm::FilePtr &file, int pos = -1);
    int addEntry(const Kelm::ImagePtr &image, int pos = -1);
    void setEntryName(const ZuvJobEntry &entry, const QString &name);
    //! Moves a clip entry's in or out point; refused (false, with a warning) outside
    //! the clip or when the in point would not come before the out point.
    bool setEntryStart(const ZuvJobEntry &entry, const Media::Timecode &time);
    bool setEntryEnd(const ZuvJobEntry &entry, const Media::Timecode &time);
    //! Takes the entry with the same id out of the job; false when it holds none.
    bool removeEntry(const ZuvJobEntry &entry);

    void setJobConfig(const RestoreJob &record);
    //! The archive server's calls return at once; the job changes, and \a answered
    //! hears whether the server agreed, when the answer comes (never once the job
    //! has gone). One job's calls reach the server one at a time, in the order
    //! made: an update never overtakes the creation that gives the job its id.
    using Answered = std::function<void(bool ok)>;
    void create(Answered answered = {});
    void update(Answered answered = {});
    void start(Answered answered = {});
    void remove(Answered answered = {});

    //! A location as typed, cleaned; empty when it would leave the target.
    static QString cleanLocation(const QString &typed);

signals:
    void stateChanged(JobState newState);
    void progressChanged();
    void entryAdded(const Zuv::ZuvJobEntry &entry, int pos);
    void entryRemoved(const Zuv::ZuvJobEntry &entry, int pos);
    //! After a new in or out point.
    void entryChanged(const Zuv::ZuvJobEntry &entry);
    void restoreStateChanged(const Zuv::ZuvJobEntry &entry);
    void nameChanged(const QString &name);
    void readOnlyChanged(bool readOnly);

private:
    int add(ZuvJobEntry entry, int pos);
    void touch();
    bool setEntryPoint(const ZuvJobEntry &entry, const Media::Timecode &time, bool in);
    void setState(JobState state, bool announce);
    //! Queues one call to the server; \a call ends by running callDone().
    void enqueue(std::function<void()> call);
    void callDone();
    //! The record to send, with fresh restore items that the entries now carry.
    RestoreJob prepareUpdate();
    void sendUpdate(Answered answered);
    void onRestoreStarted(int jobId);
    void onItemStateChanged(int jobId, const QUuid &item, JobState state);
    void onItemProgressChanged(int jobId, const QUuid &item, int percent);
    // Applies one server report to the entry of \a item and announces it.
    void changeEntry(const QUuid &item, const std::function<void(ZuvJobEntry &)> &change);
    void onRestoreCompleted(int jobId, bool errors, const QStringList &messages);

    Server *m_server;
    RestoreJob m_record;
    bool m_readOnly = false;
    bool m_loading = false;
    QTimer m_refresh;
    QList<ZuvJobEntry> m_entries;
    QList<std::function<void()>> m_calls;
    bool m_calling = false;
    mutable QReadWriteLock m_lock;
};

using ZuvJobPtr = QExplicitlySharedDataPointer<ZuvJob>;

} // namespace Zuv

Q_DECLARE_METATYPE(Zuv::ZuvJobPtr)
