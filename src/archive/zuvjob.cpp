/*
 * Holds one restore job locally and keeps it in step with the archive server. Edits change the
 * local copy and can start a one-second timer, whose update sends the whole record. Calls to the
 * server wait in a queue and run one at a time, each ending in callDone(). Every update ties the
 * entries to new restore item ids, and the server's reports find their entry through those ids.
 * The lock guards the entry list, not the record.
 */
#include "archive/zuvjob.h"

#include "archive/archiveserver.h"
#include "data/userdata.h"

#include <QAtomicInt>
#include <QDebug>
#include <QDir>

namespace Zuv {

namespace {

// Counts across all jobs of the process, so entries of two jobs get different ids; the first entry
// gets 1.
QAtomicInt entryCounter;

} // namespace

ZuvJob::ZuvJob(Server *server) : m_server(server ? server : Server::instance())
{
    m_record.state = JobConfiguring;
    m_refresh.setSingleShot(true);
    m_refresh.setInterval(1000);
    // Both conditions are tested when the timer fires, not when it was started: a job that has no
    // id yet, or that is being started by then, sends nothing.
    connect(&m_refresh, &QTimer::timeout, this, [this] {
        if (id() != -1 && isEditable())
            update();
    });
    // The server reports on other jobs through the same signals, so each handler first drops
    // reports whose job id is not this one's.
    connect(m_server, &Server::restoreStarted, this, &ZuvJob::onRestoreStarted);
    connect(m_server, &Server::itemStateChanged, this, &ZuvJob::onItemStateChanged);
    connect(m_server, &Server::itemProgressChanged, this, &ZuvJob::onItemProgressChanged);
    connect(m_server, &Server::restoreCompleted, this, &ZuvJob::onRestoreCompleted);
    qDebug() << "ZuvJob::CTOR";
}

ZuvJob::~ZuvJob()
{
    qDebug() << "ZuvJob::DTOR";
}

// Starts the timer only when it is idle, so a burst of edits shares one update: edits at 0, 300
// and 900 ms go out together at about 1000 ms, and the later ones do not push it back. It does
// nothing while setJobConfig() loads a record, which would otherwise be sent straight back.
void ZuvJob::touch()
{
    if (!m_loading && !m_refresh.isActive())
        m_refresh.start();
}

// With save false the name still changes and nameChanged is still emitted, but no update is
// scheduled; the new name travels with the next update sent for another reason.
void ZuvJob::setName(const QString &name, bool save)
{
    if (name == m_record.name)
        return;
    m_record.name = name;
    if (save)
        touch();
    emit nameChanged(name);
}

void ZuvJob::setRestoreTarget(const QString &target, bool save)
{
    if (target == m_record.target)
        return;
    m_record.target = target;
    if (save)
        touch();
}

// Resolves the dot segments before judging the path: "a\b/../c" becomes "a/c" and is kept, while
// "a/../../b" becomes "../b" and gives an empty string.
QString ZuvJob::cleanLocation(const QString &typed)
{
    const QString trimmed = typed.trimmed();
    if (trimmed.isEmpty())
        return QString();
    // A leading backslash needs its own test: isAbsolutePath() does not treat it as absolute on
    // every platform, yet the replacement below would turn it into a leading slash.
    if (QDir::isAbsolutePath(trimmed) || trimmed.startsWith(QLatin1Char('\\')))
        return QString();
    QString cleaned = QDir::cleanPath(QString(trimmed).replace(QLatin1Char('\\'), QLatin1Char('/')));
    if (cleaned == QLatin1String("..") || cleaned.startsWith(QLatin1String("../")))
        return QString();
    if (cleaned.split(QLatin1Char('/')).contains(QStringLiteral("..")))
        return QString();
    return cleaned == QLatin1String(".") ? QString() : cleaned;
}

bool ZuvJob::setRestoreLocation(const QString &location, bool save)
{
    const QString cleaned = cleanLocation(location);
    // An empty result has two meanings: blank input clears the folder and succeeds, whereas other
    // text that cleans to nothing is refused and leaves the stored folder as it was.
    if (cleaned.isEmpty() && !location.trimmed().isEmpty()) {
        qWarning() << "ZuvJob::setRestoreLocation: refused a location outside the restore target";
        return false;
    }
    if (cleaned != m_record.targetLocation) {
        m_record.targetLocation = cleaned;
        if (save)
            touch();
    }
    return true;
}

void ZuvJob::setStartDateTime(const QDateTime &when, bool save)
{
    if (when == m_record.time)
        return;
    m_record.time = when;
    if (save)
        touch();
}

void ZuvJob::setLinkToSource(bool link, bool save)
{
    if (link == m_record.linkToSource)
        return;
    m_record.linkToSource = link;
    if (save)
        touch();
}

// Complete and failed jobs can be edited again. The answer follows the state at once, while
// m_readOnly is set by start() only after the server has agreed.
bool ZuvJob::isEditable() const
{
    const int s = m_record.state;
    return s != JobConfigured && s != JobPending && s != JobInProgress;
}

int ZuvJob::itemCount() const
{
    QReadLocker lock(&m_lock);
    return m_entries.size();
}

// A position out of range gives a default-constructed entry.
ZuvJobEntry ZuvJob::entry(int pos) const
{
    QReadLocker lock(&m_lock);
    return m_entries.value(pos);
}

int ZuvJob::indexOf(const ZuvJobEntry &entry) const
{
    QReadLocker lock(&m_lock);
    return m_entries.indexOf(entry);
}

// A null clip matches nothing, not even an entry that holds no clip.
bool ZuvJob::containsClip(const Kelm::ClipPtr &clip) const
{
    QReadLocker lock(&m_lock);
    return std::any_of(m_entries.cbegin(), m_entries.cend(),
                       [&clip](const ZuvJobEntry &e) { return clip && e.clip().data() == clip.data(); });
}

int ZuvJob::completeCount() const
{
    QReadLocker lock(&m_lock);
    return int(std::count_if(m_entries.cbegin(), m_entries.cend(),
                             [](const ZuvJobEntry &e) { return e.state() == JobComplete; }));
}

int ZuvJob::failedCount() const
{
    QReadLocker lock(&m_lock);
    return int(std::count_if(m_entries.cbegin(), m_entries.cend(),
                             [](const ZuvJobEntry &e) { return e.state() == JobFailed; }));
}

// Weighs the entries against each other: a valid image or file counts a flat 100, anything else
// its duration. A clip of duration 300 at 50 percent and a finished file give (150 + 100) * 100 /
// 400 = 62. In the states before a restore runs the result is 0, whatever the entries say.
int ZuvJob::progress() const
{
    const int s = m_record.state;
    if (s == JobInvalid || s == JobConfiguring || s == JobConfigured || s == JobPending)
        return 0;
    QReadLocker lock(&m_lock);
    qint64 total = 0;
    qint64 done = 0;
    for (const ZuvJobEntry &e : m_entries) {
        qint64 weight = 0;
        if ((e.image() && e.image()->isValid()) || (e.file() && e.file()->isValid()))
            weight = 100;
        else
            weight = qMax<qint64>(0, e.period().duration());
        total += weight;
        // The clamp makes a negative progress count as nothing done.
        done += qBound(0, e.progress(), 100) * weight / 100;
    }
    // A job with no entries, or only zero-length ones, has no total to divide by.
    return total > 0 ? int(done * 100 / total) : 0;
}

// Any position outside the list, -1 included, appends. The signal passes pos on as it was given,
// so listeners can receive -1 for an appended entry.
int ZuvJob::add(ZuvJobEntry entry, int pos)
{
    entry.setId(++entryCounter);
    {
        // The lock has to be released before entryAdded is emitted. QReadWriteLock is not
        // recursive by default, so a listener on this thread that asks for itemCount() would
        // otherwise block forever. The other methods that signal a changed entry keep to the same
        // order.
        QWriteLocker lock(&m_lock);
        if (pos < 0 || pos >= m_entries.size())
            m_entries.append(entry);
        else
            m_entries.insert(pos, entry);
    }
    touch();
    emit entryAdded(entry, pos);
    return entry.id();
}

int ZuvJob::addEntry(const Kelm::ClipPtr &clip, const Media::Timecode &start, const Media::Timecode &end, int pos)
{
    qDebug() << "ZuvJob::addEntry:" << (clip ? clip->displayName(0) : QString()) << start.toString() << end.toString()
             << pos;
    return add(ZuvJobEntry(clip, start, end), pos);
}

int ZuvJob::addEntry(const Kelm::FilePtr &file, int pos)
{
    return add(ZuvJobEntry(file), pos);
}

int ZuvJob::addEntry(const Kelm::ImagePtr &image, int pos)
{
    return add(ZuvJobEntry(image), pos);
}

void ZuvJob::setEntryName(const ZuvJobEntry &entry, const QString &name)
{
    QWriteLocker lock(&m_lock);
    const int pos = m_entries.indexOf(entry);
    if (pos >= 0)
        m_entries[pos].setName(name);
}

bool ZuvJob::setEntryStart(const ZuvJobEntry &entry, const Media::Timecode &time)
{
    return setEntryPoint(entry, time, true);
}

bool ZuvJob::setEntryEnd(const ZuvJobEntry &entry, const Media::Timecode &time)
{
    return setEntryPoint(entry, time, false);
}

// Moves either end; in tells which. In a clip running from 0 to 100 with its out point at 60, a
// new in point of 70 lies inside the clip but is refused for coming after the out point. An entry
// without a clip has no points to move, and an unchanged time returns false with no update or
// signal.
bool ZuvJob::setEntryPoint(const ZuvJobEntry &entry, const Media::Timecode &time, bool in)
{
    const char *operation = in ? "setEntryStart:" : "setEntryEnd:";
    ZuvJobEntry changed;
    {
        QWriteLocker lock(&m_lock);
        const int pos = m_entries.indexOf(entry);
        if (pos < 0 || !m_entries.at(pos).clip())
            return false;
        ZuvJobEntry &e = m_entries[pos];
        const Media::TimecodePeriod bounds = e.clip()->period();
        if (!bounds.contains(time)) {
            qWarning() << operation << "timecode is outside bounds of file:" << time.toString();
            return false;
        }
        // While the other end is invalid, only the bounds of the clip limit the new time.
        const Media::Timecode other = in ? e.endTime() : e.startTime();
        if (other.isValid() && !(in ? bounds.compare(time, other) : bounds.compare(other, time))) {
            qWarning() << operation << "the in point must come before the out point:" << time.toString()
                       << other.toString();
            return false;
        }
        if (time == (in ? e.startTime() : e.endTime()))
            return false;
        if (in)
            e.setStartTime(time);
        else
            e.setEndTime(time);
        changed = e;
    }
    touch();
    emit entryChanged(changed);
    return true;
}

// The signal carries the position the entry had; by the time listeners hear of it, that position
// belongs to the next entry or to none.
bool ZuvJob::removeEntry(const ZuvJobEntry &entry)
{
    int pos = -1;
    ZuvJobEntry removed;
    {
        QWriteLocker lock(&m_lock);
        pos = m_entries.indexOf(entry);
        if (pos >= 0)
            removed = m_entries.takeAt(pos);
    }
    if (pos < 0)
        return false;
    touch();
    emit entryRemoved(removed, pos);
    return true;
}

// Replaces the whole job. Name, state and progress are put on each entry before add(), so
// entryAdded announces it with its saved values.
void ZuvJob::setJobConfig(const RestoreJob &record)
{
    qDebug() << "ZuvJob::setJobConfig:" << record.name;
    m_record = record;
    m_loading = true;
    {
        // This lock must end before the loop, because add() takes the write lock itself for each
        // entry.
        QWriteLocker lock(&m_lock);
        m_entries.clear();
    }
    for (const RestoreItem &item : record.items) {
        ZuvJobEntry entry;
        // The first positive id decides what the entry holds, in the order clip, image, file; an
        // item with none of them is skipped.
        if (item.clipId > 0)
            entry = ZuvJobEntry(Kelm::Clip::get(item.clipId, 0), item.start, item.end);
        else if (item.imageId > 0)
            entry = ZuvJobEntry(Kelm::Image::get(item.imageId, 0));
        else if (item.fileId > 0)
            entry = ZuvJobEntry(Kelm::File::get(item.fileId, 0));
        else
            continue;
        entry.setName(item.name);
        entry.setBackupId(item.fourthId);
        entry.setRestoreItemId(item.id);
        entry.setState(JobState(item.state));
        entry.setProgress(item.count);
        add(entry, -1);
    }
    m_readOnly = !isEditable();
    m_loading = false;
    emit readOnlyChanged(m_readOnly);
}

// Runs the call at once when none is outstanding. If an update is under way, a start and then a
// remove wait in the list and run in that order.
void ZuvJob::enqueue(std::function<void()> call)
{
    m_calls.append(std::move(call));
    if (!m_calling)
        callDone();
}

// Ends one call and begins the next. Each queued call must get here exactly once on every path: if
// it never did, the queue would stall, and a second time would let two calls overlap.
void ZuvJob::callDone()
{
    m_calling = !m_calls.isEmpty();
    // The call leaves the list before it runs, because one that fails early answers immediately
    // and re-enters this method.
    if (m_calling)
        m_calls.takeFirst()();
}

void ZuvJob::create(Answered answered)
{
    enqueue([this, answered] {
        m_server->createRestoreJobLater(this, [this, answered](int newId, const QString &error) {
            // The id is stored before the caller is told and the queue moves on, so an update
            // queued behind the creation finds it.
            const bool made = newId != -1;
            if (made)
                setId(newId);
            else
                qWarning().noquote() << "ZuvJob::create: the archive server made no job:" << error;
            if (answered)
                answered(made);
            callDone();
        });
    });
}

// Rewinds every entry to configuring with progress 0 and gives it a new item id, so late reports
// about the items of an earlier update no longer match an entry.
RestoreJob ZuvJob::prepareUpdate()
{
    QList<RestoreItem> items;
    QList<ZuvJobEntry> changed;
    {
        QWriteLocker lock(&m_lock);
        for (ZuvJobEntry &e : m_entries) {
            RestoreItem item;
            item.id = QUuid::createUuid();
            item.state = JobConfiguring;
            item.count = 0;
            e.setRestoreItemId(item.id);
            e.setState(JobConfiguring);
            e.setProgress(0);
            item.name = e.name();
            item.fourthId = e.backupId();
            if (e.clip()) {
                item.clipId = e.clip()->id();
                // A point is sent only where it differs from the clip's own, so an untrimmed end
                // leaves the item's default in place.
                if (!(e.startTime() == e.clip()->startTimecode()))
                    item.start = e.startTime();
                if (!(e.endTime() == e.clip()->endTimecode()))
                    item.end = e.endTime();
            } else if (e.image()) {
                item.imageId = e.image()->id();
            } else if (e.file()) {
                item.fileId = e.file()->id();
            }
            items << item;
            changed << e;
        }
    }
    for (const ZuvJobEntry &e : changed)
        emit restoreStateChanged(e);
    RestoreJob record;
    record.id = id();
    record.name = m_record.name;
    const Kelm::UserData user = Kelm::UserData::current();
    // Field order of the record: the password, then the user name.
    record.text3 = user.password();
    record.text4 = user.username();
    record.items = items;
    record.target = m_record.target;
    record.targetLocation = m_record.targetLocation;
    record.time = m_record.time;
    record.linkToSource = m_record.linkToSource;
    m_record.items = items;
    // Not announced yet: sendUpdate() emits stateChanged once the server has accepted the record.
    setState(JobConfiguring, false);
    return record;
}

// Runs inside a queued call: the record is taken when the calls before it have
// been answered, so it carries the id a creation gave.
void ZuvJob::sendUpdate(Answered answered)
{
    // This path answers before returning. The callback is called without a null check, which holds
    // because update() and start() both pass a wrapper of their own.
    if (id() == -1) {
        qWarning() << "ZuvJob::update: can't update jobs with no id";
        answered(false);
        return;
    }
    m_server->updateRestoreJobLater(prepareUpdate(), this, [this, answered](bool updated, const QString &) {
        if (!updated) {
            qWarning() << "ZuvJob::update: failed to update job";
        } else {
            emit stateChanged(JobConfiguring);
            emit progressChanged();
        }
        answered(updated);
    });
}

void ZuvJob::update(Answered answered)
{
    enqueue([this, answered] {
        sendUpdate([this, answered](bool updated) {
            if (answered)
                answered(updated);
            callDone();
        });
    });
}

// Sends the record and then asks for the start within one queued call, so no other queued call of
// this job comes between them. It uses sendUpdate() because update() would queue behind this very
// call and wait for it forever.
void ZuvJob::start(Answered answered)
{
    enqueue([this, answered] {
        const auto finish = [this, answered](bool started) {
            if (answered)
                answered(started);
            callDone();
        };
        if (id() == -1) {
            qWarning() << "ZuvJob::start: can't start jobs with no id";
            return finish(false);
        }
        // An update may go out without a target or folder, but a start needs both.
        if (m_record.target.isEmpty() || m_record.targetLocation.isEmpty()) {
            qWarning() << "ZuvJob::start: can't start jobs with no target";
            return finish(false);
        }
        sendUpdate([this, finish](bool updated) {
            if (!updated)
                return finish(false);
            // Set ahead of the answer so that isEditable() turns false and the refresh timer sends
            // no update in the meantime; a refusal puts the state back.
            setState(JobConfigured, false);
            m_server->startRestoreJobLater(id(), this, [this, finish](bool started, const QString &) {
                if (!started) {
                    qWarning() << "ZuvJob::start: failed to start job";
                    setState(JobConfiguring, false);
                    return finish(false);
                }
                {
                    QWriteLocker lock(&m_lock);
                    for (ZuvJobEntry &e : m_entries)
                        e.setState(JobConfigured);
                }
                m_readOnly = true;
                emit stateChanged(JobConfigured);
                emit readOnlyChanged(true);
                finish(true);
            });
        });
    });
}

// The local record, its id included, stays as it is whatever the server answers.
void ZuvJob::remove(Answered answered)
{
    enqueue([this, answered] {
        m_server->removeRestoreJobLater(id(), this, [this, answered](bool removed, const QString &) {
            if (!removed)
                qWarning() << "ZuvJob::remove: failed to remove job";
            if (answered)
                answered(removed);
            callDone();
        });
    });
}

void ZuvJob::setState(JobState state, bool announce)
{
    m_record.state = state;
    if (announce)
        emit stateChanged(state);
}

void ZuvJob::onRestoreStarted(int jobId)
{
    if (jobId != id())
        return;
    qDebug() << "ZuvJob::onRestoreStarted:" << name() << jobId;
    // Set before the signals, so a listener that asks isReadOnly() already gets the new value.
    m_readOnly = true;
    setState(JobInProgress, true);
    emit readOnlyChanged(true);
}

void ZuvJob::onItemStateChanged(int jobId, const QUuid &item, JobState state)
{
    if (jobId != id())
        return;
    qDebug() << "ZuvJob::onRestoreItemStateChanged:" << name() << jobId << item << "State:" << state;
    changeEntry(item, [state](ZuvJobEntry &e) { e.setState(state); });
}

void ZuvJob::onItemProgressChanged(int jobId, const QUuid &item, int percent)
{
    if (jobId != id())
        return;
    qDebug() << "ZuvJob::onRestoreItemProgressChanged:" << name() << jobId << item << "Progress:" << percent;
    changeEntry(item, [percent](ZuvJobEntry &e) { e.setProgress(percent); });
}

// Looks for the item id that prepareUpdate() or setJobConfig() put on the entry. An unknown id
// changes nothing and logs a warning, but progressChanged is emitted either way.
void ZuvJob::changeEntry(const QUuid &item, const std::function<void(ZuvJobEntry &)> &change)
{
    ZuvJobEntry changed;
    bool found = false;
    {
        QWriteLocker lock(&m_lock);
        for (ZuvJobEntry &e : m_entries) {
            if (e.restoreItemId() == item) {
                change(e);
                changed = e;
                found = true;
                break;
            }
        }
    }
    if (found)
        emit restoreStateChanged(changed);
    else
        qWarning() << " - failed to find matching restore clip";
    emit progressChanged();
}

void ZuvJob::onRestoreCompleted(int jobId, bool errors, const QStringList &messages)
{
    if (jobId != id())
        return;
    qDebug() << "ZuvJob::onRestoreCompleted:" << name() << jobId << "Errors:" << errors << messages;
    // Stored before the state is announced, so a listener to stateChanged can already read
    // errors().
    m_record.messages = messages;
    m_readOnly = false;
    setState(errors ? JobFailed : JobComplete, true);
    emit readOnlyChanged(false);
}

} // namespace Zuv
