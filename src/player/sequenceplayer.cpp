/*
 * Plays a sequence of clip entries as one continuous run of frames. A sequence frame is turned
 * into an entry and an offset by walking the records' lengths, and the entry's player, or the gap
 * player in its place, supplies the picture. seek() marks the records it needs as wanted and
 * signals when one has no player; assignPlayers() then makes players itself or hands the clips to
 * the creation thread, whose event brings the assignment round again. The private mutex guards the
 * record and player lists, while the fetch lock keeps a player alive during a fetch. Edits to the
 * sequence run between storeCurrentPos() and restoreCurrentPos(), so that the position stays on
 * the same clip frame.
 */
#include "player/sequenceplayer.h"

#include "player/sequenceplayer_p.h"

#include "database/field.h"
#include "media/timecodeperiod.h"
#include "player/httpfilestreamer.h"
#include "player/imageplayer.h"
#include "player/liveclipfiles.h"
#include "player/localfileplayer.h"
#include "player/mediaplayerthread.h"
#include "player/playerevents.h"
#include "util/settings.h"
#include "widgets/mountutils.h"

#include <QCoreApplication>
#include <QDebug>
#include <QFileInfo>

#include <algorithm>
#include <limits>

namespace {

const Settings::Key &maximumPlayerCountKey()
{
    // Built at the first call rather than at program start, so it does not depend on the order in
    // which static objects are initialised.
    static const Settings::Key key("maximum-player-count");
    return key;
}

const Settings::Key &prerollPlayersKey()
{
    static const Settings::Key key("preroll-players");
    return key;
}

const Settings::Key &asyncPlayersKey()
{
    static const Settings::Key key("async-players");
    return key;
}

const Settings::Key &playProxyFileKey()
{
    static const Settings::Key key("play-proxy-file");
    return key;
}

//! The clip an entry player plays, and whether it is a full player (not a
//! placeholder card).
Kelm::ClipPtr clipOfPlayer(ControlInterface *player, bool *full = nullptr)
{
    // Taken as full until both full player types are ruled out. A player of another type than the
    // three tested comes back as not full, with a null clip.
    if (full)
        *full = true;
    if (auto *streamer = qobject_cast<HttpFileStreamer *>(player))
        return streamer->clip();
    if (auto *local = qobject_cast<LocalFilePlayer *>(player))
        return local->clip();
    if (full)
        *full = false;
    if (auto *card = qobject_cast<ImagePlayer *>(player))
        return card->clip();
    return {};
}

// Limits a 64-bit count to 2^30 (1073741824) either way before it is narrowed, so that an outsized
// count stops at the limit instead of wrapping round to an unrelated frame.
qint32 clampFrames(qint64 frames)
{
    return qint32(qBound<qint64>(-(qint64(1) << 30), frames, qint64(1) << 30));
}

//! The player to evict: the one whose latest use is the oldest; players that
//! no visited record uses go first.
ControlInterface *findOldest(const QList<ControlInterface *> &players,
                             const QList<SequencePlayer::EntryRecord *> &records)
{
    qDebug() << "findOldest:" << players.size();
    ControlInterface *candidate = nullptr;
    // A null time means that no record has used the player. With A used at 10:00, B never and C at
    // 09:00, A is the first candidate, B replaces it for its null time, and C cannot replace B: B
    // goes first.
    QDateTime candidateTime;
    for (ControlInterface *player : players) {
        // Several records may share a player, so the latest of their times counts; one recent use
        // is enough to protect it.
        QDateTime lastUse;
        for (const SequencePlayer::EntryRecord *record : records) {
            if (record->player == player && !record->lastUsed.isNull()
                && (lastUse.isNull() || record->lastUsed > lastUse))
                lastUse = record->lastUsed;
        }
        qDebug() << "entry:" << player << lastUse;
        if (!candidate) {
            candidate = player;
            candidateTime = lastUse;
        } else if (lastUse.isNull()) {
            if (!candidateTime.isNull()) {
                candidate = player;
                candidateTime = lastUse;
            }
        } else if (!candidateTime.isNull() && lastUse < candidateTime) {
            candidate = player;
            candidateTime = lastUse;
        }
    }
    qDebug() << "oldest:" << candidate << candidateTime;
    return candidate;
}

} // namespace

// ---- creation thread

PlayerCreationThread::PlayerCreationThread(QObject *owner, MediaPlayerWidget *widget)
    : m_owner(owner), m_widget(widget)
{
}

// A QThread must not be destroyed while it runs, so the stop is requested and waited for here. If
// the thread has already finished, the wait returns at once.
PlayerCreationThread::~PlayerCreationThread()
{
    requestStop();
    wait();
}

// The wake-up ends a wait for work immediately. A clip that is being opened is not interrupted:
// run() notices the stop once the opening returns.
void PlayerCreationThread::requestStop()
{
    QMutexLocker lock(&m_mutex);
    m_stopRequested = true;
    m_wake.wakeAll();
}

// Queues a clip at most once, and not at all while a player made for it waits to be fetched. A
// clip that run() has just taken off the queue is in neither list and can be queued again; run()
// drops that second request when the player is ready.
void PlayerCreationThread::request(const Kelm::ClipPtr &clip)
{
    const QString name = clip ? clip->displayName(0) : QString();
    qDebug() << "PlayerCreationThread - request player:" << name;
    QMutexLocker lock(&m_mutex);
    if (m_queuedClips.contains(clip)) {
        qDebug() << "PlayerCreationThread - clip already queued";
        return;
    }
    for (const Created &created : m_createdPlayers) {
        if (created.clip == clip) {
            qDebug() << "PlayerCreationThread - player already created";
            return;
        }
    }
    m_queuedClips.append(clip);
    qDebug() << "PlayerCreationThread - queued clips:" << m_queuedClips.size();
    m_wake.wakeAll();
}

QList<QPair<Kelm::ClipPtr, QString>> PlayerCreationThread::takeFailures()
{
    QMutexLocker lock(&m_mutex);
    QList<QPair<Kelm::ClipPtr, QString>> failures;
    // The swap empties the list in the same locked step, so each failure is handed out once even
    // if several events were posted for them.
    failures.swap(m_failures);
    return failures;
}

// Hands over the finished player of a clip, and its ownership with it. Null means that none is
// ready yet, and the caller has to make do until the next event.
ControlInterface *PlayerCreationThread::getPlayer(const Kelm::ClipPtr &clip)
{
    const QString name = clip ? clip->displayName(0) : QString();
    QMutexLocker lock(&m_mutex);
    qDebug() << "PlayerCreationThread - get player:" << name;
    qDebug() << "PlayerCreationThread - created players:" << int(m_createdPlayers.size());
    if (m_queuedClips.contains(clip))
        qDebug() << "PlayerCreationThread - clip is still queued" << name;
    for (auto it = m_createdPlayers.begin(); it != m_createdPlayers.end(); ++it) {
        if (it->clip == clip) {
            // Released before the entry is erased, as the entry's unique_ptr would otherwise
            // delete the player that is being returned.
            ControlInterface *player = it->player.release();
            m_createdPlayers.erase(it);
            return player;
        }
    }
    qDebug() << "PlayerCreationThread - no player for clip" << name;
    return nullptr;
}

// Takes one clip at a time and opens it with the mutex released, so that request() and getPlayer()
// do not block the other threads while media is opening. The mutex is taken again to publish the
// result.
void PlayerCreationThread::run()
{
    while (!m_stopRequested) {
        Kelm::ClipPtr clip;
        {
            QMutexLocker lock(&m_mutex);
            // Woken by a request or a stop; otherwise looks again every 100 ms.
            if (m_queuedClips.isEmpty() && !m_stopRequested)
                m_wake.wait(&m_mutex, 100);
            if (m_stopRequested)
                return;
            if (!m_queuedClips.isEmpty())
                clip = m_queuedClips.takeFirst();
        }
        // The wait also ends on its timeout with nothing queued; the loop then starts over.
        if (!clip)
            continue;
        const QString name = clip->displayName(0);
        qDebug() << "PlayerCreationThread - creating player:" << name;
        QString failure;
        std::unique_ptr<ControlInterface> player(
            SequencePlayer::createPlayerForClip(clip, m_widget.data(), &failure));
        if (!player) {
            qWarning() << "PlayerCreationThread - could not create player for clip" << name << failure;
            QMutexLocker lock(&m_mutex);
            if (m_stopRequested)
                return;
            // Stored before the event is posted, so that the receiver finds the reason when it
            // asks for the failures.
            m_failures.append(qMakePair(clip, failure));
            QCoreApplication::postEvent(m_owner, new PlayerCreatedEvent(true));
            continue;
        }
        {
            QMutexLocker lock(&m_mutex);
            // A player made while the sequence player goes away is dropped
            // here, on the thread that made it.
            if (m_stopRequested)
                return;
            // Drops a request for the same clip that came in while it was being opened, which
            // would otherwise produce a second player.
            m_queuedClips.removeAll(clip);
            // Has to happen on this thread: a QObject can be moved away only by the thread it
            // lives in, and only if it has no parent, which is why createPlayerForClip() gives its
            // players none.
            player->moveToThread(QCoreApplication::instance()->thread());
            m_createdPlayers.push_back(Created{std::move(player), clip, false});
            // Posted under the mutex: once a stop is requested the owner may
            // go away, and nothing is posted to it after that.
            QCoreApplication::postEvent(m_owner, new PlayerCreatedEvent);
        }
    }
}

// ---- private part

SequencePlayer::SequencePlayerPrivate::SequencePlayerPrivate(SequencePlayer *owner, MediaPlayerWidget *widget)
    : QObject(owner), q(owner), widget(widget)
{
    // Stands in wherever an entry has nothing to show, so it exists from the start. The size holds
    // until rebuild() takes over that of the first entry's clip.
    gapPlayer = new ImagePlayer(widget, this);
    gapPlayer->setSize(Media::FrameSize(1920, 1080));
    // Emitted by seek on the pacing thread with the private mutex held: the
    // slot must run later, on the GUI thread.
    connect(this, &SequencePlayerPrivate::newPlayerNeeded, this, &SequencePlayerPrivate::onNewPlayerNeeded,
            Qt::QueuedConnection);
    Settings *settings = Settings::instance();
    const int count = settings->value(maximumPlayerCountKey(), 10).toInt();
    // Brings the setting into the range 2 to 50: 1 becomes 2, 3 stays 3, 80 becomes 50. Two is
    // what preroll needs, one player for the current entry and one for the next.
    maxPlayers = count > 50 ? 50 : count < 3 ? 2 : count;
    preroll = settings->value(prerollPlayersKey(), true).toBool();
    asyncPlayers = settings->value(asyncPlayersKey(), true).toBool();
    // Without asynchronous creation there is no thread object, so code that uses it tests the
    // pointer as well as the setting.
    if (asyncPlayers) {
        creationThread = std::make_unique<PlayerCreationThread>(this, widget);
        creationThread->start();
    }
    qDebug() << "SequencePlayer:";
    qDebug() << "  maximum number of players (maximum-player-count):" << maxPlayers;
    qDebug() << "            preroll players (preroll-players):     " << preroll;
    qDebug() << "      async player creation (async-players):       " << asyncPlayers;
}

// Ends the creation thread without letting slow media hold up the closing: it gets two seconds,
// after which the thread object is let go to finish by itself.
SequencePlayer::SequencePlayerPrivate::~SequencePlayerPrivate()
{
    if (!creationThread)
        return;
    qDebug() << "PlayerCreationThread >> DTOR";
    // Read before the stop is requested, since the thread may end at any moment after that.
    const bool wasRunning = creationThread->isRunning();
    creationThread->requestStop();
    const bool ended = creationThread->wait(2000);
    qDebug() << "PlayerCreationThread << DTOR";
    if (wasRunning && !ended) {
        qDebug() << "\nPlayerCreationThread - not shutdown";
        // Still opening media: it ends by itself without touching this side
        // again, and goes away once it has.
        PlayerCreationThread *thread = creationThread.release();
        thread->setParent(nullptr);
        connect(thread, &QThread::finished, thread, &QObject::deleteLater);
        // The thread may have finished before the connection was made, and the signal would then
        // be missed. Calling deleteLater twice does no harm, as the object is deleted once.
        if (thread->isFinished())
            thread->deleteLater();
    }
}

// Reached through the queued signal of seek() and through the creation thread's event. The
// position is restored only if the assignment changed something, because restoring makes the
// picture be shown again and sets the speed anew.
void SequencePlayer::SequencePlayerPrivate::onNewPlayerNeeded()
{
    qDebug() << "SequencePlayer::needNewPlayer" << QThread::currentThread();
    q->storeCurrentPos();
    if (q->assignPlayers())
        q->restoreCurrentPos();
}

bool SequencePlayer::SequencePlayerPrivate::event(QEvent *event)
{
    if (event->type() == PlayerCreatedEvent::EventType) {
        if (!static_cast<PlayerCreatedEvent *>(event)->failed) {
            qDebug() << "player created";
            // The assignment finds the new player through playerForClip(), which collects it from
            // the creation thread.
            onNewPlayerNeeded();
            return true;
        }
        // One event can collect the failures of several clips. The events posted for the others
        // then find an empty list and leave the position alone.
        const QList<QPair<Kelm::ClipPtr, QString>> failures =
            creationThread ? creationThread->takeFailures() : QList<QPair<Kelm::ClipPtr, QString>>();
        if (!failures.isEmpty()) {
            q->storeCurrentPos();
            for (const auto &failure : failures)
                replaceCards(failure.first, failure.second);
            q->restoreCurrentPos();
        }
        return true;
    }
    return QObject::event(event);
}

// The opening text is given only if createPlayerForClip() would open the clip through its proxy;
// the two conditions here have to match the ones there.
QString SequencePlayer::SequencePlayerPrivate::cardText(const Kelm::ClipPtr &clip, bool opening) const
{
    if (!opening || !clip || clip->proxyPath().isEmpty()
        || !Settings::instance()->value(playProxyFileKey(), true).toBool())
        return QString();
    return HttpFileStreamer::openingText();
}

// Exchanges the cards of a clip for ones with the given text, here the reason why its player could
// not be made. Full players and the gap player are left as they are.
void SequencePlayer::SequencePlayerPrivate::replaceCards(const Kelm::ClipPtr &clip, const QString &text)
{
    QList<ControlInterface *> doomed;
    {
        QMutexLocker lock(&mutex);
        for (int i = 0; i < players.size(); ++i) {
            auto *old = qobject_cast<ImagePlayer *>(players.at(i));
            if (!old || old == gapPlayer || old->clip() != clip)
                continue;
            // A new card, not new words on the old one: the pacing thread may
            // be reading the old card right now.
            auto *card = new ImagePlayer(widget, this);
            card->setClip(clip, text);
            // A card with the same text would look no different, so the old one stays and its
            // records are not touched.
            if (card->text() == old->text()) {
                delete card;
                continue;
            }
            // List and records change in the same locked step, so the pacing thread finds either
            // the old card everywhere or the new one.
            players[i] = card;
            for (EntryRecord *record : qAsConst(records)) {
                if (record->player == old)
                    record->player = card;
            }
            doomed.append(old);
        }
    }
    // Called with the mutex released: deleting may have to wait for a fetch, and getFrame() takes
    // the mutex while it holds the fetch lock, so the two would block each other.
    q->deletePlayers(doomed, false);
}

void SequencePlayer::SequencePlayerPrivate::initNewSequence()
{
    q->rebuild();
}

void SequencePlayer::SequencePlayerPrivate::onSequenceEntriesChanged()
{
    q->rebuild();
}

void SequencePlayer::SequencePlayerPrivate::onEntryAdded(Kelm::SequenceEntry db_entry, int pos)
{
    qDebug() << "SequencePlayer::onEntryAdded" << db_entry.key() << pos;
    // Must come before the records change, since the position is looked up in the list as it was.
    q->storeCurrentPos();
    {
        QMutexLocker lock(&mutex);
        q->addEntry(db_entry, pos);
    }
    q->updateFrameCounts();
    q->restoreCurrentPos();
    qDebug() << "There are" << records.size();
    // Emitted with the mutex released, so that a slot may ask this player for its state or its
    // players.
    emit q->durationChanged();
    emit q->stateChanged(q->state());
}

// Drops the entry's record but not its player: that stays in the player list until the next
// assignment finds it unused. If the position was in the removed entry, restoring finds no match
// and goes to frame 0.
void SequencePlayer::SequencePlayerPrivate::onEntryRemoved(Kelm::SequenceEntry db_entry, int pos)
{
    qDebug() << "SequencePlayer::onEntryRemoved" << db_entry.key() << pos;
    q->storeCurrentPos();
    {
        QMutexLocker lock(&mutex);
        int index = -1;
        for (int i = 0; i < records.size() && index < 0; ++i) {
            if (records.at(i)->position == db_entry.key())
                index = i;
        }
        // The record of the entry itself; the index only when the entry's
        // position value is unknown to this list.
        if (index < 0 && pos >= 0 && pos < records.size())
            index = pos;
        if (index >= 0) {
            EntryRecord *record = records.takeAt(index);
            // Counted after the record was taken out, so these are the other users of the clip. If
            // two entries play it, removing one counts 1 and the clip stays connected for the
            // other; at 0 it is disconnected.
            const auto users = std::count_if(records.cbegin(), records.cend(),
                                             [&](const EntryRecord *r) { return r->clip == record->clip; });
            if (record->clip && users < 1)
                record->clip->disconnectValueChanged(this, SLOT(onClipChanged(Kelm::Field)));
            delete record;
        }
    }
    q->updateFrameCounts();
    q->restoreCurrentPos();
    emit q->durationChanged();
    emit q->stateChanged(q->state());
}

// The sum of the lengths does not depend on the order, so the frame counts stay. The position
// follows the entry it was in to that entry's new place.
void SequencePlayer::SequencePlayerPrivate::onEntryMoved(Kelm::SequenceEntry db_entry, int from, int to)
{
    qDebug() << "SequencePlayer::onEntryMoved" << db_entry.key() << from << to;
    q->storeCurrentPos();
    {
        QMutexLocker lock(&mutex);
        if (from >= 0 && from < records.size() && to >= 0 && to < records.size())
            records.move(from, to);
        else
            qWarning() << "SequencePlayer::onEntryMoved: no such entry index" << from << to;
    }
    q->restoreCurrentPos();
}

void SequencePlayer::SequencePlayerPrivate::onEntryInChanged(Kelm::SequenceEntry db_entry, bool setFrame)
{
    qDebug() << "SequencePlayer::onEntryInChanged" << db_entry.key();
    onEntryBoundChanged(db_entry, setFrame, false);
}

void SequencePlayer::SequencePlayerPrivate::onEntryOutChanged(Kelm::SequenceEntry db_entry, bool setFrame)
{
    qDebug() << "SequencePlayer::onEntryOutChanged" << db_entry.key();
    onEntryBoundChanged(db_entry, setFrame, true);
}

// With setFrame the position jumps to the edited bound; without it, the position stays on the clip
// frame it had, as far as the new bounds still include it.
void SequencePlayer::SequencePlayerPrivate::onEntryBoundChanged(const Kelm::SequenceEntry &entry, bool setFrame,
                                                               bool isOut)
{
    if (!setFrame)
        q->storeCurrentPos();
    qint64 jumpTo = -1;
    {
        QMutexLocker lock(&mutex);
        qint64 before = 0;
        for (EntryRecord *record : qAsConst(records)) {
            if (record->position == entry.key()) {
                // Updated before the length is read, so that a jump to the out point uses the new
                // length.
                SequencePlayer::updateRecordFrames(record, entry);
                // With 100 frames before the entry and a new length of 50, a change of the out
                // point jumps to frame 149, the entry's last, and a change of the in point to
                // frame 100, its first.
                jumpTo = isOut ? before + record->length() - 1 : before;
                break;
            }
            before += record->length();
        }
    }
    q->updateFrameCounts();
    if (setFrame) {
        // Still -1 if no record has the entry's key; the position is then left where it is.
        if (jumpTo >= 0) {
            currentFrame = qint32(jumpTo);
            // The picture follows the position, so that it never trails the
            // timecode reported for it.
            q->showPosition();
        }
        emit q->durationChanged();
    } else {
        q->restoreCurrentPos();
    }
}

// Brings the records of a clip up to date once it has been loaded or has changed validity. A
// record added before that could not compute its in and out frames.
void SequencePlayer::SequencePlayerPrivate::onClipChanged(Kelm::Field field)
{
    if (field != Kelm::ValidityField && field != Kelm::ServerMessageField)
        return;
    auto *clip = qobject_cast<Kelm::Clip *>(sender());
    if (!clip || !clip->isValid() || !sequence)
        return;
    // The sequence's entries are read before the private mutex is taken: the
    // sequence may announce changes while it holds its own lock.
    const QList<Kelm::SequenceEntry> entries = sequence->entries();
    bool changed = false;
    {
        QMutexLocker lock(&mutex);
        for (EntryRecord *record : qAsConst(records)) {
            if (record->clip.data() != clip)
                continue;
            // A card made while the clip was not loaded shows nothing: the
            // next seek into the entry asks for a player of the loaded clip.
            if (record->player && !record->player->isValid())
                record->player = nullptr;
            // A clip may be in the sequence several times with different bounds, so each record is
            // matched to its own entry by key.
            for (const Kelm::SequenceEntry &entry : entries) {
                if (entry.key() == record->position && entry.clip())
                    changed = SequencePlayer::updateRecordFrames(record, entry) || changed;
            }
        }
    }
    if (changed) {
        q->updateFrameCounts();
        emit q->durationChanged();
    }
}

// ---- the player

SequencePlayer::SequencePlayer(MediaPlayerWidget *widget, QObject *parent)
    : FilePlayer(widget, parent), d(new SequencePlayerPrivate(this, widget))
{
}

SequencePlayer::~SequencePlayer()
{
    qDebug() << "SequencePlayer DTOR";
    // The pacing thread lets go of this player before its entry players go.
    if (MediaPlayerWidget *w = widget(); w && w->controlInterface() == this)
        w->setControlInterface(nullptr);
    // Works on the lists and locks in d, so it comes before d is deleted. Deleting d then ends the
    // creation thread and takes the gap player, its child, along.
    reset();
    delete d;
    d = nullptr;
}

Kelm::SequencePtr SequencePlayer::sequence() const
{
    return d->sequence;
}

// The list is a copy taken under the mutex, but the players in it still belong to this object: a
// later assignment or reset may delete them.
QList<ControlInterface *> SequencePlayer::entryPlayers() const
{
    QMutexLocker lock(&d->mutex);
    return d->players;
}

ControlInterface *SequencePlayer::currentEntryPlayer() const
{
    QMutexLocker lock(&d->mutex);
    EntryRecord *record = current();
    return record ? record->player : nullptr;
}

ImagePlayer *SequencePlayer::gapPlayer() const
{
    return d->gapPlayer;
}

int SequencePlayer::maxPlayers() const
{
    return d->maxPlayers;
}

bool SequencePlayer::prerollPlayers() const
{
    return d->preroll;
}

bool SequencePlayer::asyncPlayers() const
{
    return d->asyncPlayers;
}

// Takes no lock itself; the caller holds the mutex, and must keep it for as long as it uses the
// record.
SequencePlayer::EntryRecord *SequencePlayer::current(int *offset) const
{
    return recordAt(d->currentFrame, offset);
}

// Takes the length of each record off the frame until the rest falls inside one. With lengths 50,
// 30 and 20, frame 60 leaves 10 and gives the second record with offset 10. Frame 100 lies past
// the end: the result is null and the offset is not written.
SequencePlayer::EntryRecord *SequencePlayer::recordAt(qint64 frame, int *offset) const
{
    qint64 p = frame;
    for (EntryRecord *record : qAsConst(d->records)) {
        if (p < record->length()) {
            if (offset)
                *offset = int(p);
            return record;
        }
        p -= record->length();
    }
    return nullptr;
}

ControlInterface *SequencePlayer::currentPlayerLocked() const
{
    // A placeholder of a clip that is not loaded has nothing to show: the gap
    // stands in, so that the picture never stays behind on the entry before.
    EntryRecord *record = current();
    // Not null in either case, so callers use the result without a test. They hold the mutex while
    // it is chosen.
    return record && record->player && record->player->isValid() ? record->player : d->gapPlayer;
}

bool SequencePlayer::isValid()
{
    QMutexLocker lock(&d->mutex);
    return currentPlayerLocked()->isValid();
}

// An absent or invalid sequence decides the state before the base class is asked, whatever the gap
// player could show.
PreviewInterface::State SequencePlayer::state()
{
    if (!d->sequence || !d->sequence->isValid())
        return Invalid;
    return FilePlayer::state();
}

bool SequencePlayer::readsOverNetwork()
{
    QMutexLocker lock(&d->mutex);
    return currentPlayerLocked()->readsOverNetwork();
}

bool SequencePlayer::hasNewFrame()
{
    // The pacing thread shows a frame at the same place again when the
    // answer changes: after an entry's player or card was swapped in, the
    // next answer differs from the one before, whatever that was, so the
    // picture shown is always the current player's.
    const bool fresh = d->newFrameOnce ? true : !d->lastNewFrame;
    // The usual answer is true. When restoreCurrentPos() has cleared the flag, a last answer of
    // true gives false once, then true again. If the flag is cleared again right after that false,
    // the next answer is true, which still differs.
    d->newFrameOnce = true;
    d->lastNewFrame = fresh;
    return fresh;
}

FrameInput *SequencePlayer::currentInput()
{
    QMutexLocker lock(&d->mutex);
    return currentPlayerLocked()->input();
}

int SequencePlayer::currentFrame()
{
    return d->currentFrame;
}

void SequencePlayer::shutdown()
{
    QMutexLocker lock(&d->mutex);
    for (ControlInterface *player : qAsConst(d->players))
        player->shutdown();
}

void SequencePlayer::setInputSpeed(double speed)
{
    d->normalSpeed = speed == 1.0;
    QMutexLocker lock(&d->mutex);
    for (ControlInterface *player : qAsConst(d->players))
        player->setInputSpeed(speed);
}

// Sets the position and finds the entry under it, then passes the seek on to that entry's player
// in clip frames. Near the end of an entry it also sees to a player for the next one.
bool SequencePlayer::seek(int frame, bool relative)
{
    // rebuild() and assignPlayers() release the mutex between their steps, when the lists may be
    // half done. Holding the mutex alone would not be enough, so seeks are refused for that time.
    if (d->rebuilding || d->assigning)
        return false;
    // From the first accepted seek on there is a position worth keeping, and storing and restoring
    // it take effect.
    d->positionSet = true;
    QMutexLocker lock(&d->mutex);
    const qint64 duration = frameCount();
    // Added up in 64 bits, so that a large relative step cannot overflow before it is limited.
    qint64 position = relative ? qint64(d->currentFrame) + frame : qint64(frame);
    // With 100 frames, a seek to 120 ends at 99. An empty sequence gives -1 here, which the next
    // step raises to 0.
    if (position > duration - 1)
        position = duration - 1;
    // Before the first frame there is nothing to show either.
    position = qBound<qint64>(0, position, std::numeric_limits<qint32>::max());
    d->currentFrame = qint32(position);

    qint64 p = position;
    bool queueNext = false;
    bool entryTookSeek = false;
    const QDateTime now = QDateTime::currentDateTimeUtc();
    for (int i = 0; i < d->records.size(); ++i) {
        EntryRecord *record = d->records.at(i);
        // Once the next entry is being queued, the remaining offset belongs to the entry before it
        // and must not be compared with this one's length.
        if (!queueNext && p >= record->length()) {
            p -= record->length();
            continue;
        }
        record->lastUsed = now;
        // assignPlayers() passes over records that are not wanted, so this has to be set before
        // the signal asks for a player.
        record->wanted = true;
        if (!record->player) {
            if (ControlInterface *found = playerForClip(record->clip)) {
                qDebug() << " - re-using existing player";
                record->player = found;
            } else {
                // The signal is queued, so the assignment runs after this seek. Until a player is
                // there, the gap player shows.
                emit d->newPlayerNeeded();
            }
        }
        // The next entry gets a player ahead of time but no seek, since the position has not
        // reached it.
        if (queueNext)
            break;
        if (record->player && record->player->isValid()) {
            // The offset in the entry becomes a frame of the clip: with an in frame of 20 and an
            // offset of 10, the player seeks to 30.
            record->player->seek(int(record->inFrame + p), false);
            entryTookSeek = true;
        }
        if (!d->preroll)
            break;
        // Frames left in the entry, the current one included. With in 20, out 69 and offset 10
        // that is 40; at 25 frames per second the limit of two seconds is 50, so the next entry is
        // prepared. Without a clip the limit is 0 and nothing is prepared.
        const qint64 left = qint64(record->outFrame) - record->inFrame - p + 1;
        const int fps = record->clip ? record->clip->startTimecode().frameRate().nominalFps() : 0;
        if (left >= 2 * qint64(fps) || i + 1 >= d->records.size())
            break;
        // Keeps the seeks during the last two seconds from asking again for each frame. Eviction
        // clears the mark, after which the entry can be queued anew.
        if (d->records.at(i + 1)->wanted) {
            qDebug() << "queuing up next - already queued";
            break;
        }
        qDebug() << "queuing up next";
        queueNext = true;
    }
    // The gap player covers the sequence's whole period, so it takes the sequence position and not
    // a clip frame.
    if (!entryTookSeek)
        d->gapPlayer->seek(int(position), false);
    return true;
}

Media::Frame SequencePlayer::getFrame()
{
    // The private mutex is held only to choose the entry player: a fetch may
    // wait on a proxy server, and the GUI thread takes the mutex for every
    // question it asks. The fetch lock keeps the player alive instead: whoever
    // deletes the player being fetched aborts the fetch and takes that lock.
    QMutexLocker fetching(&d->fetchLock);
    // The fetch lock is taken first and the mutex second. Code that needs both has to keep this
    // order, or the threads can block each other.
    ControlInterface *player = nullptr;
    {
        QMutexLocker lock(&d->mutex);
        player = currentPlayerLocked();
        // Set under the mutex, in the same step as the choice. Whoever takes a player off the
        // lists under that mutex therefore sees afterwards whether it had been chosen.
        d->fetching = player;
    }
    // The picture is handed on at once, never held back behind the sound, so
    // that it always belongs to the position the timecode reports.
    Media::Frame frame = player->getFrame();
    // Cleared while the fetch lock is still held, so that whoever gets the lock next does not find
    // a fetch that is over.
    d->fetching = nullptr;
    return frame;
}

// Returns with the fetch lock held, and the caller has to unlock it. Must not be called with the
// private mutex held, as getFrame() may be waiting for that mutex while it owns the fetch lock.
void SequencePlayer::lockOutFetch()
{
    // A fetch of an entry player that waits on a server gives up at once; the
    // pacing thread's next tick fetches again.
    while (!d->fetchLock.tryLock(10)) {
        // Null for the short time before getFrame() has chosen a player. There is nothing to abort
        // then, and the loop looks again 10 ms later.
        if (d->fetching.load()) {
            if (MediaPlayerWidget *w = widget(); w && w->playerThread())
                w->playerThread()->abortFetch();
        }
    }
}

// Deletes players the caller has already taken off the lists and records, with the private mutex
// released.
void SequencePlayer::deletePlayers(const QList<ControlInterface *> &players, bool resetFirst)
{
    // Each is out of every list already, so no later fetch chooses it; only the
    // one under way may still read it.
    if (!players.isEmpty() && players.contains(d->fetching.load())) {
        // Holding the lock for a moment is enough: once the fetch under way has ended, no later
        // one can choose these players.
        lockOutFetch();
        d->fetchLock.unlock();
    }
    for (ControlInterface *player : players) {
        if (resetFirst)
            player->reset();
        delete player;
    }
}

void SequencePlayer::setSequence(Kelm::SequencePtr sequence)
{
    // Setting the same sequence again keeps the players and the position.
    if (sequence == d->sequence)
        return;
    // Runs while the old sequence is still stored, because it disconnects the signals of that one.
    reset();
    d->sequence = sequence;
    {
        QMutexLocker lock(&d->mutex);
        // Position values and ids of the old sequence could also occur in the new one and would
        // restore an unrelated place.
        d->storedEntryPosition = d->storedEntryId = d->storedClipFrame = -1;
        d->storedSpeed = 0.0;
    }
    if (!sequence || !sequence->isValid()) {
        emit stateChanged(Invalid);
        return;
    }
    setStartTime(sequence->startTimecode());
    Kelm::Sequence *s = sequence.data();
    // The slots belong to d, so reset() can cut all these connections at once by naming the
    // sequence and d.
    connect(s, &Kelm::Sequence::entryAdded, d, &SequencePlayerPrivate::onEntryAdded);
    connect(s, &Kelm::Sequence::entryRemoved, d, &SequencePlayerPrivate::onEntryRemoved);
    connect(s, &Kelm::Sequence::entryMoved, d, &SequencePlayerPrivate::onEntryMoved);
    connect(s, &Kelm::Sequence::entryInChanged, d, &SequencePlayerPrivate::onEntryInChanged);
    connect(s, &Kelm::Sequence::entryOutChanged, d, &SequencePlayerPrivate::onEntryOutChanged);
    connect(s, &Kelm::Sequence::entriesChanged, d, &SequencePlayerPrivate::onSequenceEntriesChanged);
    // Fills the records and gives the first entry a player before the new medium is announced.
    d->initNewSequence();
    announceNewMedia();
    emit stateChanged(state());
}

void SequencePlayer::reset()
{
    // Comes first, so that no change of the sequence adds records while the lists are being
    // emptied.
    if (d->sequence)
        disconnect(d->sequence.data(), nullptr, d, nullptr);
    QList<ControlInterface *> players;
    QList<EntryRecord *> records;
    {
        QMutexLocker lock(&d->mutex);
        // Swapped out under the mutex, which puts the players beyond the reach of the pacing
        // thread; they can then be deleted without it.
        players.swap(d->players);
        records.swap(d->records);
        d->currentFrame = 0;
        d->positionSet = false;
    }
    FilePlayer::reset();
    deletePlayers(players, true);
    qDeleteAll(records);
}

// Computes the entry's in and out as frames counted from the clip's start, and returns whether
// either changed. Without a loaded clip the record keeps its values. The out frame is at least 0
// and at least the in frame: in 50 with out 30 gives out 50, a single frame.
bool SequencePlayer::updateRecordFrames(EntryRecord *record, const Kelm::SequenceEntry &entry)
{
    if (!record->clip || !record->clip->isValid() || !entry.clip())
        return false;
    const Media::Timecode start = entry.clip()->startTimecode();
    // Counted on through the clip's whole length: a live capture runs longer
    // than half a day.
    const Media::TimecodePeriod clipPeriod = entry.clip()->period();
    const qint64 length = clipPeriod.isValid() ? clipPeriod.frameCount() : 0;
    const qint32 in = clampFrames(Media::Timecode::framesFrom(start, entry.inTimecode(), length));
    // An out before the in still leaves the entry one frame long: a record
    // of no length would shift every later entry.
    const qint32 out =
        qMax(in, qMax(0, clampFrames(Media::Timecode::framesFrom(start, entry.outTimecode(), length))));
    const bool changed = in != record->inFrame || out != record->outFrame;
    record->inFrame = in;
    record->outFrame = out;
    return changed;
}

// Makes the record of an entry; the caller holds the mutex. The record gets no player here, which
// is left to seek() and assignPlayers().
void SequencePlayer::addEntry(const Kelm::SequenceEntry &entry, int pos)
{
    qDebug() << "SequencePlayer::addEntry";
    auto *record = new EntryRecord;
    record->position = entry.key();
    record->entryId = entry.record().sequenceEntryID();
    record->clip = entry.clip();
    if (record->clip) {
        // Disconnecting first leaves one connection for the clip, however many entries play it.
        // Otherwise the slot would run once per entry for each change.
        record->clip->disconnectValueChanged(d, SLOT(onClipChanged(Kelm::Field)));
        record->clip->connectValueChanged(d, SLOT(onClipChanged(Kelm::Field)));
    }
    // A position of -1, or one at or past the end, appends.
    if (pos >= 0 && pos < d->records.size())
        d->records.insert(pos, record);
    else
        d->records.append(record);
    updateRecordFrames(record, entry);
}

// Has to follow each change of the records' number or lengths, as seek() limits the position by
// the count set here. It takes the mutex itself, so callers release theirs first.
void SequencePlayer::updateFrameCounts()
{
    QMutexLocker lock(&d->mutex);
    qint64 duration = 0;
    for (const EntryRecord *record : qAsConst(d->records))
        duration += record->length();
    setFrameCount(duration);
    if (!d->sequence)
        return;
    const Media::Timecode start = d->sequence->startTimecode();
    const Media::FrameRate rate = start.frameRate();
    setFrameRate(rate);
    setStartTime(start);
    // The out time is that of the last frame, not the one after it: start frame 1000 with 250
    // frames gives 1249. The lower limit matters for an empty sequence starting at 0, which would
    // give -1.
    setOutTime(Media::Timecode::fromFrames(qMax<qint64>(0, startFrame() + duration - 1), rate));
    d->gapPlayer->setPeriod(Media::TimecodePeriod(start, d->sequence->endTimecode()));
}

// Remembers the position as an entry and a frame of its clip rather than a sequence frame, so that
// it survives changes to the entries before it.
void SequencePlayer::storeCurrentPos()
{
    if (!d->positionSet)
        return;
    QMutexLocker lock(&d->mutex);
    // Stays at -1 if no record lies under the position, and restoreCurrentPos() then goes to frame
    // 0.
    d->storedEntryPosition = d->storedEntryId = d->storedClipFrame = -1;
    // Kept along with the position, because restoring moves the transport and sets the speed
    // afterwards.
    d->storedSpeed = widget() ? widget()->speed() : 0.0;
    // A jump asked for and not yet taken up by the pacing loop is where the
    // transport is going: a player swapped in meanwhile must not put it back.
    qint32 asked = 0;
    const bool jumping = widget() && widget()->controlInterface() == this && widget()->playerThread()
                         && widget()->playerThread()->pendingJump(&asked);
    int offset = 0;
    // Clamped as seek() clamps: a jump past the end shows the last frame.
    const qint64 target = jumping ? qBound<qint64>(0, asked, qMax<qint64>(0, frameCount() - 1)) : 0;
    if (EntryRecord *record = jumping ? recordAt(target, &offset) : current(&offset)) {
        d->storedEntryPosition = record->position;
        d->storedEntryId = record->entryId;
        // For an entry that begins at frame 100 with in frame 20, position 110 is stored as clip
        // frame 30. After 40 frames are inserted before the entry, restoring gives 140 + 10 = 150.
        d->storedClipFrame = record->inFrame + offset;
    }
}

// Looks up the stored entry in the changed list and turns the stored clip frame back into a
// sequence position. If the entry is gone, the position becomes 0.
void SequencePlayer::restoreCurrentPos()
{
    qDebug() << "restoreCurrentPos >>>";
    if (d->positionSet) {
        qint64 position = 0;
        {
            QMutexLocker lock(&d->mutex);
            if (d->storedEntryPosition != -1 && d->storedClipFrame != -1) {
                qint64 before = 0;
                for (const EntryRecord *record : qAsConst(d->records)) {
                    // Entries not stored yet carry no id: only real ids (from 1) match.
                    const bool match = (d->storedEntryId > 0 && d->storedEntryId == record->entryId)
                                       || d->storedEntryPosition == record->position;
                    if (match) {
                        // Limited to the entry's present bounds: with clip frame 30 stored and the
                        // in frame moved to 35, the position becomes the entry's first frame.
                        position = before + qBound(record->inFrame, d->storedClipFrame, record->outFrame)
                                   - record->inFrame;
                        break;
                    }
                    before += record->length();
                }
            }
        }
        // Before the jump is asked for: the pacing thread may take it up at
        // once, and must find the frame new.
        d->newFrameOnce = false;
        if (MediaPlayerWidget *w = widget(); w && w->controlInterface() == this)
            w->setSpeed(d->storedSpeed);
        d->currentFrame = qint32(position);
        showPosition();
    }
    qDebug() << "restoreCurrentPos <<<";
}

void SequencePlayer::showPosition()
{
    // Only the widget's own player moves its picture: another player may be
    // showing in it.
    MediaPlayerWidget *w = widget();
    // The widget works in timecodes, so the position is counted on from the sequence's start: with
    // start frame 90000, position 50 is shown as frame 90050.
    if (w && w->controlInterface() == this)
        w->setCurrentTimecode(
            Media::Timecode::fromFrames(startFrame() + qint64(d->currentFrame), frameRate()));
}

// Matches the records to the sequence's entries again. Records of entries that remain are reused
// with their players and times of use, so an unchanged clip need not be opened again.
void SequencePlayer::rebuild()
{
    if (!d->sequence)
        return;
    qDebug() << "SequencePlayer::onSequenceEntriesChanged";
    d->rebuilding = true;
    storeCurrentPos();
    // Read before the mutex is taken, as in onClipChanged(), because the sequence may hold a lock
    // of its own.
    const QList<Kelm::SequenceEntry> entries = d->sequence->entries();
    QList<EntryRecord *> old;
    {
        QMutexLocker lock(&d->mutex);
        old.swap(d->records);
        for (const Kelm::SequenceEntry &entry : entries) {
            auto reused = std::find_if(old.begin(), old.end(),
                                       [&](const EntryRecord *r) { return r->position == entry.key(); });
            if (reused != old.end()) {
                d->records.append(*reused);
                // Taken out of the old list so that the clean-up below does not delete it and no
                // second entry can claim the same record.
                old.erase(reused);
            } else {
                addEntry(entry, -1);
            }
        }
    }
    updateFrameCounts();
    if (!entries.isEmpty() && entries.first().clip() && entries.first().clip()->isValid()) {
        const Media::FrameSize size = entries.first().clip()->videoEssenceData().size();
        // A clip may be valid without a usable picture size; the gap player then keeps the size it
        // has.
        if (size.width() > 0 && size.height() > 0) {
            // A new size replaces the gap's input, which a fetch may be reading.
            lockOutFetch();
            {
                // The fetch lock is already held here, so the two are taken in the same order as
                // in getFrame().
                QMutexLocker lock(&d->mutex);
                d->gapPlayer->setSize(size);
                d->gapPlayer->setPeriod(
                    Media::TimecodePeriod(d->sequence->startTimecode(), d->sequence->endTimecode()));
            }
            d->fetchLock.unlock();
        }
    }
    // What is left are the records of entries that are gone. Their players are still in the player
    // list and go with the next assignment that finds them unused.
    qDeleteAll(old);
    bool assign = false;
    {
        QMutexLocker lock(&d->mutex);
        // The first entry is given a player before any seek asks for one, so that a newly set
        // sequence has something to show.
        if (!d->records.isEmpty() && !d->records.first()->player) {
            d->records.first()->lastUsed = QDateTime::currentDateTimeUtc();
            d->records.first()->wanted = true;
            assign = true;
        }
    }
    if (assign)
        assignPlayers();
    // Cleared before the position is restored, since the seek that follows from it would otherwise
    // be refused.
    d->rebuilding = false;
    restoreCurrentPos();
    emit durationChanged();
}

// Runs on the creation thread or on the GUI thread, so it uses its arguments and the settings but
// no state of a sequence player. The new player has no parent and belongs to the caller; null
// means that the clip cannot be played now.
ControlInterface *SequencePlayer::createPlayerForClip(Kelm::ClipPtr clip, MediaPlayerWidget *widget, QString *failure)
{
    if (!clip || !clip->isValid())
        return nullptr;
    const bool proxyFirst = Settings::instance()->value(playProxyFileKey(), true).toBool();
    // If the proxy is preferred and does not open, the local file is not tried instead: the result
    // is null, with the reason in failure.
    if (proxyFirst && !clip->proxyPath().isEmpty()) {
        auto *streamer = new HttpFileStreamer(widget, nullptr);
        streamer->setClip(clip);
        if (streamer->isValid())
            return streamer;
        // Read before the streamer is deleted, as the reason is kept there.
        if (failure)
            *failure = streamer->openFailure();
        delete streamer;
        qWarning() << "The proxy file for" << clip->displayName(0) << "is not available.";
        return nullptr;
    }
    const MountUtils::ClipPaths paths = MountUtils::mountedFilePaths(LiveClipFiles(clip));
    if (paths.mainPath.isEmpty() || !QFileInfo::exists(paths.mainPath)) {
        qWarning() << "SequencePlayer: no media file for" << clip->displayName(0);
        return nullptr;
    }
    auto *player = new LocalFilePlayer(widget, nullptr);
    player->setClip(clip, paths.mainPath, paths.audioPaths);
    return player;
}

// Looks for a player in order of worth: a full one in use, one the creation thread has finished,
// then a valid card. Putting the card last is what lets a finished player take its place. The
// caller holds the mutex, as the player list may grow here.
ControlInterface *SequencePlayer::playerForClip(const Kelm::ClipPtr &clip)
{
    if (!clip || !clip->isValid())
        return nullptr;
    for (ControlInterface *player : qAsConst(d->players)) {
        bool full = false;
        if (clipOfPlayer(player, &full) == clip && full)
            return player;
    }
    if (d->asyncPlayers && d->creationThread) {
        if (ControlInterface *player = d->creationThread->getPlayer(clip)) {
            // The creation thread has given up the player, and from here on this list owns it.
            d->players.append(player);
            return player;
        }
    }
    for (ControlInterface *player : qAsConst(d->players)) {
        bool full = true;
        if (clipOfPlayer(player, &full) == clip && !full && player->isValid())
            return player;
    }
    return nullptr;
}

// Gives each wanted record a player or a card, then removes players that are unused or too many.
// It finds what exists under the mutex, opens media without it, and takes it again to assign.
// Returns whether anything changed, which tells the caller to show the position again.
bool SequencePlayer::assignPlayers()
{
    struct Request
    {
        ControlInterface *player = nullptr;
        Kelm::ClipPtr clip;
        bool used = false;
    };
    // Makes seek() refuse calls until the end, including the time when the mutex is released.
    d->assigning = true;
    bool changed = false;
    const bool async = d->asyncPlayers && d->creationThread;
    QList<Request> requests;
    QList<QPair<Kelm::ClipPtr, QString>> failures;
    const auto failureOf = [&failures](const Kelm::ClipPtr &clip) {
        for (const auto &failure : qAsConst(failures)) {
            if (failure.first == clip)
                return failure.second;
        }
        return QString();
    };
    {
        QMutexLocker lock(&d->mutex);
        for (EntryRecord *record : qAsConst(d->records)) {
            if (!record->wanted)
                continue;
            if (ControlInterface *found = playerForClip(record->clip)) {
                // Also true when a record holds a card and the full player has since arrived.
                if (found != record->player) {
                    qDebug() << "swapping in full player";
                    record->player = found;
                    changed = true;
                }
            } else if (!async && record->clip) {
                // Entries that play the same clip share one request and later one player.
                const bool asked = std::any_of(requests.cbegin(), requests.cend(),
                                               [&](const Request &r) { return r.clip == record->clip; });
                if (!asked)
                    requests.append(Request{nullptr, record->clip, false});
            }
        }
    }
    // Made outside the mutex: opening media takes its time, and the pacing
    // thread keeps showing pictures meanwhile.
    for (Request &request : requests) {
        QString failure;
        request.player = createPlayerForClip(request.clip, widget(), &failure);
        if (!request.player) {
            failures.append(qMakePair(request.clip, failure));
            // Without its clip the request matches no record below, so those records get a card
            // that carries the failure text.
            request.clip.reset();
        }
    }
    QList<ControlInterface *> doomed;
    {
        QMutexLocker lock(&d->mutex);
        for (EntryRecord *record : qAsConst(d->records)) {
            // Checked anew, because the mutex was released while media was being opened.
            if (!record->wanted || record->player)
                continue;
            if (!async) {
                for (Request &request : requests) {
                    if (request.clip && request.clip == record->clip) {
                        record->player = request.player;
                        request.used = true;
                        // Several records may take the same player, but the list must hold it
                        // once, or it would be counted twice against the maximum.
                        if (!d->players.contains(request.player))
                            d->players.append(request.player);
                    }
                }
            }
            if (record->player) {
                changed = true;
                continue;
            }
            if (async && record->clip)
                d->creationThread->request(record->clip);
            ControlInterface *placeholder = nullptr;
            for (ControlInterface *player : qAsConst(d->players)) {
                bool full = true;
                if (clipOfPlayer(player, &full) == record->clip && !full && player->isValid()) {
                    placeholder = player;
                    break;
                }
            }
            if (!placeholder) {
                // Shows in place of the entry until a full player arrives, or for good if none
                // could be made.
                auto *card = new ImagePlayer(widget(), d);
                card->setClip(record->clip, async ? d->cardText(record->clip, true) : failureOf(record->clip));
                d->players.append(card);
                placeholder = card;
            }
            record->player = placeholder;
            changed = true;
        }
        // The record that a player was made for may have gone or found another one meanwhile. Such
        // a player is in no list, so it has to be deleted here.
        for (const Request &request : qAsConst(requests)) {
            if (request.player && !request.used)
                doomed.append(request.player);
        }
        // Goes over a copy, since players are removed from the member list inside the loop.
        const QList<ControlInterface *> players = d->players;
        for (ControlInterface *player : players) {
            const bool used = std::any_of(d->records.cbegin(), d->records.cend(),
                                          [&](const EntryRecord *r) { return r->player == player; });
            if (used)
                continue;
            qDebug() << " - removing unused player:" << player;
            d->players.removeAll(player);
            doomed.append(player);
            changed = true;
        }
        if (d->players.size() > d->maxPlayers) {
            qDebug() << " - too many players.  removing oldest ones";
            while (d->players.size() > d->maxPlayers) {
                // Unused players are gone by now, so this picks among those in use. With a maximum
                // of 10 and 12 players, the two whose latest use lies furthest back go; cards
                // count too.
                ControlInterface *oldest = findOldest(d->players, d->records);
                for (EntryRecord *record : qAsConst(d->records)) {
                    if (record->player == oldest) {
                        record->player = nullptr;
                        record->lastUsed = QDateTime();
                        // Without this mark the record is passed over by later assignments until a
                        // seek wants it again, so an evicted player is not made anew straight
                        // away.
                        record->wanted = false;
                    }
                }
                d->players.removeAll(oldest);
                doomed.append(oldest);
                changed = true;
            }
        }
    }
    // No record and no list points to them any more, and the pacing thread
    // reaches entry players only through those.
    deletePlayers(doomed, false);
    d->assigning = false;
    return changed;
}
