#pragma once

#include "assets/sequenceentry.h"
#include "data/sequencedata.h"
#include "database/field.h"
#include "media/timecode.h"
#include "media/timecodeperiod.h"

#include <QImage>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QReadWriteLock>
#include <QSet>
#include <QString>

#include <atomic>

namespace Kelm {

class Sequence;

//! The state of one live sequence and the keeping of a database sequence in step
//! with the metadata service. Everything below the lock is read and written only
//! under it, and only for the change: the write-back and the reload make their
//! server calls without it (one pass at a time, under passLock), so that a reader
//! on the window's thread never waits for the service. Signals go out after it is
//! released. The lock is not recursive: nothing here takes it twice.
class SequenceImpl : public QObject
{
    Q_OBJECT

public:
    SequenceImpl(Sequence *owner, int type);
    ~SequenceImpl() override;

    //! Copies the entry, gives the copy a new key and stores it at \a position
    //! (appended when the position is negative or not below the count).
    void insertEntry(const SequenceEntry &entry, int position);
    //! Takes the entry out at once and has a stored one deleted on the server.
    bool removeEntry(int key);
    bool moveEntry(int key, int position);
    //! The blocking deletion of the sequence on the server: after any pass on its
    //! way, and none runs after it. True when deleted.
    bool deleteOnServer();
    void setEntryStart(int key, const Media::Timecode &time, bool setFrame);
    void setEntryEnd(int key, const Media::Timecode &time, bool setFrame);
    void setEntryThumbnail(int key, const QImage &image);
    int indexOfKey(int key) const;
    //! Where entry \a index lies on the sequence's timeline (sequence time, for
    //! every entry alike); the default period for an index outside the list or an
    //! entry without a length.
    Media::TimecodePeriod entrySpan(int index) const;
    //! Writes a database sequence back, or reloads it when a reload is due; true
    //! when it was reloaded, created or changed on the server.
    bool update();

    //! The last status counts as a refused login or right (401, 403). A server
    //! error (500) is not one: what was not sent stays marked for the next pass.
    static bool isAuthFailure();

    // State shared with the owning sequence; guarded by lock.
    Sequence *const owner;
    const int type;
    mutable QReadWriteLock lock;
    //! Held by a write-back or reload for its whole run, and by the deletion of
    //! the sequence: one of them at a time. Taken before the lock, never under it.
    QMutex passLock;
    //! Entries deleted on the server: a reload that was on its way meanwhile
    //! does not bring them back.
    QSet<int> deletedEntryIds;
    int id = -1;
    QList<int> gangedIds;
    bool syncRequested = false;
    std::atomic<bool> removed{ false };
    //! A deletion of the sequence is on its way.
    std::atomic<bool> removing{ false };
    //! A thumbnail asked for on the window's thread is being fetched.
    std::atomic<bool> thumbnailLoading{ false };
    SequenceData record;
    QString projectName;
    bool readOnly = false;
    QString lockOwner;
    int lockState = 0;
    Media::Timecode storedStart;
    Media::Timecode storedEnd;
    Media::Timecode markIn;
    Media::Timecode markOut;
    QList<SequenceEntry> entries;
    //! What the base's setters may change on a sequence: kept apart from the
    //! record, so it never reaches the server nor another sequence.
    AssetData scratchHeader;

    // Timeline arithmetic over the entries; callers hold the lock.
    static qint64 lengthOf(const SequenceEntry &entry);
    Media::Timecode startLocked() const;
    Media::Timecode endLocked() const;
    Media::TimecodePeriod spanLocked(int index) const;
    int indexOfKeyLocked(int key) const;
    Media::Timecode sequenceTimeLocked(int key, const Media::Timecode &time) const;
    void clearEntries() { entries.clear(); }
    //! Connects the clip's valueChanged to onMetaDataChanged exactly once.
    void follow(const ClipPtr &clip);

private slots:
    void onMetaDataChanged(Kelm::Field f);

private:
    enum class Reload { NotDue, Failed, Done };
    struct WriteBack
    {
        bool stopped = false; //!< the sequence could not be created
        bool failed = false;  //!< refused: a reload is due
        bool created = false;
        bool changed = false;
        int sequenceId = -1;
    };
    //! The server's answer to the deletion of \a entry, taken out at \a position.
    void entryDeleted(const SequenceEntry &entry, int position, bool deleted);
    void setEntryBound(int key, const Media::Timecode &time, bool setFrame, bool isEnd);
    //! The reload; the caller holds passLock, not the lock. A failed fetch keeps
    //! the record, its id and the entries as they are, and the reload stays due.
    Reload syncSequenceFromDatabase(bool &nameChanged, QString &name);
    //! The write-back; the caller holds passLock, not the lock.
    WriteBack writeBack();
    void createOnServer(WriteBack &outcome);
    void sendRecord(WriteBack &outcome);
    //! False when the pass stops at this entry.
    bool sendEntry(int key, WriteBack &outcome);
    //! The edits not sent yet, put onto the entries just loaded: marked fields of
    //! entries the server still has, and entries it never received at their place.
    void carryUnsentEntries(const QList<SequenceEntry> &before);
};

} // namespace Kelm
