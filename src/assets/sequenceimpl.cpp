#include "assets/sequenceimpl.h"

#include "assets/assetregister.h"
#include "assets/assetwriteback.h"
#include "assets/sequence.h"
#include "clients/json/kelmapi.h"
#include "data/userdata.h"
#include "database/databaseutil.h"
#include "util/jsonclient.h"
#include "util/usernotices.h"
#include "util/writefate.h"
#include "util/offguithread.h"

#include <QDebug>

#include <atomic>

namespace Kelm {

namespace {
std::atomic<int> implsAlive{ 0 };
const char *const metaDataSlot = "1onMetaDataChanged(Kelm::Field)";
} // namespace

SequenceImpl::SequenceImpl(Sequence *owner_, int type_) : QObject(owner_), owner(owner_), type(type_)
{
    const int alive = implsAlive.fetch_add(1) + 1;
    qDebug() << "SequenceImpl::CTOR@[" << static_cast<void *>(this) << "]" << alive;
}

SequenceImpl::~SequenceImpl()
{
    const int alive = implsAlive.fetch_sub(1) - 1;
    qDebug() << "SequenceImpl::DTOR@[" << static_cast<void *>(this) << "]" << alive;
    QWriteLocker locker(&lock);
    clearEntries();
}

qint64 SequenceImpl::lengthOf(const SequenceEntry &entry)
{
    const Media::Timecode in = entry.inTimecode();
    const Media::Timecode out = entry.outTimecode();
    if (!in.isValid() || !out.isValid() || in.frameRate() != out.frameRate())
        return 0;
    return Media::TimecodePeriod::framesBetween(in, out) + 1;
}

Media::Timecode SequenceImpl::startLocked() const
{
    if (type == Sequence::SEQUENCE_LOGGING)
        return storedStart;
    if (entries.isEmpty())
        return {};
    const Media::Timecode firstIn = entries.first().inTimecode();
    if (type == Sequence::SEQUENCE_DATABASE)
        return Media::Timecode(0, 0, 0, 0, firstIn.frameRate());
    return firstIn;
}

Media::Timecode SequenceImpl::endLocked() const
{
    if (type == Sequence::SEQUENCE_LOGGING)
        return storedEnd;
    if (entries.isEmpty())
        return {};
    qint64 total = 0;
    for (const SequenceEntry &e : entries)
        total += lengthOf(e);
    const Media::FrameRate rate = entries.first().inTimecode().frameRate();
    return Media::Timecode::fromFrames(startLocked().frames() + total - 1, rate);
}

// Spans are positions on the timeline: the start of the sequence plus the lengths
// of the entries before, one rule for every entry (the first one included), so
// that a receiver never has to tell clip time from sequence time.
Media::TimecodePeriod SequenceImpl::spanLocked(int index) const
{
    if (index < 0 || index >= entries.size())
        return {};
    const qint64 length = lengthOf(entries.at(index));
    if (length <= 0)
        return {};
    const Media::FrameRate rate = entries.first().inTimecode().frameRate();
    qint64 first = startLocked().frames();
    for (int i = 0; i < index; ++i)
        first += lengthOf(entries.at(i));
    return Media::TimecodePeriod(Media::Timecode::fromFrames(first, rate),
                                 Media::Timecode::fromFrames(first + length - 1, rate));
}

Media::Timecode SequenceImpl::sequenceTimeLocked(int key, const Media::Timecode &time) const
{
    if (entries.isEmpty())
        return {};
    qint64 position = startLocked().frames();
    for (const SequenceEntry &e : qAsConst(entries)) {
        if (e.key() != key) {
            position += lengthOf(e);
            continue;
        }
        const Media::Timecode in = e.inTimecode();
        const Media::Timecode out = e.outTimecode();
        // A time at another rate names no frame of this entry; a clip that runs
        // past midnight counts on from its in point.
        if (lengthOf(e) <= 0 || !time.isValid() || time.frameRate() != in.frameRate()
            || !Media::TimecodePeriod(in, out).contains(time))
            return {};
        return Media::Timecode::fromFrames(position + Media::TimecodePeriod::framesBetween(in, time), in.frameRate());
    }
    return {};
}

int SequenceImpl::indexOfKeyLocked(int key) const
{
    for (int i = 0; i < entries.size(); ++i) {
        if (entries.at(i).key() == key)
            return i;
    }
    return -1;
}

int SequenceImpl::indexOfKey(int key) const
{
    QReadLocker locker(&lock);
    return indexOfKeyLocked(key);
}

Media::TimecodePeriod SequenceImpl::entrySpan(int index) const
{
    QReadLocker locker(&lock);
    return spanLocked(index);
}

void SequenceImpl::follow(const ClipPtr &clip)
{
    if (!clip)
        return;
    clip->disconnectValueChanged(this, metaDataSlot);
    clip->connectValueChanged(this, metaDataSlot);
}

void SequenceImpl::insertEntry(const SequenceEntry &entry, int position)
{
    follow(entry.clip());
    SequenceEntry stored = entry;
    stored.setKey(SequenceEntry::nextKey());
    if (position < 0)
        position = -1;
    Media::TimecodePeriod added;
    {
        QWriteLocker locker(&lock);
        if (position != -1 && position < entries.size())
            entries.insert(position, stored);
        else
            entries.append(stored);
        added = spanLocked(position);
    }
    emit owner->timeAdded(added);
    emit owner->entryAdded(stored, position);
}

// The entry keeps its record (its id on the server, and with it the markers kept
// against it): the next pass stores its new place.
bool SequenceImpl::moveEntry(int key, int position)
{
    SequenceEntry moved;
    int from = -1;
    int to = -1;
    {
        QWriteLocker locker(&lock);
        from = indexOfKeyLocked(key);
        if (from < 0)
            return false;
        moved = entries.takeAt(from);
        to = position < 0 || position > entries.size() ? entries.size() : position;
        entries.insert(to, moved);
    }
    if (from != to) {
        emit owner->entryMoved(moved, from, to);
        emit owner->entriesChanged();
    }
    return true;
}

// The entry leaves the timeline at once; the server is asked off the window's
// thread. An entry it never had is gone with that, and one a write-back pass is
// storing right now is deleted by that pass when it finds the entry gone.
bool SequenceImpl::removeEntry(int key)
{
    SequenceEntry stored;
    Media::TimecodePeriod span;
    int position = -1;
    {
        QWriteLocker locker(&lock);
        position = indexOfKeyLocked(key);
        if (position < 0)
            return false;
        span = spanLocked(position);
        stored = entries.takeAt(position);
        // A reload on its way meanwhile does not bring it back.
        if (DatabaseUtil::isValidId(stored.record().sequenceEntryID()))
            deletedEntryIds.insert(stored.record().sequenceEntryID());
    }
    emit owner->timeRemoved(span);
    emit owner->entryRemoved(stored, position);
    if (!DatabaseUtil::isValidId(stored.record().sequenceEntryID()))
        return true;
    // The answer keeps the sequence alive until it is applied on the window's thread.
    const SequencePtr self = Asset::tryRef(owner);
    const SequenceEntryData record = stored.record();
    Util::offGuiThread<bool>([record] { return KelmAPI::deleteSequenceEntry(record); },
                             [self, stored, position](const bool &deleted) {
                                 if (self)
                                     self->d->entryDeleted(stored, position, deleted);
                             });
    return true;
}

void SequenceImpl::entryDeleted(const SequenceEntry &entry, int position, bool deleted)
{
    if (deleted)
        return;
    const int entryId = entry.record().sequenceEntryID();
    qWarning() << "SequenceImpl::removeEntry: the server kept entry" << entryId;
    // A sequence deleted meanwhile has no entries to come back to.
    if (!owner->alive())
        return;
    Media::TimecodePeriod span;
    {
        QWriteLocker locker(&lock);
        deletedEntryIds.remove(entryId);
        for (const SequenceEntry &e : qAsConst(entries)) {
            if (e.record().sequenceEntryID() == entryId)
                return;
        }
        position = qBound(0, position, entries.size());
        entries.insert(position, entry);
        span = spanLocked(position);
    }
    emit owner->timeAdded(span);
    emit owner->entryAdded(entry, position);
    emit owner->entryRemovalFailed(entry);
}

bool SequenceImpl::deleteOnServer()
{
    // No write-back pass runs meanwhile, and none that comes later sends (or
    // creates again) what was deleted. Readers go on: the lock is free while the
    // server is asked.
    QMutexLocker pass(&passLock);
    if (removed.load())
        return false;
    SequenceData stored;
    {
        QReadLocker locker(&lock);
        stored = record;
    }
    // Never stored: there is nothing on the server to delete.
    if (DatabaseUtil::isValidId(stored.sequenceID()) && !KelmAPI::deleteSequence(stored)) {
        qWarning() << "Sequence::removeFromDatabase: failed to remove sequence from database";
        return false;
    }
    QWriteLocker locker(&lock);
    removed.store(true);
    return true;
}

namespace {
// \a count frames from \a first, at its rate.
Media::TimecodePeriod framesAt(const Media::Timecode &first, qint64 count)
{
    const Media::FrameRate rate = first.frameRate();
    return Media::TimecodePeriod(first, Media::Timecode::fromFrames(first.frames() + count - 1, rate));
}
} // namespace

void SequenceImpl::setEntryEnd(int key, const Media::Timecode &time, bool setFrame)
{
    setEntryBound(key, time, setFrame, true);
}

void SequenceImpl::setEntryStart(int key, const Media::Timecode &time, bool setFrame)
{
    setEntryBound(key, time, setFrame, false);
}

// Moves one end of a stored entry inside its clip, keeping in before out, and
// announces the frames the timeline gained or lost: at the entry's end for a new
// out time, where the entry starts for a new in time.
void SequenceImpl::setEntryBound(int key, const Media::Timecode &time, bool setFrame, bool isEnd)
{
    const char *const operation = isEnd ? "SequenceImpl::setEntryEnd:" : "SequenceImpl::setEntryStart:";
    SequenceEntry copy;
    Media::TimecodePeriod before;
    Media::TimecodePeriod after;
    {
        QWriteLocker locker(&lock);
        const int i = indexOfKeyLocked(key);
        if (i < 0)
            return;
        SequenceEntry &stored = entries[i];
        const ClipPtr clip = stored.clip();
        const Media::TimecodePeriod clipPeriod = clip ? clip->period() : Media::TimecodePeriod();
        if (!clipPeriod.contains(time)) {
            qWarning() << operation << "timecode is outside bounds of file:" << time;
            return;
        }
        const Media::Timecode other = isEnd ? stored.inTimecode() : stored.outTimecode();
        const bool ordered = isEnd ? clipPeriod.compare(other, time) : clipPeriod.compare(time, other);
        if (other.frameRate().isValid() && !ordered) {
            qWarning() << operation << "timecode is before entry end:" << time;
            return;
        }
        if ((isEnd ? stored.outTimecode() : stored.inTimecode()) == time)
            return;
        before = spanLocked(i);
        if (isEnd)
            stored.setOutTimecode(time, 0);
        else
            stored.setInTimecode(time, 0);
        after = spanLocked(i);
        copy = stored;
    }
    const qint64 delta = before.isValid() && after.isValid() ? after.frameCount() - before.frameCount() : 0;
    if (delta < 0)
        emit owner->timeRemoved(framesAt(isEnd ? after.end() + 1 : before.start(), -delta));
    else if (delta > 0)
        emit owner->timeAdded(framesAt(isEnd ? before.end() + 1 : before.start(), delta));
    emit owner->entryChanged(copy);
    if (isEnd)
        emit owner->entryOutChanged(copy, setFrame);
    else
        emit owner->entryInChanged(copy, setFrame);
}

void SequenceImpl::setEntryThumbnail(int key, const QImage &image)
{
    SequenceEntry copy;
    {
        QWriteLocker locker(&lock);
        const int i = indexOfKeyLocked(key);
        if (i < 0)
            return;
        entries[i].record().setThumbnailImage(image);
        copy = entries.at(i);
    }
    emit owner->entryChanged(copy);
}

bool SequenceImpl::isAuthFailure()
{
    return Util::isRefusalStatus(Util::JSONClient::lastStatusCode());
}

bool SequenceImpl::update()
{
    if (type != Sequence::SEQUENCE_DATABASE)
        return false;
    QMutexLocker pass(&passLock);
    bool reloadDue = false;
    {
        QReadLocker locker(&lock);
        if (removed.load())
            return false;
        reloadDue = syncRequested;
    }
    if (reloadDue) {
        bool nameChanged = false;
        QString newName;
        const Reload outcome = syncSequenceFromDatabase(nameChanged, newName);
        pass.unlock();
        if (outcome != Reload::Done)
            return false;
        if (nameChanged)
            emit owner->nameChanged(newName);
        emit owner->entriesChanged();
        return true;
    }
    const WriteBack outcome = writeBack();
    pass.unlock();
    if (outcome.failed || outcome.stopped)
        return false;
    if (outcome.created)
        emit owner->validChanged(true);
    if (!outcome.changed)
        return outcome.created;
    AssetRegister *reg = AssetRegister::instance();
    if (DatabaseUtil::isValidId(outcome.sequenceId) && reg)
        reg->notifySequenceChanged(outcome.sequenceId);
    return true;
}

// Each part goes out as in the sending of any live record: copied and unmarked
// under the lock, sent without it, and on failure its values are marked again
// wherever they were not edited meanwhile. An edit made while a call travels is
// thus sent by the next pass, never lost nor overwritten by the reply.
SequenceImpl::WriteBack SequenceImpl::writeBack()
{
    WriteBack outcome;
    createOnServer(outcome);
    if (outcome.stopped)
        return outcome;
    QList<int> keys;
    QString name;
    {
        QReadLocker locker(&lock);
        outcome.sequenceId = record.sequenceID();
        name = record.name();
        // Nothing is written while another user holds the sequence: the changes stay marked.
        if (lockState == Sequence::LockedByOther)
            return outcome;
        for (const SequenceEntry &entry : qAsConst(entries))
            keys.append(entry.key());
    }
    sendRecord(outcome);
    for (int i = 0; i < keys.size() && !outcome.failed; ++i) {
        if (!sendEntry(keys.at(i), outcome))
            break;
    }
    if (outcome.failed) {
        qWarning() << "Sequence update failed - going for resync. id:" << outcome.sequenceId << "Name:" << name;
        QWriteLocker locker(&lock);
        syncRequested = true;
    }
    return outcome;
}

void SequenceImpl::createOnServer(WriteBack &outcome)
{
    SequenceData sent;
    {
        QWriteLocker locker(&lock);
        if (record.sequenceID() != -1)
            return;
        sent = record;
        record.clearModified();
    }
    SequenceData stored = sent;
    const bool ok = KelmAPI::createSequence(stored, -1);
    QWriteLocker locker(&lock);
    if (!ok) {
        AssetWriteBack::takeOlder(sent, record);
        outcome.stopped = true;
        return;
    }
    SequenceData meanwhile = record;
    meanwhile.setSequenceID(stored.sequenceID());
    meanwhile.asset().setAssetID(stored.asset().assetID());
    record = stored;
    AssetWriteBack::takeOlder(meanwhile, record);
    owner->noteId(record.sequenceID());
    outcome.created = true;
}

void SequenceImpl::sendRecord(WriteBack &outcome)
{
    SequenceData sent;
    {
        QWriteLocker locker(&lock);
        if (!record.isModified() && !record.asset().isModified())
            return;
        sent = record;
        record.clearModified();
    }
    SequenceData reply = sent;
    const bool ok = KelmAPI::client()->updateSequence(reply);
    const bool refused = !ok && isAuthFailure();
    if (refused)
        Util::UserNotices::reportRefusal(tr("The change of the sequence \"%1\"").arg(sent.name()),
                                    Util::lastRefusalReason());
    QWriteLocker locker(&lock);
    if (!ok) {
        // A refused change is final: the sequence is read back as the server keeps it.
        if (!refused)
            AssetWriteBack::takeOlder(sent, record);
        outcome.failed = refused;
        return;
    }
    outcome.changed = true;
    AssetData &header = record.asset();
    // An uploaded picture has a name on the server now, unless it was changed again meanwhile.
    if (sent.asset().isFieldModified(AssetData::ThumbnailField) && !header.isFieldModified(AssetData::ThumbnailField)) {
        header.setThumbnail(reply.asset().thumbnail());
        header.unmarkModified(AssetData::ThumbnailField);
    }
    // What the call left marked (a picture it could not upload) goes with the next pass.
    AssetWriteBack::takeOlder(reply, record);
}

bool SequenceImpl::sendEntry(int key, WriteBack &outcome)
{
    SequenceEntry sent;
    bool create = false;
    {
        QWriteLocker locker(&lock);
        const int i = indexOfKeyLocked(key);
        if (i < 0)
            return true;
        SequenceEntryData &data = entries[i].record();
        if (data.sequenceIndex() != i)
            qDebug() << "changing index from" << data.sequenceIndex() << i;
        data.setSequence(outcome.sequenceId, i);
        create = data.sequenceEntryID() == -1;
        if (!create && !data.isModified())
            return true;
        sent = entries.at(i);
        data.clearModified();
    }
    SequenceEntry reply = sent;
    const bool ok = create ? KelmAPI::createSequenceEntry(reply.record()) : reply.update();
    const bool refused = !ok && isAuthFailure();
    if (refused)
        Util::UserNotices::reportRefusal(create ? tr("A new entry of the sequence") : tr("The change of a sequence entry"),
                                    Util::lastRefusalReason());
    QWriteLocker locker(&lock);
    const int i = indexOfKeyLocked(key);
    if (!ok) {
        if (i >= 0 && !refused)
            AssetWriteBack::takeOlder(sent.record(), entries[i].record());
        outcome.failed = refused;
        // An entry not created is tried again by the next pass; a refusal reloads first.
        return !create;
    }
    outcome.changed = true;
    if (i < 0) {
        if (!create)
            return true;
        // Removed here while the server made it: it goes there too.
        const SequenceEntryData orphan = reply.record();
        locker.unlock();
        if (!KelmAPI::deleteSequenceEntry(orphan)) {
            qWarning() << "SequenceImpl::update: entry" << orphan.sequenceEntryID()
                       << "was removed while it was being stored, and the server kept it";
            return true;
        }
        locker.relock();
        deletedEntryIds.insert(orphan.sequenceEntryID());
        return true;
    }
    SequenceEntryData &live = entries[i].record();
    if (create) {
        SequenceEntryData meanwhile = live;
        meanwhile.setSequenceEntryID(reply.record().sequenceEntryID());
        live = reply.record();
        AssetWriteBack::takeOlder(meanwhile, live);
        return true;
    }
    if (sent.record().isFieldModified(SequenceEntryData::ThumbnailField)
        && !live.isFieldModified(SequenceEntryData::ThumbnailField)) {
        live.setThumbnail(reply.record().thumbnail());
        live.unmarkModified(SequenceEntryData::ThumbnailField);
    }
    AssetWriteBack::takeOlder(reply.record(), live);
    return true;
}

// The server is asked without the lock; what it gave is applied under it, onto
// the state as it is then: edits made while the calls travelled are carried like
// any unsent edit, and entries deleted meanwhile stay deleted.
SequenceImpl::Reload SequenceImpl::syncSequenceFromDatabase(bool &nameChanged, QString &name)
{
    nameChanged = false;
    int sequenceId = -1;
    {
        QWriteLocker locker(&lock);
        sequenceId = record.sequenceID();
        if (!DatabaseUtil::isValidId(sequenceId)) {
            // Nothing stored to reload: the next pass creates the sequence.
            syncRequested = false;
            return Reload::NotDue;
        }
    }
    SequenceData fetched = KelmAPI::getSequence(sequenceId);
    if (Util::JSONClient::hasError() || fetched.sequenceID() != sequenceId) {
        qWarning() << "SequenceImpl::syncSequenceFromDatabase - could not load sequence" << sequenceId
                   << "; keeping it as it is until the next pass";
        return Reload::Failed;
    }
    const QString ownerName = KelmAPI::getSequenceOwner(sequenceId).ownerName();

    QWriteLocker locker(&lock);
    const QString nameBefore = record.name();
    const QList<SequenceEntryData> records = fetched.entries();
    fetched.setEntries({});
    // Edits the server has not taken yet survive the reload and go out next pass.
    AssetWriteBack::carryUnsent(record, fetched);
    AssetWriteBack::carryUnsent(record.asset(), fetched.asset());
    record = fetched;
    owner->noteId(record.sequenceID());

    const QList<SequenceEntry> before = entries;
    clearEntries();
    for (const SequenceEntryData &data : records) {
        if (deletedEntryIds.contains(data.sequenceEntryID()))
            continue;
        SequenceEntry entry(data);
        entry.setKey(SequenceEntry::nextKey());
        qDebug() << "syncSequenceFromDatabase entry:" << entry.name() << data.sequenceIndex();
        entries.append(entry);
    }
    carryUnsentEntries(before);
    for (const SequenceEntry &entry : qAsConst(entries))
        follow(entry.clip());

    lockOwner = ownerName;
    readOnly = true;
    lockState = Sequence::Unlocked;
    if (!lockOwner.isEmpty()) {
        if (lockOwner != UserData::current().username()) {
            lockState = Sequence::LockedByOther;
        } else {
            readOnly = false;
            lockState = Sequence::LockedByMe;
        }
    }
    syncRequested = false;
    name = record.name();
    nameChanged = name != nameBefore;
    return Reload::Done;
}

void SequenceImpl::carryUnsentEntries(const QList<SequenceEntry> &before)
{
    for (int i = 0; i < before.size(); ++i) {
        const SequenceEntry &old = before.at(i);
        const int oldId = old.record().sequenceEntryID();
        if (oldId == -1) {
            // Never reached the server: kept where it stood.
            SequenceEntry kept = old;
            kept.setKey(SequenceEntry::nextKey());
            entries.insert(qMin(i, entries.size()), kept);
            continue;
        }
        if (!old.isModified())
            continue;
        for (SequenceEntry &loaded : entries) {
            if (loaded.record().sequenceEntryID() == oldId) {
                AssetWriteBack::carryUnsent(old.record(), loaded.record());
                break;
            }
        }
    }
}

void SequenceImpl::onMetaDataChanged(Field f)
{
    Clip *clip = qobject_cast<Clip *>(sender());
    switch (f) {
    case EndTimecodeField: {
        if (!clip || (type != Sequence::SEQUENCE_CAPTURE_CHAIN && type != Sequence::SEQUENCE_DATABASE))
            return;
        const Media::Timecode end = clip->endTimecode();
        // Out times change: the write lock, not the read lock.
        QWriteLocker locker(&lock);
        for (SequenceEntry &entry : entries) {
            if (entry.clip().data() != clip)
                continue;
            if (type == Sequence::SEQUENCE_DATABASE && entry.outTimecode().frames() != 0)
                continue;
            entry.setOutTimecode(end, 0);
        }
        return;
    }
    case ValidityField:
        emit owner->validChanged(owner->isValid());
        return;
    case StatusFlagsField: {
        qDebug() << "SequenceImpl: status changed:";
        QList<int> keys;
        {
            QReadLocker locker(&lock);
            for (const SequenceEntry &entry : qAsConst(entries)) {
                if (clip && entry.clip().data() == clip)
                    keys.append(entry.key());
            }
        }
        for (int key : qAsConst(keys)) {
            qDebug() << "entry changed:" << key;
            emit owner->entryChanged(SequenceEntry(key));
        }
        return;
    }
    default:
        return;
    }
}

} // namespace Kelm
