/*
 * Presents an ordered list of clip entries as one asset, with its data in a SequenceImpl behind a
 * read-write lock. Stored sequences, logs and capture chains share the class; the type decides
 * which id counts, when the sequence is valid and how it is reloaded. Getters test isValid() or
 * alive() first and then copy under the read lock, while changes of entries are passed on to the
 * implementation. Deletions and thumbnail fetches started on the GUI thread run off it, with a
 * reference held until the answer arrives. Signals are emitted after the lock has been released.
 */
#include "assets/sequence.h"

#include "assets/assetregister.h"
#include "assets/sequenceimpl.h"
#include "clients/json/kelmapi.h"
#include "data/assetdata.h"
#include "data/mediaspacedata.h"
#include "data/userdata.h"
#include "database/databaseutil.h"
#include "database/sqlcapture.h"
#include "database/sqlmediaspace.h"
#include "util/jsonclient.h"
#include "util/offguithread.h"

#include <QCoreApplication>
#include <QDebug>
#include <QHash>
#include <QReadLocker>
#include <QRegularExpression>
#include <QWriteLocker>

namespace Kelm {

namespace {
// The value is of no use; its initializer registers the types once at program start, so that they
// can travel in queued signals.
const int metaTypes = [] {
    qRegisterMetaType<SequencePtr>("Kelm::SequencePtr");
    qRegisterMetaType<SequenceEntry>("Kelm::SequenceEntry");
    qRegisterMetaType<Media::TimecodePeriod>("Media::TimecodePeriod");
    return 0;
}();

bool isMxf(const Util::FileType &type)
{
    return type == Util::FileType::mxf() || type == Util::FileType::mxfOp1a() || type == Util::FileType::mxfOpAtom();
}

bool isQuickTime(const Util::FileType &type)
{
    return type == Util::FileType::mov();
}

Media::FrameRate videoRateOf(const ClipPtr &clip)
{
    return clip ? clip->videoEssenceData().frameRate() : Media::FrameRate();
}
} // namespace

Sequence::Sequence(const QList<int> &ids, Type type) : d(new SequenceImpl(this, type))
{
    Q_UNUSED(metaTypes);
    // The list {5} becomes the plain id 5, while {5, 6} becomes a ganged list. logID() answers
    // from the first form and logIDs() from the second.
    if (ids.size() == 1)
        d->id = ids.first();
    else
        d->gangedIds = ids;
    init();
}

Sequence::Sequence(const ClipPtrList &clips, Type type) : d(new SequenceImpl(this, type))
{
    // A chain made from clips has no id of its own to start with, so it takes the capture id of
    // its first clip.
    if (type == SEQUENCE_CAPTURE_CHAIN && !clips.isEmpty() && clips.first())
        d->id = clips.first()->captureData().captureID();
    for (const ClipPtr &clip : clips) {
        if (clip)
            addEntry(clip, clip->startTimecode(), clip->endTimecode(), -1);
    }
    // Registered after the entries are in, so the register never receives a half-filled sequence
    // from here.
    init();
}

Sequence::Sequence(Type type, int id) : d(new SequenceImpl(this, type))
{
    switch (type) {
    case SEQUENCE_DATABASE:
        d->record.setSequenceID(id);
        noteId(id);
        // A stored sequence is reloaded first; a new one (no id) is created.
        d->syncRequested = DatabaseUtil::isValidId(id);
        break;
    case SEQUENCE_LOGGING:
        d->id = id;
        break;
    case SEQUENCE_CAPTURE_CHAIN:
        d->id = id;
        reloadChain();
        break;
    default:
        qWarning() << "Unsupported sequence type";
        break;
    }
    init();
}

// The same set-up as for a stored sequence, but without init(): this constructor does not add the
// object to the register.
Sequence::Sequence(Unregistered, int id) : d(new SequenceImpl(this, SEQUENCE_DATABASE))
{
    d->record.setSequenceID(id);
    noteId(id);
    d->syncRequested = DatabaseUtil::isValidId(id);
}

void Sequence::init()
{
    if (AssetRegister *reg = AssetRegister::instance())
        reg->addSequence(this);
}

Sequence::~Sequence()
{
    disconnect();
    d->disconnect();
    // From the register that holds it, which need not be the current one.
    if (AssetRegister *reg = heldBy())
        reg->removeSequence(this);
    delete d;
    // alive() tests this pointer.
    d = nullptr;
}

// Only the call that created the object loads it before returning, and only in mode 1. A sequence
// already held is returned as it stands.
SequencePtr Sequence::get(int id, int mode)
{
    AssetRegister *reg = AssetRegister::instance();
    if (!reg)
        return {};
    bool created = false;
    SequencePtr sequence = reg->findOrCreateSequence(id, created);
    if (sequence && created && mode == 1)
        sequence->updateNow();
    return sequence;
}

bool Sequence::alive() const
{
    return d && !d->removed.load();
}

int Sequence::type() const
{
    return alive() ? d->type : 0;
}

int Sequence::id() const
{
    if (!isValid())
        return -1;
    QReadLocker locker(&d->lock);
    return d->record.sequenceID();
}

// A log answers with its own id. For the other types a valid id set at creation comes first, then
// the capture id of the first clip, though not for a stored sequence. The result is -1 if none of
// these applies.
int Sequence::logID() const
{
    if (!isValid())
        return -1;
    QReadLocker locker(&d->lock);
    if (d->type == SEQUENCE_LOGGING) {
        if (!d->gangedIds.isEmpty())
            qWarning() << "Sequence::logID - called on ganged log sequence";
        return d->id;
    }
    if (DatabaseUtil::isValidId(d->id))
        return d->id;
    if (d->type != SEQUENCE_DATABASE && !d->entries.isEmpty()) {
        const ClipPtr clip = d->entries.first().clip();
        return clip ? clip->captureData().captureID() : -1;
    }
    return -1;
}

QList<int> Sequence::logIDs() const
{
    if (!isValid())
        return {};
    QReadLocker locker(&d->lock);
    return d->gangedIds;
}

int Sequence::projectID() const
{
    if (!isValid())
        return -1;
    QReadLocker locker(&d->lock);
    return d->record.projectID();
}

QString Sequence::projectName() const
{
    if (!isValid())
        return {};
    QReadLocker locker(&d->lock);
    return d->projectName;
}

QString Sequence::sequenceName() const
{
    if (!isValid())
        return {};
    // Taken out under the lock and asked for its name afterwards, so that the sequence is not
    // locked during a call into the clip.
    ClipPtr firstClip;
    {
        QReadLocker locker(&d->lock);
        if (!d->record.name().isEmpty())
            return d->record.name();
        if (d->entries.isEmpty())
            return {};
        firstClip = d->entries.first().clip();
    }
    const QString clipName = firstClip ? firstClip->displayName(0) : QString();
    // The greedy first group reaches to the last hyphen, and the rest is cut off: News-Day-003.mxf
    // becomes News-Day. The digits are optional, so Day-night becomes Day. A name without a hyphen
    // is kept whole.
    static const QRegularExpression pattern(QStringLiteral("^(.*)-[0-9]*\\.?.*$"));
    const QRegularExpressionMatch match = pattern.match(clipName);
    return match.hasMatch() ? match.captured(1) : clipName;
}

bool Sequence::isReadOnly() const
{
    if (!isValid())
        return false;
    QReadLocker locker(&d->lock);
    return d->readOnly;
}

int Sequence::lockState() const
{
    if (!isValid())
        return Unlocked;
    QReadLocker locker(&d->lock);
    return d->lockState;
}

bool Sequence::hasAAF() const
{
    if (!isValid())
        return false;
    QReadLocker locker(&d->lock);
    return !d->record.aaf().isEmpty();
}

QList<SequenceEntry> Sequence::entries() const
{
    if (!isValid())
        return {};
    QReadLocker locker(&d->lock);
    return d->entries;
}

int Sequence::entryCount() const
{
    if (!isValid())
        return 0;
    QReadLocker locker(&d->lock);
    return d->entries.size();
}

SequenceEntry Sequence::entry(int index) const
{
    if (!isValid())
        return {};
    QReadLocker locker(&d->lock);
    return index >= 0 && index < d->entries.size() ? d->entries.at(index) : SequenceEntry();
}

SequenceEntry Sequence::entryById(int sequenceEntryId) const
{
    if (!isValid())
        return {};
    QReadLocker locker(&d->lock);
    for (const SequenceEntry &e : qAsConst(d->entries)) {
        if (e.record().sequenceEntryID() == sequenceEntryId)
            return e;
    }
    return {};
}

SequenceEntry Sequence::entryByKey(int key) const
{
    if (!isValid())
        return {};
    QReadLocker locker(&d->lock);
    const int i = d->indexOfKeyLocked(key);
    return i < 0 ? SequenceEntry() : d->entries.at(i);
}

int Sequence::indexOf(const SequenceEntry &entry) const
{
    return isValid() ? d->indexOfKey(entry.key()) : -1;
}

Media::FrameRate Sequence::frameRate() const
{
    if (!isValid())
        return {};
    QReadLocker locker(&d->lock);
    // A log has its rate from the start that setTimecodeStart() stored, not from entries.
    if (d->type == SEQUENCE_LOGGING)
        return d->storedStart.frameRate();
    return d->entries.isEmpty() ? Media::FrameRate() : d->entries.first().inTimecode().frameRate();
}

Media::Timecode Sequence::startTimecode() const
{
    if (!isValid())
        return {};
    QReadLocker locker(&d->lock);
    return d->startLocked();
}

Media::Timecode Sequence::endTimecode() const
{
    if (!isValid())
        return {};
    QReadLocker locker(&d->lock);
    return d->endLocked();
}

Media::Timecode Sequence::markIn() const
{
    if (!alive())
        return {};
    QReadLocker locker(&d->lock);
    return d->markIn;
}

Media::Timecode Sequence::markOut() const
{
    if (!alive())
        return {};
    QReadLocker locker(&d->lock);
    return d->markOut;
}

SequenceEntry Sequence::findTimeInSequence(const Media::Timecode &time, Media::Timecode *inEntry) const
{
    qDebug() << "findTimeInSequence:" << time.toString();
    if (!isValid())
        return {};
    QReadLocker locker(&d->lock);
    if (d->entries.isEmpty())
        return {};
    const Media::Timecode start = d->startLocked();
    // Without a valid end the span is open, and only a time before the start is refused here. A
    // time behind the last entry then runs through the loop without a match.
    const Media::Timecode end = d->endLocked();
    // Inside the sequence's own span rather than the shorter way round
    // midnight from its ends: the log of a day-long capture runs past half a
    // day.
    if (end.isValid() ? !Media::TimecodePeriod(start, end).contains(time) : time < start)
        return {};
    // Counted from the start, so that a sequence over midnight finds the
    // labels after it.
    const qint64 at = Media::TimecodePeriod::framesBetween(start, time);
    // The first frame of the current entry, counted from the start of the sequence. With entries
    // of 100 and 50 frames, a time 120 frames in misses the first, which covers 0 to 99, and
    // matches the second, which covers 100 to 149. The time inside that entry is its in point plus
    // 20 frames.
    qint64 position = 0;
    for (int i = 0; i < d->entries.size(); ++i) {
        const SequenceEntry &e = d->entries.at(i);
        const qint64 length = SequenceImpl::lengthOf(e);
        if (position <= at && at < position + length) {
            qDebug() << "matched in " << i;
            const Media::Timecode in = e.inTimecode();
            if (inEntry)
                *inEntry = Media::Timecode::fromFrames(at - position + in.frames(), in.frameRate());
            return e;
        }
        position += length;
    }
    // No entry matched; *inEntry keeps the value the caller gave it.
    return {};
}

Media::Timecode Sequence::toSequenceTime(const SequenceEntry &entry, const Media::Timecode &time) const
{
    if (!isValid())
        return {};
    QReadLocker locker(&d->lock);
    return d->sequenceTimeLocked(entry.key(), time);
}

Media::Timecode Sequence::toSequenceTime(int sequenceEntryId, const Media::Timecode &timeInEntry, int *key) const
{
    if (key)
        *key = 0;
    // Ids below 1 are refused before the search, so they cannot match an entry that carries such
    // an id. By then *key is already 0, which tells the caller that nothing was found.
    if (!isValid() || sequenceEntryId < 1)
        return {};
    // One lock for the look-up and the placing: an entry removed in between
    // would otherwise place the point by a stale key.
    QReadLocker locker(&d->lock);
    for (const SequenceEntry &e : qAsConst(d->entries)) {
        if (e.record().sequenceEntryID() != sequenceEntryId)
            continue;
        if (key)
            *key = e.key();
        return d->sequenceTimeLocked(e.key(), timeInEntry);
    }
    return {};
}

QList<SequenceEntry> Sequence::checkedEntries() const
{
    // The checks run at every repaint of a sequence's row: each stored entry is
    // asked of the database once, and its stored copy answers from then on.
    QList<SequenceEntry> list = entries();
    // Answers are gathered on the copies with no lock held, because isExtended() may have to ask
    // the database. They are then written back by key, since entries may have been moved or
    // removed in the meantime.
    QHash<int, bool> read;
    for (SequenceEntry &e : list) {
        if (!e.isExtendedKnown()) {
            const bool extended = e.isExtended();
            // A key of -1 identifies no stored entry, so that answer stays in the returned copy.
            if (e.key() != -1)
                read.insert(e.key(), extended);
        }
    }
    if (read.isEmpty() || !alive())
        return list;
    QWriteLocker locker(&d->lock);
    for (SequenceEntry &stored : d->entries) {
        const auto answer = read.constFind(stored.key());
        if (answer != read.constEnd() && !stored.isExtendedKnown())
            stored.rememberExtended(*answer);
    }
    return list;
}

bool Sequence::allFilesOnline(QStringList *offline) const
{
    QStringList names;
    for (SequenceEntry e : checkedEntries()) {
        if (!e.isValid()) {
            // An entry that is neither valid nor extended settles the matter at once, and *offline
            // is not written in that case. An extended one is passed over.
            if (!e.isExtended())
                return false;
            continue;
        }
        // Only the period the entry uses has to be online, not the whole clip.
        if (!e.clip()->isOnlineFor(e.period()) && !e.isExtended())
            names.append(e.clip()->displayName(Clip::FallBackToFileName));
    }
    if (offline)
        *offline = names;
    return names.isEmpty();
}

void Sequence::addEntry(const ClipPtr &clip, const Media::Timecode &in, const Media::Timecode &out, int position)
{
    qDebug() << "Sequence::addEntry:" << (clip ? clip->displayName(0) : QString()) << in << out << position;
    if (!alive())
        return;
    d->insertEntry(SequenceEntry(clip, in, out), position);
}

void Sequence::insertEntry(const SequenceEntry &entry, int position)
{
    if (alive())
        d->insertEntry(entry, position);
}

// Fails on a dead or read-only sequence. The entry is found by its key, so an older copy of it
// still names the right one.
bool Sequence::removeEntry(const SequenceEntry &entry)
{
    return alive() && !isReadOnly() && d->removeEntry(entry.key());
}

bool Sequence::moveEntry(const SequenceEntry &entry, int position)
{
    return alive() && !isReadOnly() && d->moveEntry(entry.key(), position);
}

void Sequence::setEntryStart(const SequenceEntry &entry, const Media::Timecode &time, bool setFrame)
{
    if (alive())
        d->setEntryStart(entry.key(), time, setFrame);
}

void Sequence::setEntryEnd(const SequenceEntry &entry, const Media::Timecode &time, bool setFrame)
{
    if (alive())
        d->setEntryEnd(entry.key(), time, setFrame);
}

void Sequence::setEntryThumbnail(const SequenceEntry &entry, const QImage &image)
{
    if (alive())
        d->setEntryThumbnail(entry.key(), image);
}

void Sequence::setName(const QString &name, bool keepMark)
{
    if (!isValid())
        return;
    {
        QWriteLocker locker(&d->lock);
        if (d->record.name() != name) {
            d->record.setName(name);
            // Unless keepMark is set, the new name is not to count as an edit of the record.
            if (!keepMark)
                d->record.unmarkModified(SequenceData::NameField);
        }
    }
    // Emitted even if the name was already the same.
    emit nameChanged(name);
}

void Sequence::setLockedBy(const QString &userName)
{
    if (!isValid())
        return;
    bool readOnly = false;
    {
        QWriteLocker locker(&d->lock);
        // The same owner again changes nothing and sends no signal.
        if (d->lockOwner == userName)
            return;
        d->lockOwner = userName;
        // Editing needs the lock to be one's own: with no owner the sequence is read-only, just as
        // it is under another user's lock. Only the current user's name makes it writable.
        if (userName.isEmpty()) {
            d->lockState = Unlocked;
            d->readOnly = true;
        } else if (userName == UserData::current().username()) {
            d->lockState = LockedByMe;
            d->readOnly = false;
        } else {
            d->lockState = LockedByOther;
            d->readOnly = true;
        }
        // Copied under the lock, so that the signal carries the state this call has set even if
        // another call follows at once.
        readOnly = d->readOnly;
    }
    emit readOnlyChanged(readOnly);
}

void Sequence::setProjectName(const QString &name)
{
    if (!isValid())
        return;
    QWriteLocker locker(&d->lock);
    d->projectName = name;
}

void Sequence::setTimecodeStart(const Media::Timecode &start)
{
    if (!alive())
        return;
    if (d->type != SEQUENCE_LOGGING) {
        qWarning() << "Sequence::setTimecodeStart is only allowed for sequences of type SEQUENCE_LOGGING";
        return;
    }
    QWriteLocker locker(&d->lock);
    // This also sets the frame rate of a log, which frameRate() reads from here.
    d->storedStart = start;
}

void Sequence::setTimecodeEnd(const Media::Timecode &end)
{
    if (!alive())
        return;
    if (d->type != SEQUENCE_LOGGING) {
        qWarning() << "Sequence::setTimecodeEnd is only allowed for sequences of type SEQUENCE_LOGGING";
        return;
    }
    QWriteLocker locker(&d->lock);
    d->storedEnd = end;
}

void Sequence::setMarkIn(const Media::Timecode &time)
{
    if (!alive())
        return;
    QWriteLocker locker(&d->lock);
    d->markIn = time;
}

void Sequence::setMarkOut(const Media::Timecode &time)
{
    if (!alive())
        return;
    QWriteLocker locker(&d->lock);
    d->markOut = time;
}

// On the GUI thread true only means that the deletion has started; its outcome arrives as
// validChanged(false) or removalFailed(). On another thread, or without a reference to hold, the
// call waits and returns the outcome itself, with the same signals.
bool Sequence::removeFromDatabase()
{
    if (!alive() || d->type != SEQUENCE_DATABASE)
        return false;
    // Lets one deletion run at a time: a second call gets false until finish() clears the flag.
    if (d->removing.exchange(true))
        return false;
    const SequencePtr self = tryRef(this);
    auto finish = [this](bool deleted) {
        d->removing.store(false);
        if (deleted)
            emit validChanged(false);
        else
            emit removalFailed();
    };
    // An object no reference holds could go while the deletion travels.
    if (!self || !Util::onGuiThread()) {
        const bool deleted = d->deleteOnServer();
        finish(deleted);
        return deleted;
    }
    // The worker uses the bare pointer. The reference captured by the answer handler keeps the
    // sequence, and with it this object, alive until the answer is in.
    SequenceImpl *impl = d;
    Util::offGuiThread<bool>([impl] { return impl->deleteOnServer(); },
                             [self, finish](const bool &deleted) { finish(deleted); });
    return true;
}

// Checks apply to stored sequences only; other types take any clip that is not null. The first
// entry sets the frame rate, then the container is compared with those of the entries. A refusal
// fills *error if the caller passed one, but a null clip is refused without a text.
bool Sequence::canAddClip(const ClipPtr &clip, bool mixedContainers, QString *error) const
{
    auto refuse = [error](const char *text) {
        if (error)
            *error = QCoreApplication::translate("Kelm::Sequence", text);
        return false;
    };
    if (!clip)
        return false;
    if (type() != SEQUENCE_DATABASE)
        return true;
    if (isValid() && isReadOnly())
        return refuse("Sequence is Read Only");
    QList<SequenceEntry> list = checkedEntries();
    if (!isValid() || list.isEmpty())
        return true;
    SequenceEntry &first = list.first();
    if (videoRateOf(clip) != videoRateOf(first.clip()) && !first.isExtended())
        return refuse("Clip framerate does not match rest of sequence");
    const Util::FileType type = clip->fileType();
    if (first.clip() && type == first.clip()->fileType())
        return true;
    const bool mxf = isMxf(type);
    const bool quickTime = isQuickTime(type);
    // Containers matter only between MXF and QuickTime. Other types pass, as does any type when
    // the caller allows mixing.
    if ((!mxf && !quickTime) || mixedContainers)
        return true;
    const bool universal = clipLiesOnUniversalSpace(clip);
    // Both flags narrow entry by entry to the containers that still suit all clips. A new MXF clip
    // on a universal space starts with both open; a QuickTime clip elsewhere leaves only canMov,
    // and an MXF clip elsewhere after it then causes the refusal.
    bool canMov = quickTime || universal;
    bool canMxf = mxf || universal;
    for (SequenceEntry &e : list) {
        const ClipPtr other = e.clip();
        const Util::FileType otherType = other ? other->fileType() : Util::FileType();
        const bool otherUniversal = other && clipLiesOnUniversalSpace(other);
        const bool movOK = canMov && (isQuickTime(otherType) || otherUniversal);
        const bool mxfOK = canMxf && (isMxf(otherType) || otherUniversal);
        if (!movOK && !mxfOK) {
            // An extended entry that fits neither container is passed over and leaves both flags
            // as they were.
            if (!e.isExtended())
                return refuse("Clip container is not compatible with other clips in the sequence.");
            continue;
        }
        canMov = movOK;
        canMxf = mxfOK;
    }
    return true;
}

bool Sequence::clipLiesOnUniversalSpace(const ClipPtr &clip) const
{
    // Only the first location of the main file decides, and a clip without locations does not
    // count as universal.
    const QList<LocationData> locations = clip->mainFileLocation().locations();
    if (locations.isEmpty())
        return false;
    const QString key = SQL::MediaSpace::contentTypeForUuid(locations.first().mediaSpaceUuid());
    return MediaSpaceData::typeFromName(key) == 4;
}

// Extended entries and entries without a clip are left out. An empty sequence gives false, because
// zero kinds are not one.
bool Sequence::hasSingleWrapper(QSet<int> *wrappers) const
{
    QSet<int> kinds;
    for (SequenceEntry e : checkedEntries()) {
        if (e.clip() && !e.isExtended())
            kinds.insert(e.clip()->wrapperType());
    }
    if (wrappers)
        *wrappers = kinds;
    return kinds.size() == 1;
}

// Rates are told apart by their rational text and listed in the order of the entries. Extended
// entries are left out, but other entries without a clip count with the default rate.
bool Sequence::hasSingleFrameRate(QList<Media::FrameRate> *rates) const
{
    QList<Media::FrameRate> found;
    QStringList seen;
    for (SequenceEntry e : checkedEntries()) {
        const Media::FrameRate rate = videoRateOf(e.clip());
        const QString text = rate.toRationalString();
        if (!e.isExtended() && !seen.contains(text)) {
            seen.append(text);
            found.append(rate);
        }
    }
    if (rates)
        *rates = found;
    return found.size() == 1;
}

// Only stored sequences have something to load. The result is Done in any case; a successful
// update shows in the revision.
Asset::GenerateResult Sequence::generate()
{
    setGeneratePending(false);
    if (alive() && d->type == SEQUENCE_DATABASE && d->update())
        bumpRevision();
    return Done;
}

void Sequence::requestGenerate(bool toHead)
{
    Q_UNUSED(toHead);
    if (!alive())
        return;
    // A chain is read again right here, on the calling thread. A stored sequence is only marked,
    // so that its next update reloads it first. A log has nothing to reload.
    if (d->type == SEQUENCE_CAPTURE_CHAIN) {
        reloadChain();
    } else if (d->type == SEQUENCE_DATABASE) {
        QWriteLocker locker(&d->lock);
        if (DatabaseUtil::isValidId(d->record.sequenceID()))
            d->syncRequested = true;
    }
}

void Sequence::reloadChain()
{
    int chainId = -1;
    {
        QWriteLocker locker(&d->lock);
        chainId = d->id;
        // Without a usable id the present entries stay; clearing comes only after this test.
        if (chainId <= 0)
            return;
        d->clearEntries();
    }
    // Runs after the lock is released, so neither the database query nor addEntry() is called
    // under it. Clips that cannot be had are skipped.
    for (int clipId : SQL::Capture::clipIdsForChain(chainId)) {
        const ClipPtr clip = Clip::get(clipId, Clip::Queued);
        if (clip)
            addEntry(clip, clip->startTimecode(), clip->endTimecode(), -1);
    }
}

bool Sequence::isValid() const
{
    if (!alive())
        return false;
    switch (d->type) {
    case SEQUENCE_LOGGING: {
        QReadLocker locker(&d->lock);
        return !d->gangedIds.isEmpty() || d->id > 0;
    }
    case SEQUENCE_CAPTURE_CHAIN: {
        QReadLocker locker(&d->lock);
        return d->id > 0;
    }
    // A stored sequence is valid as long as it is alive, even without an id, since a new one has
    // none before it is created.
    default:
        return true;
    }
}

// Validity follows from the ids and the removed flag, not from a loaded flag, so there is nothing
// to reset.
void Sequence::invalidate() {}

QString Sequence::debugString() const
{
    return QStringLiteral("SEQUENCE ") + sequenceName();
}

QString Sequence::name() const
{
    return sequenceName();
}

// On the GUI thread this never waits for the server: it returns the held picture, or a null image
// now and thumbnailChanged() once a picture has arrived. On other threads it fetches and waits.
QImage Sequence::loadThumbnail()
{
    if (!isValid())
        return {};
    const SequencePtr self = tryRef(this);
    if (!self || !Util::onGuiThread())
        return fetchThumbnail();
    {
        QReadLocker locker(&d->lock);
        const QImage held = d->record.asset().thumbnailImage();
        if (!held.isNull())
            return held;
    }
    // Further calls, such as those from repaints, get a null image while one fetch is under way.
    if (d->thumbnailLoading.exchange(true))
        return {};
    // The answer holds the sequence until it is handed over on this thread, so the
    // work needs no reference of its own (the last one is never released there).
    Sequence *loading = this;
    Util::offGuiThread<QImage>([loading] { return loading->fetchThumbnail(); }, [self](const QImage &image) {
        self->d->thumbnailLoading.store(false);
        // A sequence deleted meanwhile shows no picture.
        if (!image.isNull() && self->isValid())
            emit self->thumbnailChanged(image);
    });
    return {};
}

// Tries four sources in turn: the picture in the record, the thumbnail it names on the server, the
// first entry's own picture, and the one its clip already holds. The lock is held only to read or
// store, never during a fetch.
QImage Sequence::fetchThumbnail()
{
    if (!isValid())
        return {};
    QString thumbnailName;
    {
        QReadLocker locker(&d->lock);
        const QImage held = d->record.asset().thumbnailImage();
        if (!held.isNull())
            return held;
        thumbnailName = d->record.asset().thumbnail();
    }
    if (!thumbnailName.isEmpty()) {
        QImage image = KelmAPI::client()->getThumbnail(thumbnailName);
        if (image.isNull() && Util::JSONClient::lastStatusCode() == 404)
            image = placeholderThumbnail();
        QWriteLocker locker(&d->lock);
        AssetData &header = d->record.asset();
        // A picture the user set meanwhile wins; a loaded one is never sent back.
        if (header.thumbnailImage().isNull() && header.thumbnail() == thumbnailName) {
            // A mark that was there before belongs to an earlier edit and must survive; only the
            // one caused by storing the picture is taken off.
            const bool wasMarked = header.isFieldModified(AssetData::ThumbnailField);
            header.setThumbnailImage(image);
            if (!wasMarked)
                header.unmarkModified(AssetData::ThumbnailField);
        }
        // Still null if the fetch failed for a reason other than 404, and then the first entry has
        // to supply the picture.
        if (!header.thumbnailImage().isNull())
            return header.thumbnailImage();
    }
    SequenceEntry first;
    {
        QReadLocker locker(&d->lock);
        if (d->entries.isEmpty())
            return {};
        first = d->entries.first();
    }
    const QImage image = first.loadThumbnail();
    if (!image.isNull())
        return image;
    return first.clip() ? first.clip()->clipData().asset().thumbnailImage() : QImage();
}

void Sequence::setThumbnail(const QImage &image, int source)
{
    Q_UNUSED(source);
    if (!isValid())
        return;
    {
        QWriteLocker locker(&d->lock);
        // Here the edit mark is left alone, unlike in fetchThumbnail(), because this picture was
        // set and not loaded.
        d->record.asset().setThumbnailImage(image);
    }
    emit thumbnailChanged(image);
}

// Gives out a scratch header, not the one in the record, so writing to it does not change the
// record here. The real header is read through d->record under the lock.
AssetData *Sequence::assetData()
{
    return d ? &d->scratchHeader : nullptr;
}

const AssetData *Sequence::assetData() const
{
    static const AssetData empty;
    return &empty;
}

int Sequence::statusFlags() const
{
    // Tested first because allFilesOnline() finds nothing offline in an empty sequence and would
    // answer true.
    if (entryCount() == 0)
        return 0;
    return allFilesOnline(nullptr) ? 9 : 0;
}

// True says that the sequence is alive, not that something was written. A successful update of a
// stored sequence shows in the revision.
bool Sequence::update()
{
    if (!alive())
        return false;
    if (d->type == SEQUENCE_DATABASE && d->update())
        bumpRevision();
    return true;
}

} // namespace Kelm
