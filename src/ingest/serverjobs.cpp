/*
 * Asks an ingest server for its capture jobs, the current user's mounts and their disk figures,
 * and answers questions about them from the cached copies. A request returns at once; its answer
 * passes through whenWanted(), which drops it when connectRound has moved on, and a callback or
 * signal then tells the caller. The job list is replaced whole, either by refreshJobs() or by a
 * notice from the server, and the recording queries only read it. The mount table is kept by
 * updateMounted(), and hasRoomToRecord() weighs table, figures and clock together.
 */
#include "ingest/server.h"
#include "ingest/server_p.h"

#include "data/userdata.h"

#include <QSet>

#include <limits>

namespace Ingest {

namespace {

constexpr qint64 kDiskFiguresMaxAgeMs = 10000;
// One GiB. The limits themselves still pass: exactly 1073741824 bytes free at 98 percent used is
// accepted, one byte less or 99 percent is refused.
constexpr quint64 kMinimumFreeBytes = 1073741824;
constexpr qint32 kMaximumPercentUsed = 98;

//! The figures travel as signed numbers; a negative one arrives as a huge
//! unsigned value and would read as plenty of room.
bool plausible(const DiskInfo &info)
{
    // A signed -1 arrives as 18446744073709551615, above this limit of 9223372036854775807. Only
    // the total is held against it, since used and free may not exceed the total. Their sum is not
    // compared: a total of 100 with 60 used and 30 free passes.
    constexpr quint64 limit = quint64(std::numeric_limits<qint64>::max());
    return info.total <= limit && info.used <= info.total && info.free <= info.total && info.percentUsed >= 0
        && info.percentUsed <= 100;
}

// Asked anew on every call and not kept, so the job queries follow a change of the current user at
// once.
QString currentUserName()
{
    return Kelm::UserData::current().username();
}

void logChecking(const JobDescription &job)
{
    qDebug() << "  checking:" << job.type << "sources:" << job.sourceIds << "job:" << job.id << "user:" << job.user;
}

} // namespace

// The common path of the job requests here. An empty list with answered true means there are no
// such jobs; with answered false it means nothing is known.
void Server::getCaptureJobs(const QString &user, int channel, JobTypes types, JobStates states, QObject *context,
                            JobsAnswer done)
{
    if (!d || !isConnected()) {
        // Queued, so \a done runs only after this call has returned and the caller has finished
        // its own step. Qt drops the call if the context is destroyed before then.
        QMetaObject::invokeMethod(context, [done] { done({}, false); }, Qt::QueuedConnection);
        return;
    }
    qDebug() << "[Server::getCaptureJobs]";
    // Noted before asking: if the connection is replaced meanwhile, say round 3 here and 4 when
    // the answer comes, the answer is dropped.
    const int round = d->connectRound;
    d->client.getCaptureJobsLater(
        user, channel, types, states, d,
        d->whenWanted(round,
                      ServerImpl::whileThere(context, [done](const JobDescriptionList &jobs) { done(jobs, true); })),
        d->onFailure(round, "[Server::getCaptureJobs] - caught exception:",
                     ServerImpl::whileThere(context, [done] { done({}, false); })));
}

void Server::refreshJobs()
{
    // Not yet connected: the sign-in reads the jobs.
    if (!d || !isConnected())
        return;
    qDebug() << "Ingest::Server:refreshJobs";
    getCaptureJobs(QString(), -1, JobTypes(AnyJobType), JobStates(15), d,
                   [this](const JobDescriptionList &read, bool answered) {
                       // A list the server did not give is not shown as "nothing records".
                       if (!answered) {
                           qWarning().noquote() << "Ingest::Server::refreshJobs:" << hostAddress().toString()
                                                << "did not answer; the job list is kept as it was";
                           return;
                       }
                       // Monitoring switched off meanwhile keeps the list empty.
                       if (!d->monitoring)
                           return;
                       // Stored before the signal goes out, so a listener that calls jobs() sees
                       // the new list; takeJobs() itself emits nothing.
                       d->takeJobs(read);
                       emit recordingJobsChanged();
                   });
}

void Server::ServerImpl::takeJobs(const JobDescriptionList &read)
{
    jobs = read;
    qDebug() << "refresh: job count" << jobs.size();
    if (jobs.isEmpty())
        return;
    qDebug() << "\n\nAll recording jobs on" << owner->hostAddress().toString() << ":";
    for (const JobDescription &job : qAsConst(jobs))
        qDebug() << "  job:" << job.type << job.state << job.sourceIds;
    qDebug() << "\n";
}

JobDescriptionList Server::jobs() const
{
    return d ? d->jobs : JobDescriptionList();
}

// Keeps only the ids, in the order the server gave them. A mode other than 1 sends an empty user
// name. A failure is passed on as an empty list with answered false.
void Server::captureJobIds(int mode, JobTypes types, int channel, QObject *context,
                           std::function<void(const QList<QUuid> &, bool answered)> done)
{
    const QString user = mode == 1 ? currentUserName() : QString();
    getCaptureJobs(user, channel, types, JobStates(JobAnyState), context,
                   [done](const JobDescriptionList &jobs, bool answered) {
                       QList<QUuid> ids;
                       for (const JobDescription &job : jobs)
                           ids.append(job.id);
                       done(ids, answered);
                   });
}

// A null id has two meanings, told apart by answered: true says the user has no such job on the
// channel, false says the server gave no answer. Of several jobs the first is taken.
void Server::getCaptureJob(int channel, QObject *context, std::function<void(const QUuid &, bool answered)> done)
{
    captureJobIds(1, JobTypes(UserJob), channel, context, [channel, done](const QList<QUuid> &ids, bool answered) {
        if (ids.size() > 1)
            qWarning() << "Server::getCaptureJobs - more than one user job on channel" << channel;
        done(ids.isEmpty() ? QUuid() : ids.first(), answered);
    });
}

// Looks at the cached list and asks nothing, so the answer is also false while no list has been
// read. A pending job does not count as recording.
bool Server::isChannelRecording(int channel) const
{
    for (const JobDescription &job : jobs()) {
        if (job.channel == channel && job.state == JobInProgress)
            return true;
    }
    return false;
}

bool Server::isChannelRecordingByUser(int channel) const
{
    const QString user = currentUserName();
    for (const JobDescription &job : jobs()) {
        if (job.channel == channel && job.user == user && job.state == JobInProgress)
            return true;
    }
    return false;
}

bool Server::isSourceRecording(const QUuid &sourceId) const
{
    for (const JobDescription &job : jobs()) {
        if (job.sourceIds.contains(sourceId) && job.state == JobInProgress)
            return true;
    }
    return false;
}

QUuid Server::jobUsingSource(const QUuid &sourceId, JobTypes types, int owner) const
{
    qDebug() << "Ingest::Server::jobUsingSource:" << sourceId << types;
    const QString user = currentUserName();
    for (const JobDescription &job : jobs()) {
        logChecking(job);
        // Types are compared whole, not bit by bit: either AnyJobType is asked for, or exactly the
        // type of the job.
        const bool typeMatches = types == JobTypes(AnyJobType) || types == JobTypes(job.type);
        // Unlike the recording queries above, a pending job counts here too: it already lays claim
        // to its sources.
        const bool candidate = typeMatches && (job.state == JobPending || job.state == JobInProgress)
            && job.sourceIds.contains(sourceId);
        if (!candidate)
            continue;
        // The first match in list order wins. If jobs of "ann" and then "bob" use the source and
        // bob is the current user, filter 0 and 2 give ann's job and 1 gives bob's. Any other
        // filter value matches nothing, and the null id comes back.
        if (owner == 0 || (owner == 1 && job.user == user) || (owner == 2 && job.user != user))
            return job.id;
    }
    return QUuid();
}

QList<QUuid> Server::sourceForJob(const QUuid &jobId) const
{
    qDebug() << "Ingest::Server::sourceForJob:" << jobId;
    for (const JobDescription &job : jobs()) {
        logChecking(job);
        if (job.id == jobId)
            return job.sourceIds;
    }
    return {};
}

// Brings the table in line with \a names and tells whether it changed. With "bob@a" and "bob@b"
// known and "bob@b", "bob@c" and "bobby@d" reported, "bob@a" goes, "bob@c" comes and "bobby@d" is
// passed over. "bob@b" is not touched, so its disk figures and a request under way for them
// survive.
bool Server::updateMounted(const QStringList &names)
{
    if (!d)
        return false;
    // Mount names are "user@space": only a whole user name before the "@" is ours,
    // so that "bob" never takes (and at shut-down unmounts) "bobby@...".
    const QString prefix = currentUserName() + QLatin1Char('@');
    const QStringList keys = d->mounts.keys();
    const QSet<QString> previous(keys.cbegin(), keys.cend());
    QSet<QString> fresh;
    for (const QString &name : names) {
        // Without a user name the prefix is a bare "@"; no name is taken then, and the table ends
        // up empty.
        if (currentUserName().isEmpty() || !name.startsWith(prefix))
            continue;
        fresh.insert(name);
    }
    const QSet<QString> removed = previous - fresh;
    const QSet<QString> added = fresh - previous;
    for (const QString &name : removed)
        d->mounts.remove(name);
    // A new entry has readAt -1, so the first look at its figures asks the server whatever the
    // refresh argument.
    for (const QString &name : added)
        d->mounts.insert(name, ServerImpl::Mount());
    qDebug() << "previous: " << previous;
    qDebug() << "new:      " << fresh;
    qDebug() << "added:    " << added;
    qDebug() << "removed:  " << removed;
    return !removed.isEmpty() || !added.isEmpty();
}

// The table is asked for only while it is empty; later changes come through onMountedChanged().
// The first call on a connection can therefore say false for a space that is mounted, until the
// answer is in.
bool Server::mounted(const QString &mountName)
{
    if (!d || !isConnected())
        return false;
    if (d->mounts.isEmpty() && !d->mountsAsking) {
        qDebug() << "[Ingest::Server::mounted()]";
        // While this is set no further request goes out from here, so the answer and the failure
        // both clear it.
        d->mountsAsking = true;
        const int round = d->connectRound;
        d->client.mountedLater(d, d->whenWanted(round,
                                                [this](const QStringList &names) {
                                                    d->mountsAsking = false;
                                                    if (updateMounted(names))
                                                        emit mediaSpacesChanged();
                                                }),
                               d->onFailure(round, "[Ingest::Server::mounted()] caught exception:",
                                            [this] { d->mountsAsking = false; }));
    }
    return d->mounts.contains(mountName);
}

QStringList Server::mountNames() const
{
    return d ? d->mounts.keys() : QStringList();
}

DiskInfo Server::getMountDiskInfo(const QString &mountName, int refresh)
{
    if (!d)
        return DiskInfo();
    auto it = d->mounts.find(mountName);
    if (it == d->mounts.end())
        return DiskInfo();
    // Without refresh 1 figures of any age will do, as long as there has been one reading.
    if (it->readAt >= 0 && refresh != 1)
        return it->info;
    qDebug() << "[Ingest::Server::getMountDiskInfo()]";
    // Elapsed time, not the time of day: figures read before midnight are not
    // taken for fresh after it.
    const qint64 now = d->clock();
    // With figures read at 5000, a call at 15000 is 10000 ms later and still takes them; one at
    // 15001 asks. A clock that stands before readAt does not count as fresh. One request per mount
    // is enough, hence the look at asking.
    if ((it->readAt >= 0 && now >= it->readAt && now - it->readAt <= kDiskFiguresMaxAgeMs) || it->asking
        || !isConnected())
        return it->info;
    it->asking = true;
    const int round = d->connectRound;
    // Looks the mount up by name each time an answer comes. A pointer or iterator kept from the
    // time of asking would dangle once updateMounted() had removed the entry.
    const auto entry = [this, mountName]() -> ServerImpl::Mount * {
        // The table may have changed while the server was asked.
        auto at = d->mounts.find(mountName);
        return at == d->mounts.end() ? nullptr : &*at;
    };
    d->client.getMountDiskInfoLater(
        mountName, d,
        d->whenWanted(round,
                      [this, mountName, entry](const DiskInfo &answer) {
                          DiskInfo info = answer;
                          if (!plausible(info)) {
                              qWarning() << "Ingest::Server::getMountDiskInfo: the server reported impossible "
                                            "figures for"
                                         << mountName << "total" << qint64(info.total) << "used" << qint64(info.used)
                                         << "free" << qint64(info.free) << "percent" << info.percentUsed;
                              info = DiskInfo();
                          }
                          ServerImpl::Mount *mount = entry();
                          if (!mount)
                              return;
                          mount->asking = false;
                          mount->unanswered = false;
                          mount->info = info;
                          // Stamped for blanked figures as well, so a server that reports
                          // impossible ones is not asked again for 10 s.
                          mount->readAt = d->clock();
                          emit diskInfoChanged(mountName);
                      }),
        d->onFailure(round, "[Ingest::Server::getMountDiskInfo()] caught exception:", [entry] {
            // The old figures and their readAt stay, so the next call that wants fresh ones asks
            // again.
            if (ServerImpl::Mount *mount = entry()) {
                mount->asking = false;
                mount->unanswered = true;
            }
        }));
    return it->info;
}

// Each check relies on the one before it. For a mount never read, the first call starts the
// reading and refuses; a call made after diskInfoChanged() can then succeed.
bool Server::hasRoomToRecord(const QString &mountName, QString *why)
{
    const auto refuse = [&](const QString &reason) {
        qWarning().noquote() << "Ingest::Server::hasRoomToRecord:" << mountName << reason;
        if (why)
            *why = reason;
        return false;
    };
    if (!d || !isConnected())
        return refuse(tr("The ingest server is not connected."));
    if (!mounted(mountName)) {
        // The call to mounted() may itself have just sent the request, so "not known yet" is told
        // apart from "not mounted".
        if (d->mountsAsking)
            return refuse(tr("The ingest server has not yet said which media spaces are mounted."));
        return refuse(tr("The media space is not mounted on the ingest server."));
    }
    // Taken before the call below, so it tells how the previous reading ended.
    const bool unanswered = d->mounts.value(mountName).unanswered;
    const DiskInfo info = getMountDiskInfo(mountName, 1);
    const ServerImpl::Mount mount = d->mounts.value(mountName);
    const qint64 now = d->clock();
    // Checked again here because getMountDiskInfo() hands back old figures while it asks for new
    // ones: a reading 30 s old would come back from it, but must not decide about a recording.
    const bool fresh = mount.readAt >= 0 && now >= mount.readAt && now - mount.readAt <= kDiskFiguresMaxAgeMs;
    if (!fresh) {
        if (unanswered)
            return refuse(tr("The ingest server did not answer for the disk figures of the media space; "
                             "they are asked for again."));
        return refuse(tr("The ingest server has not yet reported fresh disk figures for the media space."));
    }
    if (!info.isValid())
        return refuse(tr("The ingest server reports no usable disk figures for the media space."));
    // The message rounds down to whole MiB: 1073741823 bytes free is refused and shown as 1023
    // MiB.
    if (info.free < kMinimumFreeBytes || info.percentUsed > kMaximumPercentUsed)
        return refuse(tr("The media space is full: %1 MiB free, %2 percent used.")
                          .arg(info.free / (1024 * 1024))
                          .arg(info.percentUsed));
    return true;
}

// Passed on only; the cached job list changes when a whole new list arrives.
void Server::ServerImpl::onJobCreated(const QUuid &id)
{
    emit owner->jobCreated(id);
}

void Server::ServerImpl::onJobDestroyed(const QUuid &id)
{
    emit owner->jobDestroyed(id);
}

// The cache is replaced before the signal, so listeners read the new jobs.
void Server::ServerImpl::onRecordingJobsChanged(const JobDescriptionList &new_jobs)
{
    jobs = new_jobs;
    emit owner->recordingJobsChanged();
}

// Takes the same way as the answer in mounted(): names of other users are filtered out, and a
// notice that changes nothing for the current user stays silent.
void Server::ServerImpl::onMountedChanged(const QStringList &mounted)
{
    qDebug() << "Ingest::Server::onMountedChanged:" << mounted;
    if (owner->updateMounted(mounted))
        emit owner->mediaSpacesChanged();
}

} // namespace Ingest
