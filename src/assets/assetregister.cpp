/*
 * Files the live clips, files, images and sequences in four indexes, each changed under its own
 * mutex, and enters the same objects with the update thread that writes their edits back. The
 * find-or-create calls look for an object first, build a missing one outside the lock and hand it
 * to adopt or adoptClip, which look once more before entering it. Changes from the servers find
 * the live object by one of its ids and are set with SourceServer, so they are not sent back. Jobs
 * for the write-back thread are refused until startUpdates has run and again once the destructor
 * has begun.
 */
#include "assets/assetregister.h"

#include "assets/clip.h"
#include "assets/file.h"
#include "assets/image.h"
#include "assets/sequence.h"
#include "database/databaseutil.h"
#include "media/framerate.h"
#include "util/backgroundwork.h"
#include "util/retrydelay.h"
#include "util/stoprequest.h"

#include <QDebug>
#include <QDeadlineTimer>
#include <QSet>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <memory>

namespace Kelm {

namespace {
// Atomic because any thread may ask for the register; the pointer does not own it.
std::atomic<AssetRegister *> theRegister{ nullptr };

} // namespace

AssetRegister::AssetRegister()
{
    // Qt needs the type registered before a queued signal or call can carry a Field.
    registerFieldMetaType();
}

AssetRegister::~AssetRegister()
{
    // Set before the thread is stopped, so post and postAfterRetryPause refuse new jobs from here
    // on.
    m_shutdown.store(true);
    // Objects still go while the write-back thread ends, on any thread (a job on
    // that thread may hold the last reference): they leave it as they always do,
    // so that its last pass never reaches one that is gone. The pass in progress
    // ends after its current object.
    m_updates.shutdown();
    m_updates.wait();
    // Objects that outlive the register must not call into it.
    const auto detach = [](QMutex &mutex, auto &index) {
        QMutexLocker lock(&mutex);
        index.detachAll();
    };
    // Only after the wait above: until the thread has ended, its passes and jobs may still use
    // objects that are filed here. Each index is detached under its own mutex, one after the
    // other, so no two list locks are held together.
    detach(m_clipsMutex, m_clips);
    detach(m_filesMutex, m_files);
    detach(m_imagesMutex, m_images);
    detach(m_sequencesMutex, m_sequences);
    // The exchange clears the global pointer only while it still names this register; one
    // installed since by setInstance stays. It needs a local copy because a failed exchange
    // overwrites the expected value.
    AssetRegister *self = this;
    theRegister.compare_exchange_strong(self, nullptr);
}

AssetRegister *AssetRegister::instance()
{
    return theRegister.load();
}

void AssetRegister::setInstance(AssetRegister *reg)
{
    theRegister.store(reg);
}

void AssetRegister::startUpdates(int intervalMs)
{
    m_updates.setInterval(intervalMs);
    // A plain object living on the update thread: calls queued to it run there, one after another
    // in the order they were posted.
    auto *jobs = new QObject;
    jobs->moveToThread(&m_updates);
    // Deleted on the write-back thread as it ends, never while it runs a job.
    connect(
        &m_updates, &QThread::finished, jobs,
        [this, jobs] {
            {
                // Cleared under the lock before the delete. The posting calls hold the same lock
                // from their test of m_jobs until the call is queued, so they can't queue to a
                // deleted object.
                QMutexLocker lock(&m_jobsMutex);
                m_jobs = nullptr;
            }
            delete jobs;
        },
        Qt::DirectConnection);
    {
        QMutexLocker lock(&m_jobsMutex);
        m_jobs = jobs;
    }
    m_updates.start(QThread::InheritPriority);
    // Items added before the thread body is ready would be lost.
    while (!m_updates.isReady() && m_updates.isRunning())
        QThread::yieldCurrentThread();
}

bool AssetRegister::post(std::function<void()> job)
{
    // Held until the job is queued, which keeps the jobs object alive meanwhile. False means the
    // job was not taken and will not run. True means only that it is queued: jobs still waiting
    // when the thread ends are dropped with the jobs object.
    QMutexLocker lock(&m_jobsMutex);
    if (!m_jobs || m_shutdown.load() || !m_updates.isRunning())
        return false;
    return QMetaObject::invokeMethod(m_jobs, std::move(job), Qt::QueuedConnection);
}

bool AssetRegister::postAfterRetryPause(quint32 retry, std::function<void()> job)
{
    QMutexLocker lock(&m_jobsMutex);
    if (!m_jobs || m_shutdown.load() || !m_updates.isRunning())
        return false;
    // The timer is armed on the write-back thread, and goes with the jobs object
    // when that thread ends.
    QObject *jobs = m_jobs;
    return QMetaObject::invokeMethod(
        jobs, [jobs, retry, job = std::move(job)]() mutable { Util::afterRetryPause(retry, jobs, std::move(job)); },
        Qt::QueuedConnection);
}

ClipPtrList AssetRegister::clipsWithUnsentEdits() const
{
    ClipPtrList unsent;
    {
        QMutexLocker lock(&m_clipsMutex);
        m_clips.forEach([&unsent](Clip *c) {
            // An object whose last reference is gone stays filed until its destructor gets this
            // lock, so walks can meet it; its members must not be asked then. tryRef tests again,
            // since the count may drop to zero between the two lines. The list takes its own
            // reference before held goes, so releasing held can't run a destructor inside the
            // lock.
            if (c->ref.loadAcquire() <= 0)
                return;
            if (ClipPtr held = Asset::tryRef(c))
                unsent.append(held);
        });
    }
    // Asked outside the list's lock: each answer takes the clip's own lock.
    unsent.erase(std::remove_if(unsent.begin(), unsent.end(), [](const ClipPtr &c) { return !c->hasUnsentEdits(); }),
                 unsent.end());
    return unsent;
}

AssetRegister::LastSend AssetRegister::startLastSend()
{
    LastSend send;
    send.m_clips = clipsWithUnsentEdits();
    // With nothing to send m_done stays null, and finish returns an empty list without waiting.
    if (send.m_clips.isEmpty())
        return send;
    // Shared by the thread and the returned LastSend, so either may go first.
    auto done = std::make_shared<std::atomic<bool>>(false);
    send.m_done = done;
    // On a thread of its own, not behind the write-back thread's queue: a send
    // there that the service holds unanswered would leave no time for this one.
    // Each clip's send never runs beside a pass over the same clip (updateNow).
    // It holds the clips, not the register, which may go before it ends.
    QThread *sender = QThread::create([unsent = send.m_clips, done] {
        for (const ClipPtr &c : unsent) {
            // The stop is looked at between clips only; a send already begun runs to its end.
            if (Util::stopRequested())
                break;
            c->updateNow();
        }
        // Also reached after a stop, so finish does not sit out its whole deadline for clips that
        // will no longer be sent.
        done->store(true);
    });
    sender->setObjectName(QStringLiteral("AssetRegister last send"));
    QObject::connect(sender, &QThread::finished, sender, &QObject::deleteLater);
    // The application's end asks it to stop and waits for it (bounded).
    Util::BackgroundWork::waitAtEnd(sender);
    sender->start();
    return send;
}

QStringList AssetRegister::LastSend::finish(QDeadlineTimer deadline) const
{
    // The service may not answer: what it has not taken within the bound stays
    // marked, and the register's end does not wait for it (the run is ending).
    while (m_done && !m_done->load() && !deadline.hasExpired())
        QThread::msleep(5);
    QStringList names;
    // Asks every clip again instead of trusting the done flag: a clip is named whether its send
    // failed, was skipped by a stop or was still unanswered at the deadline.
    for (const ClipPtr &c : m_clips) {
        if (c->hasUnsentEdits())
            names.append(c->displayName(0));
    }
    return names;
}

void AssetRegister::addImpl(Clip *clip)
{
    bool capturing = false;
    {
        QMutexLocker lock(&m_clipsMutex);
        if (clip->heldBy()) { // by this register or another: one holds an object at most
            qWarning() << "AssetRegister::addImpl: already have a mapping for" << clip->mediaFileName()
                       << clip->displayName(0);
            return;
        }
        // The update thread and the index are changed under one hold of the lock, here and in
        // removeImpl, so no other holder of the lock sees a clip entered in one and not in the
        // other.
        m_updates.addItem(clip);
        m_clips.add(clip);
        // Read under the lock that setCapturingFiles replaces the list under. A clip entered after
        // such a change thus starts with the current state, and one entered before it is reached
        // by that method's own walk.
        capturing = m_capturingIds.contains(clip->id());
    }
    if (clip->id() > 0)
        clip->setCapturing(capturing);
}

void AssetRegister::removeImpl(Clip *clip)
{
    QMutexLocker lock(&m_clipsMutex);
    // A clip that was never entered, such as one that lost the race in adoptClip, passes without a
    // warning.
    if (!m_clips.contains(clip))
        return;
    m_updates.removeItem(clip);
    m_clips.remove(clip);
}

void AssetRegister::addFile(File *file)
{
    QMutexLocker lock(&m_filesMutex);
    if (file->heldBy()) {
        qWarning() << "AssetRegister::addFile: already have a mapping for" << file->debugString();
        return;
    }
    m_updates.addItem(file);
    m_files.add(file);
}

void AssetRegister::removeFile(File *file)
{
    QMutexLocker lock(&m_filesMutex);
    if (!m_files.contains(file)) {
        qWarning() << "AssetRegister::removeFile: no mapping for" << file->debugString();
        return;
    }
    m_updates.removeItem(file);
    m_files.remove(file);
}

void AssetRegister::addImage(Image *image)
{
    QMutexLocker lock(&m_imagesMutex);
    if (image->heldBy()) {
        qWarning() << "AssetRegister::addImage: already have a mapping for" << image->debugString();
        return;
    }
    m_updates.addItem(image);
    m_images.add(image);
}

void AssetRegister::removeImage(Image *image)
{
    QMutexLocker lock(&m_imagesMutex);
    if (!m_images.contains(image)) {
        qWarning() << "AssetRegister::removeImage: no mapping for" << image->debugString();
        return;
    }
    m_updates.removeItem(image);
    m_images.remove(image);
}

void AssetRegister::addSequence(Sequence *sequence)
{
    QMutexLocker lock(&m_sequencesMutex);
    if (sequence->heldBy()) {
        qWarning() << "AssetRegister::addSequence: already have a mapping for" << sequence->debugString();
        return;
    }
    sequence->setRegistered(true);
    m_updates.addItem(sequence);
    m_sequences.add(sequence);
}

void AssetRegister::removeSequence(Sequence *sequence)
{
    QMutexLocker lock(&m_sequencesMutex);
    if (!m_sequences.contains(sequence)) {
        qWarning() << "AssetRegister::removeSequence: no mapping for" << static_cast<void *>(sequence);
        return;
    }
    m_updates.removeItem(sequence);
    m_sequences.remove(sequence);
}

SequencePtr AssetRegister::sequence(int sequenceId) const
{
    return m_sequences.find(sequenceId);
}

SequencePtr AssetRegister::findOrCreateSequence(int sequenceId, bool &created)
{
    created = false;
    // An id that isn't valid is not looked up.
    if (SequencePtr existing = DatabaseUtil::isValidId(sequenceId) ? sequence(sequenceId) : SequencePtr())
        return existing;
    return adopt(SequencePtr(new Sequence(Sequence::Unregistered{}, sequenceId)), m_sequences, m_sequencesMutex, created);
}

ClipPtr AssetRegister::clip(int clipId) const
{
    // Lookups by id are made without the list's mutex here and with it held in adoptClip, so find
    // must never take that mutex itself.
    return m_clips.find(clipId);
}

QSet<int> AssetRegister::clipIds() const
{
    QSet<int> ids;
    QMutexLocker lock(&m_clipsMutex);
    m_clips.forEach([&ids](Clip *c) {
        if (c->ref.loadAcquire() <= 0)
            return;
        const int id = c->id();
        // Clips without a positive id, such as local ones, are left out.
        if (id > 0)
            ids.insert(id);
    });
    return ids;
}

ClipPtr AssetRegister::clipForAsset(int assetId) const
{
    QMutexLocker lock(&m_clipsMutex);
    // There is no index by asset id: this walks the clips under the list's lock, so it costs far
    // more than clip() when many are live.
    return m_clips.first([assetId](Clip *c) { return c->assetId() == assetId; });
}

ClipPtrList AssetRegister::clipsForCapture(int captureId) const
{
    ClipPtrList result;
    QMutexLocker lock(&m_clipsMutex);
    // Several clips may come from one capture, so the walk goes on past the first match.
    m_clips.forEach([&result, captureId](Clip *c) {
        if (c->ref.loadAcquire() <= 0 || c->captureId() != captureId)
            return;
        if (ClipPtr ptr = Asset::tryRef(c))
            result.append(ptr);
    });
    return result;
}

FilePtr AssetRegister::file(int fileId) const
{
    return m_files.find(fileId);
}

FilePtr AssetRegister::fileForAsset(int assetId) const
{
    QMutexLocker lock(&m_filesMutex);
    return m_files.first([assetId](File *f) { return f->assetId() == assetId; });
}

ImagePtr AssetRegister::image(int imageId) const
{
    return m_images.find(imageId);
}

ImagePtr AssetRegister::imageForAsset(int assetId) const
{
    QMutexLocker lock(&m_imagesMutex);
    return m_images.first([assetId](Image *i) { return i->assetId() == assetId; });
}

int AssetRegister::clipCount() const
{
    QMutexLocker lock(&m_clipsMutex);
    return m_clips.count();
}

// A new object is made outside the list's lock (its construction may load other
// objects through the register) and entered under it, unless another thread
// entered one for the same key meanwhile: then that one is returned and the new
// one, never registered, is dropped.
template<typename T>
QExplicitlySharedDataPointer<T> AssetRegister::adopt(QExplicitlySharedDataPointer<T> made, AssetIndex<T> &index,
                                                     QMutex &mutex, bool &created)
{
    const int id = made->id();
    {
        QMutexLocker lock(&mutex);
        // Two threads may both miss id 42 and both build an object. The first to get the lock
        // enters its own; the second finds that one here and returns it, with created left false.
        // Objects without a positive id have no key to compare, so each is entered as new.
        if (id > 0) {
            if (auto existing = index.find(id)) {
                // Unlocked first because dropping the last reference runs the destructor, which
                // may need this same lock.
                lock.unlock();
                made.reset();
                return existing;
            }
        }
        // Marked before the index shows the object to other threads.
        made->setRegistered(true);
        index.add(made.data());
        m_updates.addItem(made.data());
    }
    // Set on this path only; callers clear it first, so false tells them that the object was
    // already registered and may need their record.
    created = true;
    return made;
}

ClipPtr AssetRegister::adoptClip(ClipPtr made, bool &created, const QFileInfo &primary)
{
    const int id = made->id();
    bool capturing = false;
    {
        QMutexLocker lock(&m_clipsMutex);
        ClipPtr existing;
        // Clips the servers know are matched by id, local ones by file. A clip with neither key
        // matches nothing and is returned unregistered below.
        if (id > 0)
            existing = m_clips.find(id);
        else if (made->hasOpenSpec()) {
            // Known by the file it was made from: before its first pass has read
            // the file, the new clip itself names none.
            const QFileInfo info = primary.filePath().isEmpty() ? QFileInfo(made->openSpecFile()) : primary;
            existing = m_clips.first([&info](Clip *c) { return c->matchesFile(info); });
        }
        if (existing) {
            lock.unlock();
            made.reset();
            return existing;
        }
        // Set ahead of the test below, so created is true for the unregistered clip as well: it
        // says that the object is new, not that it is in the register.
        created = true;
        // A local clip whose file is gone is never registered.
        if (id <= 0 && !made->hasOpenSpec())
            return made;
        made->setRegistered(true);
        m_clips.add(made.data());
        m_updates.addItem(made.data());
        capturing = m_capturingIds.contains(id);
    }
    if (id > 0)
        made->setCapturing(capturing);
    return made;
}

ClipPtr AssetRegister::findOrCreateClip(const ClipData &record, bool &created)
{
    created = false;
    if (ClipPtr existing = record.clipID() > 0 ? clip(record.clipID()) : ClipPtr()) {
        // The live clip takes over the record, so every holder sees the newer data and no second
        // object is made for the id.
        existing->assignData(record);
        return existing;
    }
    ClipPtr made(new Clip(record, false));
    ClipPtr result = adoptClip(made, created);
    // Another thread entered the clip between the lookup and adoptClip. The record went into the
    // object that was dropped, so the registered one must be given it too.
    if (!created)
        result->assignData(record);
    return result;
}

ClipPtr AssetRegister::findOrCreateClip(const Media::OpenSpec &spec, bool &created)
{
    return findOrCreateClip(spec, QFileInfo(spec.primary().toLocalFile()), created);
}

ClipPtr AssetRegister::findOrCreateClip(const Media::OpenSpec &spec, const QFileInfo &primary, bool &created)
{
    created = false;
    {
        // The lock covers the search only and is released before the clip is built. adoptClip
        // searches again with the same file information, which catches a clip entered in between.
        QMutexLocker lock(&m_clipsMutex);
        if (ClipPtr existing = m_clips.first([&primary](Clip *c) { return c->matchesFile(primary); }))
            return existing;
    }
    return adoptClip(ClipPtr(new Clip(spec, false)), created, primary);
}

ClipPtr AssetRegister::findOrCreateClip(int clipId, bool &created)
{
    created = false;
    if (ClipPtr existing = clip(clipId))
        return existing;
    return adoptClip(ClipPtr(new Clip(clipId, false)), created);
}

FilePtr AssetRegister::findOrCreateFile(const FileLocationData &record, bool &created)
{
    created = false;
    // Same course as for clips: an existing file takes the record here, and one entered meanwhile
    // by another thread takes it after adopt.
    if (FilePtr existing = file(record.fileData().fileID())) {
        existing->setData(record);
        return existing;
    }
    FilePtr result = adopt(FilePtr(new File(record, false)), m_files, m_filesMutex, created);
    if (!created)
        result->setData(record);
    return result;
}

FilePtr AssetRegister::findOrCreateFile(int fileId, bool &created)
{
    created = false;
    if (FilePtr existing = file(fileId))
        return existing;
    return adopt(FilePtr(new File(fileId, false)), m_files, m_filesMutex, created);
}

ImagePtr AssetRegister::findOrCreateImage(const ImageEssenceData &record, bool &created)
{
    created = false;
    if (ImagePtr existing = image(record.essenceID())) {
        existing->setData(record);
        return existing;
    }
    ImagePtr result = adopt(ImagePtr(new Image(record, false)), m_images, m_imagesMutex, created);
    if (!created)
        result->setData(record);
    return result;
}

ImagePtr AssetRegister::findOrCreateImage(int imageId, bool &created)
{
    created = false;
    if (ImagePtr existing = image(imageId))
        return existing;
    return adopt(ImagePtr(new Image(imageId, false)), m_images, m_imagesMutex, created);
}

void AssetRegister::invalidateClip(int clipId)
{
    // Only a live clip is touched; nothing is created or loaded for an id that nobody holds.
    if (ClipPtr c = clip(clipId))
        c->invalidate();
}

AssetPtr AssetRegister::assetForAsset(int assetId) const
{
    // The order decides when objects of several kinds carry one asset id: with both a clip and a
    // file for asset 12, the clip is returned and the file is not reached. Sequences are not
    // asked. Each call takes and releases its own list's lock, so none are nested.
    if (ClipPtr c = clipForAsset(assetId))
        return AssetPtr(c.data());
    if (ImagePtr i = imageForAsset(assetId))
        return AssetPtr(i.data());
    if (FilePtr f = fileForAsset(assetId))
        return AssetPtr(f.data());
    return {};
}

void AssetRegister::regenerateAsset(int assetId)
{
    if (AssetPtr asset = assetForAsset(assetId))
        asset->requestGenerate(false);
}

void AssetRegister::notifyFilesChanged()
{
    emit filesChanged();
}

void AssetRegister::notifySequenceChanged(int sequenceId)
{
    emit sequenceChanged(sequenceId);
}

// Applies one changed field as the servers sent it. Each setter gets SourceServer, without which
// the value would be marked as an edit and written back to where it came from.
void AssetRegister::applyClipField(const ClipPtr &c, Field field, const QVariant &value)
{
    switch (field) {
    case ClipNameField:
        c->setName(value.toString(), SourceServer);
        break;
    case SceneField:
        c->setScene(value.toString(), SourceServer);
        break;
    case TakeField:
        c->setTake(value.toString(), SourceServer);
        break;
    case CommentField:
        c->setComment(value.toString(), SourceServer);
        break;
    case InField:
        c->setTimecodeIn(Media::Timecode::fromString(value.toString(), 3, Media::FrameRate()), SourceServer);
        break;
    case OutField:
        c->setTimecodeOut(Media::Timecode::fromString(value.toString(), 3, Media::FrameRate()), SourceServer);
        break;
    // Carries no value to store: the clip is invalidated whatever was sent.
    case ValidityField:
        c->invalidate();
        break;
    default:
        qWarning() << "AssetRegister::setValue: un handled field:" << int(field);
        break;
    }
}

void AssetRegister::updateClipMetaData(int clipMetaId, Field field, QVariant value)
{
    ClipPtr c;
    {
        QMutexLocker lock(&m_clipsMutex);
        c = m_clips.first([clipMetaId](Clip *each) { return each->metadataId() == clipMetaId; });
    }
    // Applied after the lock is released. The setters announce the change, and a directly
    // connected slot may come back to the register for a clip.
    if (c)
        applyClipField(c, field, value);
}

void AssetRegister::updateClipCaptureMetaData(int clipCaptureId, Field field, QVariant value)
{
    // The project and tape belong to the capture, so all its live clips are changed, whereas clip
    // metadata goes to the first match alone. The list holds references, which keeps the clips
    // alive while they are set without the lock.
    const ClipPtrList clips = clipsForCapture(clipCaptureId);
    for (const ClipPtr &c : clips) {
        if (field == ProjectField)
            c->setProject(value.toString(), SourceServer);
        else if (field == TapeField)
            c->setTape(value.toString(), SourceServer);
        else
            qWarning() << "AssetRegister::setValue: un handled field:" << int(field);
    }
}

void AssetRegister::updateAssetMetaData(int assetId, Field field, QVariant value)
{
    AssetPtr asset = assetForAsset(assetId);
    // With no live object there is nothing to correct, and the message is dropped.
    if (!asset)
        return;
    if (field == CommentField) {
        asset->setComment(value.toString(), SourceServer);
    } else if (field == ThumbnailField) {
        // The message names the new picture only by reference: the record is
        // loaded again and the new picture fetched when next shown.
        asset->discardThumbnailImage();
        // Asked for after the picture is dropped, so the pass does not start while the old one is
        // still held.
        asset->requestGenerate(false);
    } else {
        qWarning() << "AssetRegister::setValue: un handled field:" << int(field);
    }
}

void AssetRegister::updateAssetCustomMetaData(int assetId, QString dbKey, QVariant value)
{
    if (AssetPtr asset = assetForAsset(assetId))
        asset->setCustomValue(dbKey, value, SourceServer);
}

void AssetRegister::setCapturingFiles(QList<int> fileIDs)
{
    QList<int> stopped;
    bool changed = false;
    {
        QMutexLocker lock(&m_clipsMutex);
        // Compares the lists as they stand, order included: the same ids in another order count as
        // a change and are announced.
        changed = fileIDs != m_capturingIds;
        const QSet<int> now(fileIDs.begin(), fileIDs.end());
        QSet<int> seen;
        // Collects the ids that were capturing and no longer are, each once: from 5, 7, 7, 9 to 9,
        // 11 gives 5 and 7. The new id 11 needs no list, as the walk below sets its clip.
        for (int id : qAsConst(m_capturingIds)) {
            if (!now.contains(id) && !seen.contains(id)) {
                seen.insert(id);
                stopped.append(id);
            }
        }
        m_capturingIds = fileIDs;
        // Every live clip with an id is told its state, changed or not, under the same hold of the
        // lock that replaced the list.
        m_clips.forEach([&now](Clip *c) {
            if (c->ref.loadAcquire() <= 0)
                return;
            const int id = c->id();
            if (id > 0)
                c->setCapturing(now.contains(id));
        });
    }
    // The refresh and the signal come after the lock is released, so a directly connected slot may
    // call the register again.
    Clip::refreshClips(stopped);
    if (changed)
        emit filesChanged();
}

} // namespace Kelm
