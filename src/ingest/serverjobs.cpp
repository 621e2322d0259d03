#include "ingest/server.h"
#include "ingest/server_p.h"

#include "data/userdata.h"

#include <QSet>

#include <limits>

namespace Ingest {

namespace {

constexpr qint64 kDiskFiguresMaxAgeMs = 10000;
constexpr quint64 kMinimumFreeBytes = 1073741824;
constexpr qint32 kMaximumPercentUsed = 98;

//! The figures travel as signed numbers; a negative one arrives as a huge
//! unsigned value and would read as plenty of room.
bool plausible(const DiskInfo &info)
{
    constexpr quint64 limit = quint64(std::numeric_limits<qint64>::max());
    return info.total <= limit && info.used <= info.total && info.free <= info.total && info.percentUsed >= 0
        && info.percentUsed <= 100;
}

QString currentUserName()
{
    return Kelm::UserData::current().username();
}

void logChecking(const JobDescription &job)
{
    qDebug() << "  checking:" << job.type << "sources:" << job.sourceIds << "job:" << job.id << "user:" << job.user;
}

} // namespace

JobDescriptionList Server::getCaptureJobs(const QString &user, int channel, JobTypes types, JobStates states)
{
    if (!d)
        return {};
    qDebug() << "[Server::getCaptureJobs]";
    JobDescriptionList jobs;
    d->call("[Server::getCaptureJobs] - caught exception:",
            [&] { jobs = d->client.getCaptureJobs(user, channel, types, states); });
    return jobs;
}

void Server::refreshJobs()
{
    if (!d)
        return;
    qDebug() << "Ingest::Server:refreshJobs";
    d->takeJobs(getCaptureJobs(QString(), -1, JobTypes(AnyJobType), JobStates(15)));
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

QList<QUuid> Server::captureJobIds(int mode, JobTypes types, int channel)
{
    const QString user = mode == 1 ? currentUserName() : QString();
    QList<QUuid> ids;
    for (const JobDescription &job : getCaptureJobs(user, channel, types, JobStates(JobAnyState)))
        ids.append(job.id);
    return ids;
}

QUuid Server::getCaptureJob(int channel)
{
    const QList<QUuid> ids = captureJobIds(1, JobTypes(UserJob), channel);
    if (ids.isEmpty())
        return QUuid();
    if (ids.size() > 1)
        qWarning() << "Server::getCaptureJobs - more than one user job on channel" << channel;
    return ids.first();
}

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
        const bool typeMatches = types == JobTypes(AnyJobType) || types == JobTypes(job.type);
        const bool candidate = typeMatches && (job.state == JobPending || job.state == JobInProgress)
            && job.sourceIds.contains(sourceId);
        if (!candidate)
            continue;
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
        if (currentUserName().isEmpty() || !name.startsWith(prefix))
            continue;
        fresh.insert(name);
    }
    const QSet<QString> removed = previous - fresh;
    const QSet<QString> added = fresh - previous;
    for (const QString &name : removed)
        d->mounts.remove(name);
    for (const QString &name : added)
        d->mounts.insert(name, ServerImpl::Mount());
    qDebug() << "previous: " << previous;
    qDebug() << "new:      " << fresh;
    qDebug() << "added:    " << added;
    qDebug() << "removed:  " << removed;
    return !removed.isEmpty() || !added.isEmpty();
}

bool Server::mounted(const QString &mountName)
{
    if (!d || !isConnected())
        return false;
    if (d->mounts.isEmpty()) {
        qDebug() << "[Ingest::Server::mounted()]";
        QStringList names;
        if (d->call("[Ingest::Server::mounted()] caught exception:", [&] { names = d->client.mounted(); }))
            updateMounted(names);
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
    if (it->readAt >= 0 && refresh != 1)
        return it->info;
    qDebug() << "[Ingest::Server::getMountDiskInfo()]";
    // Elapsed time, not the time of day: figures read before midnight are not
    // taken for fresh after it.
    const qint64 now = d->clock();
    if (it->readAt >= 0 && now >= it->readAt && now - it->readAt <= kDiskFiguresMaxAgeMs)
        return it->info;
    DiskInfo info;
    if (!d->call("[Ingest::Server::getMountDiskInfo()] caught exception:",
                 [&] { info = d->client.getMountDiskInfo(mountName); }))
        return it->info;
    if (!plausible(info)) {
        qWarning() << "Ingest::Server::getMountDiskInfo: the server reported impossible figures for" << mountName
                   << "total" << qint64(info.total) << "used" << qint64(info.used) << "free" << qint64(info.free)
                   << "percent" << info.percentUsed;
        info = DiskInfo();
    }
    // The call may have run the event loop; look the entry up again.
    it = d->mounts.find(mountName);
    if (it == d->mounts.end())
        return info;
    it->info = info;
    it->readAt = now;
    return info;
}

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
    if (!mounted(mountName))
        return refuse(tr("The media space is not mounted on the ingest server."));
    const DiskInfo info = getMountDiskInfo(mountName, 1);
    if (!info.isValid())
        return refuse(tr("The ingest server reports no usable disk figures for the media space."));
    if (info.free < kMinimumFreeBytes || info.percentUsed > kMaximumPercentUsed)
        return refuse(tr("The media space is full: %1 MiB free, %2 percent used.")
                          .arg(info.free / (1024 * 1024))
                          .arg(info.percentUsed));
    return true;
}

void Server::ServerImpl::onJobCreated(const QUuid &id)
{
    emit owner->jobCreated(id);
}

void Server::ServerImpl::onJobDestroyed(const QUuid &id)
{
    emit owner->jobDestroyed(id);
}

void Server::ServerImpl::onRecordingJobsChanged(const JobDescriptionList &new_jobs)
{
    jobs = new_jobs;
    emit owner->recordingJobsChanged();
}

void Server::ServerImpl::onMountedChanged(const QStringList &mounted)
{
    qDebug() << "Ingest::Server::onMountedChanged:" << mounted;
    if (owner->updateMounted(mounted))
        emit owner->mediaSpacesChanged();
}

} // namespace Ingest
