#pragma once

#include "assets/asset.h"
#include "assets/sequenceentry.h"
#include "media/framerate.h"
#include "media/timecode.h"
#include "media/timecodeperiod.h"

#include <QList>
#include <QSet>
#include <QStringList>

namespace Kelm {

class AssetRegister;
class SequenceImpl;

//! The live object behind an ordered list of clip ranges played, logged and
//! edited as one timeline: the clips of one recording (a capture chain), an edit
//! stored on the metadata service (a database sequence, with an edit lock), or the
//! captures being logged live. Its state sits in a private part behind a
//! read-write lock; every getter hands out copies taken under that lock.
class Sequence : public Asset
{
    Q_OBJECT

public:
    enum Type : qint32 { SEQUENCE_CAPTURE_CHAIN = 1, SEQUENCE_DATABASE = 2, SEQUENCE_LOGGING = 3 };
    enum LockState { Unlocked = 0, LockedByOther = 1, LockedByMe = 2 };

    //! One id is the sequence's id; several are its ganged ids.
    Sequence(const QList<int> &ids, Type type);
    //! A capture chain takes the first clip's capture id; every clip becomes an
    //! entry over its whole length.
    Sequence(const ClipPtrList &clips, Type type);
    //! A database sequence with a stored id is reloaded by its first pass; one
    //! without (-1) is created on the server by its first pass.
    Sequence(Type type, int id);
    ~Sequence() override;

    //! The live database sequence of \a id, made when there is none; mode 1 loads
    //! a new one before returning.
    static QExplicitlySharedDataPointer<Sequence> get(int id, int mode);

    int type() const;
    int id() const;
    int logID() const;
    QList<int> logIDs() const;
    int projectID() const;
    QString projectName() const;
    QString sequenceName() const;
    bool isReadOnly() const;
    int lockState() const;
    bool hasAAF() const;
    QList<SequenceEntry> entries() const;
    int entryCount() const;
    //! A copy of the stored entry; a default entry when there is none.
    SequenceEntry entry(int index) const;
    SequenceEntry entryById(int sequenceEntryId) const;
    SequenceEntry entryByKey(int key) const;
    int indexOf(const SequenceEntry &entry) const;
    Media::FrameRate frameRate() const;
    Media::Timecode startTimecode() const;
    Media::Timecode endTimecode() const;
    Media::Timecode markIn() const;
    Media::Timecode markOut() const;
    //! The entry playing at \a time of the timeline and, in \a inEntry, the clip
    //! time it plays; a default entry outside the timeline.
    SequenceEntry findTimeInSequence(const Media::Timecode &time, Media::Timecode *inEntry) const;
    //! Where clip time \a time of \a entry falls on the timeline; invalid when the
    //! time is outside the entry.
    Media::Timecode toSequenceTime(const SequenceEntry &entry, const Media::Timecode &time) const;
    //! Where a point kept against a stored entry (the entry's sequence_entry_id and
    //! the clip time in it, as markers are stored) falls on the timeline: invalid
    //! when no entry has that id or the time is outside the entry. \a key, when
    //! given, gets the entry's key, 0 when no entry has that id.
    Media::Timecode toSequenceTime(int sequenceEntryId, const Media::Timecode &timeInEntry, int *key = nullptr) const;
    //! False when an entry is invalid or a clip is offline for its range (names in
    //! \a offline); an empty sequence counts as online.
    bool allFilesOnline(QStringList *offline) const;

    void addEntry(const ClipPtr &clip, const Media::Timecode &in, const Media::Timecode &out, int position);
    void insertEntry(const SequenceEntry &entry, int position);
    //! Takes the entry out at once (timeRemoved, entryRemoved); a stored entry is
    //! then deleted on the server, off the window's thread. When the server keeps
    //! it, it comes back at its place (timeAdded, entryAdded) and
    //! entryRemovalFailed says so. False for a read-only sequence or an unknown entry.
    bool removeEntry(const SequenceEntry &entry);
    //! Puts the entry at \a position of the entries without it (the end when out
    //! of range), keeping it whole: its id on the server and the markers kept
    //! against it stay. False for a read-only sequence or an unknown entry.
    bool moveEntry(const SequenceEntry &entry, int position);
    void setEntryStart(const SequenceEntry &entry, const Media::Timecode &time, bool setFrame);
    void setEntryEnd(const SequenceEntry &entry, const Media::Timecode &time, bool setFrame);
    void setEntryThumbnail(const SequenceEntry &entry, const QImage &image);
    //! \a keepMark: a user's rename, sent by the next pass; false for a name that
    //! came from the server.
    void setName(const QString &name, bool keepMark);
    void setLockedBy(const QString &userName);
    void setProjectName(const QString &name);
    void setTimecodeStart(const Media::Timecode &start);
    //! The end of a logging sequence; left invalid while its capture records.
    void setTimecodeEnd(const Media::Timecode &end);
    void setMarkIn(const Media::Timecode &time);
    void setMarkOut(const Media::Timecode &time);
    //! Deletes a database sequence on the server, after any write-back pass on its
    //! way; from then on it is invalid (validChanged(false)). On the window's thread
    //! the deletion is sent off it and true means it was sent: its end comes by
    //! validChanged(false), or removalFailed when the server kept the sequence.
    //! Elsewhere it is made at once and the result says whether it was deleted.
    //! False for another type, a removed sequence or a deletion already on its way.
    bool removeFromDatabase();

    // Checks before a clip joins a database sequence and before an export.
    bool canAddClip(const ClipPtr &clip, bool mixedContainers, QString *error) const;
    bool hasSingleWrapper(QSet<int> *wrappers) const;
    bool hasSingleFrameRate(QList<Media::FrameRate> *rates) const;

    GenerateResult generate() override;
    //! A capture chain reloads its clips; a database sequence is reloaded by its
    //! next pass.
    void requestGenerate(bool toHead) override;
    bool isValid() const override;
    void invalidate() override;
    QString debugString() const override;
    QString name() const override;
    //! On the window's thread only the picture held is returned (null when there
    //! is none yet): a picture to fetch is loaded off it and arrives by
    //! thumbnailChanged. Elsewhere it is fetched at once.
    QImage loadThumbnail() override;
    void setThumbnail(const QImage &image, int source) override;
    AssetData *assetData() override;
    const AssetData *assetData() const override;
    //! Online (9) only when the sequence has entries and every clip is known to be
    //! online for its range.
    int statusFlags() const override;
    bool update() override;

signals:
    void validChanged(bool);
    void entriesChanged();
    void entryAdded(Kelm::SequenceEntry entry, int pos);
    void entryRemoved(Kelm::SequenceEntry entry, int pos);
    void entryMoved(Kelm::SequenceEntry entry, int old_pos, int new_pos);
    void entryChanged(Kelm::SequenceEntry entry);
    void entryInChanged(Kelm::SequenceEntry entry, bool setFrame);
    void entryOutChanged(Kelm::SequenceEntry entry, bool setFrame);
    void timeAdded(Media::TimecodePeriod);
    void timeRemoved(Media::TimecodePeriod);
    void timeMoved(Media::TimecodePeriod, Media::TimecodePeriod);
    void nameChanged(QString name);
    void thumbnailChanged(QImage name);
    void readOnlyChanged(bool readOnly);
    //! The server kept an entry removed here: it is back in the sequence.
    void entryRemovalFailed(Kelm::SequenceEntry entry);
    //! The server kept the sequence removeFromDatabase was to delete.
    void removalFailed();

private:
    friend class AssetRegister;
    friend class SequenceImpl;

    //! A database sequence made by the register's find-or-create, which enters it
    //! itself (or drops it when another thread entered one first).
    struct Unregistered
    {
    };
    Sequence(Unregistered, int id);
    void init();
    void reloadChain();
    bool alive() const;
    bool isRegistered() const { return m_registered; }
    void setRegistered(bool registered) { m_registered = registered; }
    bool clipLiesOnUniversalSpace(const ClipPtr &clip) const;
    //! The entries with their extended flags read; the stored copies keep them.
    QList<SequenceEntry> checkedEntries() const;
    //! loadThumbnail's fetch; may wait for the service.
    QImage fetchThumbnail();

    bool m_registered = false;
    SequenceImpl *d;
};

using SequencePtr = QExplicitlySharedDataPointer<Sequence>;
using SequencePtrList = QList<SequencePtr>;

} // namespace Kelm

Q_DECLARE_METATYPE(Kelm::SequencePtr)
Q_DECLARE_METATYPE(Kelm::SequenceEntry)
