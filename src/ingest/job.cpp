#include "ingest/job.h"
#include "ingest/job_p.h"

#include "clients/json/ingestjsonclient.h"
#include "clients/rpc/exception.h"
#include "clients/rpc/rpcsettings.h"
#include "data/userdata.h"
#include "ingest/server.h"

#include <QDebug>
#include <QElapsedTimer>

namespace Ingest {

namespace {

constexpr int kDefaultRelinkMs = 5000;
constexpr int kPollMs = 1000;
const QString kProxyStorage = QStringLiteral("Proxy Storage");

const JobOutputData &defaultOutput()
{
    static const JobOutputData output;
    return output;
}

} // namespace

Job::JobPrivate::JobPrivate(Job *job) : QObject(job), q(job)
{
    using C = iingest::CaptureJob;
    QObject::connect(&client, &C::recordingStarted, this, &JobPrivate::onRecordingStarted);
    QObject::connect(&client, &C::recordingFinalized, this, &JobPrivate::onRecordingFinalized);
    QObject::connect(&client, &C::recordingTerminated, this, &JobPrivate::onRecordingTerminated);
    QObject::connect(&client, &C::recordingFailed, this, &JobPrivate::onRecordingFailed);
    QObject::connect(&client, &C::jobChanged, this, &JobPrivate::onJobChanged);
    QObject::connect(&client, qOverload<JobState>(&C::stateChanged), this, &JobPrivate::onJobStateChanged);
    QObject::connect(&client, &C::diskFilledUp, this, &JobPrivate::onDiskFilledUp);
    QObject::connect(&client, &C::diskFillingUp, job, &Job::diskFillingUp);
    QObject::connect(&client, &C::progressChanged, this, &JobPrivate::onJobProgressChanged);
    relinkTimer.setSingleShot(true);
    relinkTimer.setInterval(kDefaultRelinkMs);
    QObject::connect(&relinkTimer, &QTimer::timeout, this, &JobPrivate::onRelinkTimeout);
    pollTimer.setInterval(kPollMs);
    QObject::connect(&pollTimer, &QTimer::timeout, this, &JobPrivate::onPollTimeout);
}

std::unique_ptr<JSONClient> Job::JobPrivate::restClient() const
{
    if (!server)
        return nullptr;
    if (clientFactory)
        return clientFactory(server->hostAddress());
    const Kelm::UserData user = Kelm::UserData::current();
    return std::make_unique<JSONClient>(server->hostAddress(), user.username(), user.password());
}

bool Job::JobPrivate::connectToServer(bool connect)
{
    if (!connect) {
        client.disconnectFromServer();
        linked = false;
        return true;
    }
    if (!server)
        return false;
    client.setTimeout(QRPC::timeout());
    try {
        client.connectToServer(server->hostAddress().toString(), server->defaultPort());
        linked = false;
    } catch (const QRPC::AlreadyConnectedException &e) {
        qWarning() << "ALREADY CONNECTED";
        qWarning() << "[connectToServer] - caught exception:" << e.typeName() << e.message();
    } catch (const QRPC::Exception &e) {
        qWarning() << "[connectToServer] - caught exception:" << e.typeName() << e.message();
        client.disconnectFromServer();
        linked = false;
        return false;
    }
    try {
        client.linkToModule(jobData.jobId);
        linked = true;
        relinkTimer.stop();
        return true;
    } catch (const QRPC::Exception &e) {
        qWarning() << "[linkJob] - caught exception:" << e.typeName() << e.message();
        client.disconnectFromServer();
        linked = false;
        qDebug() << "JobPrivate::connectToServer";
        // The job id stays: the job may be recording, and only through it can the
        // recording be stopped. The link is tried again later.
        if (!jobData.jobId.isNull())
            relinkTimer.start();
        return false;
    }
}

bool Job::JobPrivate::ensureConnected()
{
    if (linked)
        return true;
    const bool ok = connectToServer(true);
    refresh();
    return ok;
}

void Job::JobPrivate::refresh()
{
    if (jobData.jobId.isNull())
        return;
    std::unique_ptr<JSONClient> rest = restClient();
    if (!rest)
        return;
    const JobData read = rest->getJob(jobData.jobId);
    if (!read.jobId.isNull())
        update(read);
}

bool Job::JobPrivate::linkJob(const QUuid &id)
{
    qDebug() << "JobPrivate::linkJob" << id;
    jobData.jobId = id;
    std::unique_ptr<JSONClient> rest = restClient();
    const JobData read = rest ? rest->getJob(id) : JobData();
    if (read.jobId.isNull()) {
        qWarning() << "Ingest::Job::linkJob: the job could not be read; its id is kept to try again:" << id;
        linked = false;
        if (!id.isNull())
            relinkTimer.start();
        return false;
    }
    if ((read.state == JobPending || read.state == JobInProgress) && !linked)
        connectToServer(true);
    update(read);
    return true;
}

void Job::JobPrivate::update(const JobData &read)
{
    const JobState before = jobData.state;
    jobData = read;
    if (jobData.state == JobInProgress)
        pollTimer.start();
    else
        pollTimer.stop();
    if (before != jobData.state)
        emit q->stateChanged(jobData.state);
    emit q->changed();
}

void Job::JobPrivate::reset()
{
    connectToServer(false);
    relinkTimer.stop();
    pollTimer.stop();
    qDebug() << "jobPrivate::reset()";
    jobData = JobData();
    jobData.state = JobInvalid;
}

void Job::JobPrivate::setState(JobState state)
{
    jobData.state = state;
    if (state == JobInProgress)
        pollTimer.start();
    else
        pollTimer.stop();
}

void Job::JobPrivate::addEvent(const QString &type, const QString &description)
{
    jobData.setEvent(JobEvent(JobEvent::Error, description, type));
}

void Job::JobPrivate::onServerConnectionChanged(bool connected)
{
    if (!connected) {
        client.disconnectFromServer();
        linked = false;
        return;
    }
    if (jobData.state == JobComplete || jobData.state == JobFailed || jobData.jobId.isNull())
        return;
    qDebug() << "JobPrivate::onServerConnectionChanged";
    connectToServer(false);
    linkJob(jobData.jobId);
}

void Job::JobPrivate::onRelinkTimeout()
{
    if (linked || jobData.jobId.isNull() || jobData.state == JobComplete || jobData.state == JobFailed)
        return;
    if (!server)
        return;
    linkJob(jobData.jobId);
}

void Job::JobPrivate::onRecordingStarted(const QString &filepath, const Media::Timecode &t)
{
    qDebug() << "Job::onRecordingStarted" << filepath << t;
    if (!jobData.actualStart.frameRate().isValid()) {
        jobData.actualStart = t;
        if (jobData.requestedStart.isValid() && !(jobData.requestedStart == t))
            qWarning() << "recording did not start at expected time: expected" << jobData.requestedStart << "but was"
                       << t;
    }
    setState(JobInProgress);
    try {
        jobData.capture = client.getCaptureID();
    } catch (const QRPC::Exception &e) {
        qWarning() << "[Job::getCaptureID] - caught exception:" << e.typeName() << e.message();
    }
    emit q->recordingStarted(filepath, t);
    emit q->changed();
}

void Job::JobPrivate::onRecordingFinalized(const QString &filepath, const Media::Timecode &t)
{
    qDebug() << "Job::onRecordingFinalized" << filepath << t;
    emit q->recordingFinalized(filepath, t);
}

void Job::JobPrivate::onRecordingFailed(const QString &filepath, const QString &msg)
{
    qDebug() << "Job::onRecordingFailed" << filepath << msg;
    setState(JobFailed);
    addEvent(QStringLiteral("ingest:job:failed"), msg);
    emit q->recordingFailed(filepath, msg);
    emit q->changed();
}

void Job::JobPrivate::onRecordingTerminated(int, const QString &msg)
{
    qDebug() << "Job::onRecordingTerminated";
    connectToServer(false);
    relinkTimer.stop();
    if (jobData.state != JobFailed)
        setState(JobComplete);
    if (!msg.isEmpty())
        addEvent(QStringLiteral("ingest:job:terminated"), msg);
    emit q->recordingTerminated(msg);
    emit q->changed();
}

void Job::JobPrivate::onJobChanged()
{
    qDebug() << "JobPrivate::onJobChanged";
}

void Job::JobPrivate::onJobStateChanged(JobState state)
{
    qDebug() << "JobPrivate::onJobStateChanged" << state;
    setState(state);
    if (state != JobFailed && state != JobComplete && linked)
        refresh();
    emit q->changed();
}

void Job::JobPrivate::onDiskFilledUp(const QString &msName, const Media::Timecode &tc)
{
    if (msName == kProxyStorage && !jobData.hasEvents(JobEvent::Error))
        addEvent(QStringLiteral("ingest:job:proxy_storage_full"), tr("Proxy Storage filled up"));
    emit q->diskFilledUp(msName, tc);
}

void Job::JobPrivate::onJobProgressChanged(int pc)
{
    if (jobData.state != JobInProgress)
        return;
    jobData.progressValue = qBound(0, pc, 100);
    emit q->progressChanged(jobData.progressValue);
}

void Job::JobPrivate::onPollTimeout()
{
    if (jobData.state != JobInProgress)
        return;
    Media::Timecode current;
    try {
        current = client.getCurrentTime();
    } catch (const QRPC::Exception &e) {
        qWarning() << "[Job::getCurrentTime] - caught exception:" << e.typeName() << e.message();
    }
    const Media::Timecode start =
        jobData.actualStart.frameRate().isValid() ? jobData.actualStart : jobData.requestedStart;
    const qint64 total = (jobData.requestedEnd - start).frames();
    const qint64 elapsed = (current - start).frames();
    qint64 progress = 0;
    // Frame counts come from the server's timecodes; the product is kept in range.
    if (total != 0 && qAbs(elapsed) < (qint64(1) << 40))
        progress = elapsed * 100 / total;
    if (progress < 0 || progress > 100) {
        qWarning() << "Job::onPollTimeout: progress looks odd" << progress;
        progress = qBound<qint64>(0, progress, 100);
    }
    jobData.progressValue = qint32(progress);
    emit q->progressChanged(jobData.progressValue);
}

Job::Job(QObject *parent) : QObject(parent), d(new JobPrivate(this)) {}

Job::~Job()
{
    d->client.disconnectFromServer();
}

void Job::setServer(Server *server)
{
    if (d->server)
        QObject::disconnect(d->server, nullptr, d, nullptr);
    d->server = server;
    if (server)
        QObject::connect(server, &Server::connectionChanged, d, &JobPrivate::onServerConnectionChanged);
}

Server *Job::server() const
{
    return d->server;
}

bool Job::syncJob(const QUuid &id)
{
    QElapsedTimer timer;
    timer.start();
    const bool ok = d->linkJob(id);
    qDebug() << "sync job" << timer.elapsed() << "ms";
    return ok;
}

bool Job::startJob()
{
    std::unique_ptr<JSONClient> rest = d->restClient();
    if (!rest || d->jobData.jobId.isNull() || !rest->startJob(d->jobData.jobId))
        return false;
    d->setState(JobConfigured);
    return true;
}

bool Job::stop()
{
    // A link lost with the connection is made again with the kept id first.
    if (!d->linked && !d->jobData.jobId.isNull())
        d->connectToServer(true);
    try {
        d->client.stop();
        return true;
    } catch (const QRPC::Exception &e) {
        qWarning() << "[stop] - caught exception:" << e.typeName() << e.message();
        return false;
    }
}

bool Job::chunk(const Media::Timecode &at)
{
    std::unique_ptr<JSONClient> rest = d->restClient();
    return rest && !d->jobData.jobId.isNull() && rest->chunkJob(d->jobData.jobId, at);
}

bool Job::setJobData()
{
    if (d->jobData.jobId.isNull()) {
        qWarning() << "Job::setJobData: can't update a job with no id";
        return false;
    }
    if (d->jobData.state != JobConfiguring) {
        qWarning() << "Job::setJobData: can't update a job that isn't in configuring state";
        return false;
    }
    std::unique_ptr<JSONClient> rest = d->restClient();
    if (!rest || !rest->updateJob(d->jobData))
        return false;
    emit changed();
    return true;
}

bool Job::connect()
{
    return d->ensureConnected();
}

void Job::reset()
{
    d->reset();
}

bool Job::isRecording() const
{
    return d->jobData.state == JobInProgress;
}

bool Job::isPending() const
{
    return d->jobData.state == JobPending;
}

bool Job::isLinked() const
{
    return !d->jobData.jobId.isNull();
}

QUuid Job::id() const
{
    return d->jobData.jobId;
}

qint32 Job::captureId() const
{
    return d->jobData.capture;
}

JobData &Job::jobData()
{
    return d->jobData;
}

const JobData &Job::jobData() const
{
    return d->jobData;
}

JobOutputData Job::outputData(int index) const
{
    if (d->jobData.channels.isEmpty() || d->jobData.channels.first().sources.isEmpty())
        return defaultOutput();
    const QList<JobOutputData> &outputs = d->jobData.channels.first().sources.first().outputs;
    if (index < 0 || index >= outputs.size())
        return defaultOutput();
    return outputs.at(index);
}

int Job::outputCount() const
{
    if (d->jobData.channels.isEmpty() || d->jobData.channels.first().sources.isEmpty())
        return 0;
    return d->jobData.channels.first().sources.first().outputs.size();
}

bool Job::setCaptureData(bool value, int index)
{
    return changeOutputs(index, [value](JobOutputData &output) {
        if (output.hasCaptureData && output.captureData == value)
            return false;
        output.hasCaptureData = true;
        output.captureData = value;
        return true;
    });
}

bool Job::setAudioChannels(const QBitArray &channels, int index)
{
    return changeOutputs(index, [&channels](JobOutputData &output) {
        if (output.hasAudioChannels && output.audioChannels == channels)
            return false;
        output.hasAudioChannels = true;
        output.audioChannels = channels;
        return true;
    });
}

bool Job::changeOutputs(int index, const std::function<bool(JobOutputData &)> &change)
{
    if (d->jobData.channels.isEmpty() || index < 0)
        return false;
    bool changedAny = false;
    for (ChannelRoleData &role : d->jobData.channels.first().sources) {
        if (index < role.outputs.size() && change(role.outputs[index]))
            changedAny = true;
    }
    return changedAny;
}

std::unique_ptr<JSONClient> Job::restClient() const
{
    return d->restClient();
}

void Job::setClientFactory(const ClientFactory &factory)
{
    d->clientFactory = factory;
}

void Job::setRelinkInterval(int ms)
{
    d->relinkTimer.setInterval(qMax(0, ms));
}

} // namespace Ingest
