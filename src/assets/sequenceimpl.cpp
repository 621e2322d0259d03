#include "assets/sequenceimpl.h"

#include "assets/assetregister.h"
#include "assets/assetwriteback.h"
#include "assets/sequence.h"
#include "clients/json/kelmapi.h"
#include "data/userdata.h"
#include "database/databaseutil.h"
#include "util/jsonclient.h"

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

bool SequenceImpl::removeEntry(int key)
{
    SequenceEntry stored;
    {
        QReadLocker locker(&lock);
        const int index = indexOfKeyLocked(key);
        if (index < 0)
            return false;
        stored = entries.at(index);
    }
    // The server first: an entry it still holds would come back with the next reload.
    if (DatabaseUtil::isValidId(stored.record().sequenceEntryID()) && !KelmAPI::deleteSequenceEntry(stored.record())) {
        qWarning() << "SequenceImpl::removeEntry: the server kept entry" << stored.record().sequenceEntryID();
        return false;
    }
    Media::TimecodePeriod span;
    int position = -1;
    {
        QWriteLocker locker(&lock);
        position = indexOfKeyLocked(key);
        if (position < 0)
            return false;
        span = spanLocked(position);
        entries.removeAt(position);
    }
    emit owner->timeRemoved(span);
    emit owner->entryRemoved(stored, position);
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
    const int status = Util::JSONClient::lastStatusCode();
    return status == 401 || status == 403;
}

bool SequenceImpl::update()
{
    if (type != Sequence::SEQUENCE_DATABASE)
        return false;
    bool created = false;
    bool changed = false;
    bool failed = false;
    int sequenceId = -1;
    QString name;
    {
        QWriteLocker locker(&lock);
        if (removed.load())
            return false;
        if (syncRequested) {
            bool nameChanged = false;
            const Reload outcome = syncSequenceFromDatabase(nameChanged);
            const QString newName = record.name();
            locker.unlock();
            if (outcome != Reload::Done)
                return false;
            if (nameChanged)
                emit owner->nameChanged(newName);
            emit owner->entriesChanged();
            return true;
        }
        if (record.sequenceID() == -1) {
            if (!KelmAPI::createSequence(record, -1))
                return false;
            owner->noteId(record.sequenceID());
            created = true;
        }
        sequenceId = record.sequenceID();
        name = record.name();
        if (lockState != Sequence::LockedByOther) {
            if (record.isModified() || record.asset().isModified()) {
                if (KelmAPI::client()->updateSequence(record))
                    changed = true;
                else if (isAuthFailure())
                    failed = true;
            }
            for (int i = 0; i < entries.size() && !failed; ++i) {
                SequenceEntry &entry = entries[i];
                SequenceEntryData &data = entry.record();
                if (data.sequenceIndex() != i)
                    qDebug() << "changing index from" << data.sequenceIndex() << i;
                data.setSequence(sequenceId, i);
                bool justCreated = false;
                if (data.sequenceEntryID() == -1) {
                    if (!KelmAPI::createSequenceEntry(data)) {
                        // Tried again by the next pass; a refusal reloads first.
                        failed = isAuthFailure();
                        break;
                    }
                    justCreated = true;
                }
                if (entry.isModified()) {
                    if (entry.update())
                        changed = true;
                    else if (isAuthFailure())
                        failed = true;
                } else if (justCreated) {
                    changed = true;
                }
            }
        }
        if (failed) {
            qWarning() << "Sequence update failed - going for resync. id:" << sequenceId << "Name:" << name;
            syncRequested = true;
        }
    }
    if (failed)
        return false;
    if (created)
        emit owner->validChanged(true);
    if (!changed)
        return created;
    AssetRegister *reg = AssetRegister::instance();
    if (DatabaseUtil::isValidId(sequenceId) && reg)
        reg->notifySequenceChanged(sequenceId);
    return true;
}

SequenceImpl::Reload SequenceImpl::syncSequenceFromDatabase(bool &nameChanged)
{
    nameChanged = false;
    const int sequenceId = record.sequenceID();
    if (!DatabaseUtil::isValidId(sequenceId)) {
        // Nothing stored to reload: the next pass creates the sequence.
        syncRequested = false;
        return Reload::NotDue;
    }
    SequenceData fetched = KelmAPI::getSequence(sequenceId);
    if (Util::JSONClient::hasError() || fetched.sequenceID() != sequenceId) {
        qWarning() << "SequenceImpl::syncSequenceFromDatabase - could not load sequence" << sequenceId
                   << "; keeping it as it is until the next pass";
        return Reload::Failed;
    }
    const QString nameBefore = record.name();
    const QList<SequenceEntryData> records = fetched.entries();
    fetched.setEntries({});
    // Edits the server has not taken yet survive the reload and go out next pass.
    if (record.isFieldModified(SequenceData::NameField))
        fetched.setName(record.name());
    AssetWriteBack::carryUnsent(record.asset(), fetched.asset());
    record = fetched;
    owner->noteId(record.sequenceID());

    const QList<SequenceEntry> before = entries;
    clearEntries();
    for (const SequenceEntryData &data : records) {
        SequenceEntry entry(data);
        entry.setKey(SequenceEntry::nextKey());
        qDebug() << "syncSequenceFromDatabase entry:" << entry.name() << data.sequenceIndex();
        entries.append(entry);
    }
    carryUnsentEntries(before);
    for (const SequenceEntry &entry : qAsConst(entries))
        follow(entry.clip());

    lockOwner = KelmAPI::getSequenceOwner(sequenceId).ownerName();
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
    nameChanged = record.name() != nameBefore;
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
