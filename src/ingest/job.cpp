#include "ingest/job.h"
#include "ingest/job_p.h"

#include "clients/json/ingestjsonclient.h"
#include "clients/rpc/exception.h"
#include "clients/rpc/modulelink.h"
#include "clients/rpc/rpcsettings.h"
#include "data/userdata.h"
#include "ingest/server.h"
#include "util/jsonclient.h"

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
    const auto make = restMaker();
    return make ? make() : nullptr;
}

std::function<std::unique_ptr<JSONClient>()> Job::JobPrivate::restMaker() const
{
    if (!server)
        return nullptr;
    const QHostAddress address = server->hostAddress();
    if (clientFactory) {
        const ClientFactory factory = clientFactory;
        return [factory, address] { return factory(address); };
    }
    const Kelm::UserData user = Kelm::UserData::current();
    const QString name = user.username();
    const QString password = user.password();
    return [address, name, password] { return std::make_unique<JSONClient>(address, name, password); };
}

template<typename T>
void Job::JobPrivate::rest(std::function<T(JSONClient &)> work, std::function<void(const T &, bool asked)> apply)
{
    const auto make = restMaker();
    if (!make) {
        restWork.addResult([apply] { apply(T{}, false); });
        return;
    }
    restWork.add<T>(
        [make, work] {
            std::unique_ptr<JSONClient> client = make();
            return client ? work(*client) : T{};
        },
        [apply](const T &result) { apply(result, true); });
}

void Job::JobPrivate::later(const Done &done, bool ok)
{
    if (done)
        QMetaObject::invokeMethod(this, [done, ok] { done(ok); }, Qt::QueuedConnection);
}

void Job::JobPrivate::link(Done done)
{
    if (linked) {
        later(done, true);
        return;
    }
    if (done)
        linkWaiters.append(done);
    if (linking)
        return;
    if (!server) {
        finishLink(false);
        return;
    }
    linking = true;
    const int attempt = ++linkAttempt;
    const QUuid id = jobData.jobId;
    // A connection without its link is no use; the new one is linked to the job.
    client.disconnectFromServer();
    client.setTimeout(QRPC::timeout());
    const auto wanted = [this, attempt] { return attempt == linkAttempt; };
    try {
        QRPC::connectAndLinkLater(
            client, server->hostAddress().toString(), server->defaultPort(), id, this, wanted,
            [this](QRPC::LinkStep step, const QRPC::CallFailure *failure) {
                if (!failure) {
                    linked = true;
                    relinkTimer.stop();
                    finishLink(true);
                } else if (step == QRPC::LinkStep::Connect) {
                    qWarning() << "[connectToServer] - caught exception:" << failure->typeName << failure->message;
                    linkFailed(false);
                } else {
                    qWarning() << "[linkJob] - caught exception:" << failure->typeName << failure->message;
                    qDebug() << "JobPrivate::connectToServer";
                    linkFailed(true);
                }
            });
    } catch (const QRPC::Exception &e) {
        qWarning() << "[connectToServer] - caught exception:" << e.typeName() << e.message();
        linkFailed(false);
    }
}

void Job::JobPrivate::linkFailed(bool retry)
{
    client.disconnectFromServer();
    linked = false;
    // The job id stays: the job may be recording, and only through it can the
    // recording be stopped. The link is tried again later.
    if (retry && !jobData.jobId.isNull())
        relinkTimer.start();
    finishLink(false);
}

void Job::JobPrivate::finishLink(bool ok)
{
    linking = false;
    const QList<Done> waiters = linkWaiters;
    linkWaiters.clear();
    for (const Done &done : waiters)
        later(done, ok);
}

void Job::JobPrivate::unlink()
{
    ++linkAttempt;
    client.disconnectFromServer();
    linked = false;
    if (linking)
        finishLink(false);
}

void Job::JobPrivate::refresh()
{
    const QUuid id = jobData.jobId;
    if (id.isNull())
        return;
    rest<JobData>([id](JSONClient &c) { return c.getJob(id); },
                  [this, id](const JobData &read, bool) {
                      if (!read.jobId.isNull() && jobData.jobId == id)
                          update(read);
                  });
}

void Job::JobPrivate::linkJob(const QUuid &id, Done done)
{
    qDebug() << "JobPrivate::linkJob" << id;
    jobData.jobId = id;
    rest<JobData>([id](JSONClient &c) { return c.getJob(id); },
                  [this, id, done](const JobData &read, bool) {
                      // Reset, or another job taken, meanwhile: not this one's answer.
                      if (jobData.jobId != id) {
                          if (done)
                              done(false);
                          return;
                      }
                      if (read.jobId.isNull()) {
                          qWarning() << "Ingest::Job::linkJob: the job could not be read; its id is kept to try again:"
                                     << id;
                          linked = false;
                          if (!id.isNull())
                              relinkTimer.start();
                          if (done)
                              done(false);
                          return;
                      }
                      // Linked first, so that none of the recording's events is missed.
                      const auto take = [this, read, done](bool) {
                          update(read);
                          if (done)
                              done(true);
                      };
                      if ((read.state == JobPending || read.state == JobInProgress) && !linked)
                          link(take);
                      else
                          take(true);
                  });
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
    unlink();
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
        unlink();
        return;
    }
    if (jobData.state == JobComplete || jobData.state == JobFailed || jobData.jobId.isNull())
        return;
    qDebug() << "JobPrivate::onServerConnectionChanged";
    unlink();
    linkJob(jobData.jobId, nullptr);
}

void Job::JobPrivate::onRelinkTimeout()
{
    if (linked || jobData.jobId.isNull() || jobData.state == JobComplete || jobData.state == JobFailed)
        return;
    if (!server)
        return;
    linkJob(jobData.jobId, nullptr);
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
    const QUuid id = jobData.jobId;
    client.getCaptureIDLater(
        this,
        [this, id](const qint32 &capture) {
            if (jobData.jobId != id)
                return;
            jobData.capture = capture;
            emit q->changed();
        },
        [](const QRPC::CallFailure &failure) {
            qWarning() << "[Job::getCaptureID] - caught exception:" << failure.typeName << failure.message;
        });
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
    unlink();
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
    // One reading at a time: a server that answers slowly is not asked again
    // and again meanwhile.
    if (jobData.state != JobInProgress || polling)
        return;
    polling = true;
    client.getCurrentTimeLater(
        this,
        [this](const Media::Timecode &current) {
            polling = false;
            takeCurrentTime(current);
        },
        [this](const QRPC::CallFailure &failure) {
            polling = false;
            qWarning() << "[Job::getCurrentTime] - caught exception:" << failure.typeName << failure.message;
            takeCurrentTime(Media::Timecode());
        });
}

void Job::JobPrivate::takeCurrentTime(const Media::Timecode &current)
{
    if (jobData.state != JobInProgress)
        return;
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

void Job::createJob(const JobData &data, Created done)
{
    struct Outcome
    {
        QUuid id;
        QString error;
    };
    d->rest<Outcome>(
        [data](JSONClient &c) {
            Outcome outcome;
            outcome.id = c.createJob(data);
            if (Util::JSONClient::hasError() || outcome.id.isNull()) {
                qWarning() << "failed to create job:" << Util::JSONClient::lastError();
                // The thread's own record of the request: read where it was made.
                outcome.error = Util::JSONClient::lastTimedOut()
                    ? tr("The ingest service did not answer in time")
                    : Util::JSONClient::replyDetails();
                outcome.id = QUuid();
            }
            return outcome;
        },
        [done](const Outcome &outcome, bool asked) {
            if (done)
                done(outcome.id, asked ? outcome.error : tr("No ingest server"));
        });
}

void Job::syncJob(const QUuid &id, Done done)
{
    auto timer = std::make_shared<QElapsedTimer>();
    timer->start();
    d->linkJob(id, [timer, done](bool ok) {
        qDebug() << "sync job" << timer->elapsed() << "ms";
        if (done)
            done(ok);
    });
}

void Job::startJob(Done done)
{
    const QUuid id = d->jobData.jobId;
    if (id.isNull()) {
        d->later(done, false);
        return;
    }
    d->rest<bool>([id](JSONClient &c) { return c.startJob(id); },
                  [this, id, done](const bool &started, bool asked) {
                      const bool ok = asked && started;
                      if (ok && d->jobData.jobId == id)
                          d->setState(JobConfigured);
                      if (done)
                          done(ok);
                  });
}

void Job::stop(Done done)
{
    const auto send = [this, done](bool) {
        d->client.stopLater(
            d, [done] { if (done) done(true); },
            [done](const QRPC::CallFailure &failure) {
                qWarning() << "[stop] - caught exception:" << failure.typeName << failure.message;
                if (done)
                    done(false);
            });
    };
    // A link lost with the connection is made again with the kept id first.
    if (!d->linked && !d->jobData.jobId.isNull())
        d->link(send);
    else
        send(true);
}

void Job::chunk(const Media::Timecode &at, Done done)
{
    const QUuid id = d->jobData.jobId;
    if (id.isNull()) {
        d->later(done, false);
        return;
    }
    d->rest<bool>([id, at](JSONClient &c) { return c.chunkJob(id, at); },
                  [done](const bool &chunked, bool asked) {
                      if (done)
                          done(asked && chunked);
                  });
}

bool Job::setJobData(Done done)
{
    if (d->jobData.jobId.isNull()) {
        qWarning() << "Job::setJobData: can't update a job with no id";
        return false;
    }
    if (d->jobData.state != JobConfiguring) {
        qWarning() << "Job::setJobData: can't update a job that isn't in configuring state";
        return false;
    }
    const JobData data = d->jobData;
    d->rest<bool>([data](JSONClient &c) { return c.updateJob(data); },
                  [this, done](const bool &updated, bool asked) {
                      const bool ok = asked && updated;
                      if (ok)
                          emit changed();
                      if (done)
                          done(ok);
                  });
    return true;
}

void Job::connect(Done done)
{
    if (d->linked) {
        d->later(done, true);
        return;
    }
    d->link([this, done](bool ok) {
        d->refresh();
        if (done)
            done(ok);
    });
}

bool Job::isBusy() const
{
    return d->restWork.isBusy() || d->linking;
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
