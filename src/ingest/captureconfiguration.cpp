#include "ingest/captureconfiguration.h"

#include "clients/json/ingestjsonclient.h"
#include "data/searchfield.h"
#include "ingest/server.h"
#include "session/adminserver.h"
#include "util/jsonclient.h"

#include <QDateTime>
#include <QDebug>

namespace Ingest {

CaptureConfiguration::CaptureConfiguration(Server *server, qint32 channelId, qint32 channelPosition,
                                           QObject *parent)
    : Channel::Configuration(channelPosition, parent), m_server(server), m_channelId(channelId),
      m_channelPosition(channelPosition)
{
    m_job.setServer(server);
    m_restoreTimer.setSingleShot(true);
    connect(&m_restoreTimer, &QTimer::timeout, this, &CaptureConfiguration::restoreCaptureJobLinks);
    m_adminConnected = [] {
        Admin::Server *admin = Admin::Server::instance();
        return admin && admin->isConnected();
    };
    // The first look for a recording to rejoin comes once the server is there.
    if (server) {
        connect(server, &ManagedServer::connectionChanged, this, [this](bool connected) {
            if (connected)
                m_restoreTimer.start(0);
        });
        if (server->isConnected())
            m_restoreTimer.start(0);
    }
}

CaptureConfiguration::~CaptureConfiguration() = default;

Server *CaptureConfiguration::server() const
{
    return m_server.data();
}

QList<Source> CaptureConfiguration::setSources(const QList<Source> &sources)
{
    QList<Source> kept;
    for (const Source &source : sources) {
        if (m_server && !m_server->acquireSource(source, m_channelPosition)) {
            qWarning() << "CaptureConfiguration::setSources: could not acquire" << source.description()
                       << "- left out";
            continue;
        }
        kept.append(source);
    }
    m_sources = kept;
    emit configurationChanged(INGEST_SOURCE);
    return kept;
}

bool CaptureConfiguration::removeSource(const QUuid &id)
{
    for (int i = 0; i < m_sources.size(); ++i) {
        if (m_sources.at(i).id() != id)
            continue;
        const Source source = m_sources.takeAt(i);
        const bool released = m_server && m_server->releaseSource(source, m_channelPosition);
        if (!released)
            qWarning() << "CaptureConfiguration::removeSource: the server did not release" << source.description();
        emit configurationChanged(INGEST_SOURCE);
        return released;
    }
    return false;
}

QBitArray CaptureConfiguration::narrowedAudio(const QBitArray &selection, const QBitArray &mask)
{
    if (selection.isEmpty() || mask.isEmpty())
        return selection;
    QBitArray narrowed = selection;
    for (int i = 0; i < narrowed.size(); ++i)
        narrowed.setBit(i, narrowed.testBit(i) && i < mask.size() && mask.testBit(i));
    return narrowed;
}

QList<StringToken> CaptureConfiguration::clipNameTokens(const QList<StringToken> &tokens, const QString &sourceName,
                                                        const QString &channelName)
{
    qDebug() << "clipNameTokens" << sourceName << channelName;
    qDebug() << "before:" << StringToken::joinTokens(tokens);
    QList<StringToken> resolved = tokens;
    for (StringToken &token : resolved) {
        switch (token.type()) {
        case StringToken::Channel: {
            const Search::Field field = Search::fieldFromString(token.format(), false);
            if (field == Search::SDI_CHANNEL)
                token.setValue(channelName);
            else if (field == Search::SDI_SOURCE)
                token.setValue(sourceName);
            break;
        }
        case StringToken::Time:
            token.setValue(QDateTime::currentDateTime().toString(token.format()));
            break;
        case StringToken::AutoIncrement:
            token.setValue(token.numberText());
            break;
        case StringToken::Metadata:
            break;
        default:
            if (token.text().isEmpty() && !token.defaultValue().isEmpty())
                token.setValue(token.defaultValue());
            break;
        }
    }
    qDebug() << "after:" << StringToken::joinTokens(resolved);
    return resolved;
}

JobData CaptureConfiguration::buildJob() const
{
    JobData job;
    ChannelData channel;
    channel.setChannelId(m_channelId);
    if (m_server)
        channel.setServerUuid(m_server->id());
    channel.setChannelName(QString::number(m_channelPosition));
    channel.setChannelPosition(m_channelPosition);
    for (int i = 0; i < m_sources.size(); ++i) {
        const Source &source = m_sources.at(i);
        ChannelRoleData role(source.id(), source.description(), source.timecodeSource(), -1);
        for (int k = 0; k < m_outputs.size(); ++k) {
            const Output &output = m_outputs.at(k);
            JobOutputData record = output.record;
            if (record.container == 0)
                continue;
            if (!record.locations.isEmpty())
                qDebug() << "mount:" << output.mountName;
            record.hasAudioChannels = true;
            record.audioChannels = narrowedAudio(record.audioChannels, m_templateAudio);
            if (m_cropping && output.croppingRect.isValid()) {
                record.hasCroppingRect = true;
                record.croppingRect = output.croppingRect;
            }
            if (!output.chunking)
                record.chunkLength = 0;
            if (!record.clipNameTokens.isEmpty()) {
                const QList<StringToken> resolved =
                    clipNameTokens(record.clipNameTokens, role.sourceName, channel.channelName);
                record.clipName = StringToken::joinTokens(resolved);
                record.clipNameTokens = resolved;
            }
            role.addOutput(record);
        }
        if (i < m_inputs.size())
            role.setRouterInput(m_inputs.at(i).inputId);
        channel.addSource(role);
    }
    job.addChannel(channel);
    return job;
}

void CaptureConfiguration::setClientFactory(const Job::ClientFactory &factory)
{
    m_job.setClientFactory(factory);
}

QUuid CaptureConfiguration::createJob(const JobData &job, QString *error)
{
    m_job.setServer(m_server.data());
    std::unique_ptr<JSONClient> client = m_job.restClient();
    if (!client) {
        if (error)
            *error = tr("No ingest server");
        return QUuid();
    }
    const QUuid id = client->createJob(job);
    if (Util::JSONClient::hasError() || id.isNull()) {
        qWarning() << "failed to create job:" << Util::JSONClient::lastError();
        if (error)
            *error = Util::JSONClient::replyDetails();
        return QUuid();
    }
    return id;
}

bool CaptureConfiguration::isRecording() const
{
    return m_job.isRecording();
}

bool CaptureConfiguration::isPending() const
{
    return m_job.isPending();
}

void CaptureConfiguration::refuse(const QString &reason)
{
    m_lastError = reason;
    qWarning() << "Ingest::CaptureConfiguration::startRecording - refused:" << reason;
}

void CaptureConfiguration::abandon(const QUuid &id, const QString &reason)
{
    // The service keeps a created job; one that got as far as its link is told
    // to stop, so that it cannot start recording later with nobody to stop it.
    const bool stopped = m_job.isLinked() && m_job.stop();
    m_job.reset();
    const QString text = stopped ? reason : tr("%1; the created job %2 could not be stopped")
                                                .arg(reason, id.toString(QUuid::WithoutBraces));
    refuse(text);
    emit createdJobLeft(id, text);
}

bool CaptureConfiguration::startRecording()
{
    qDebug() << "Ingest::CaptureConfiguration::startRecording";
    m_lastError.clear();
    if (isRecording())
        return true;
    if (!m_server || !m_server->isConnected()) {
        refuse(tr("Not connected to the server"));
        return false;
    }
    if (m_sources.isEmpty()) {
        refuse(tr("No source to record from"));
        return false;
    }
    // A recording is never started where the server cannot take it.
    for (int k = 0; k < m_outputs.size(); ++k) {
        const Output &output = m_outputs.at(k);
        if (output.record.container == 0)
            continue;
        QString why;
        if (output.mountName.isEmpty())
            why = tr("output %1 has no media space").arg(k);
        else if (!m_server->hasRoomToRecord(output.mountName, &why))
            why = tr("%1: %2").arg(output.mountName, why);
        if (!why.isEmpty()) {
            refuse(why);
            return false;
        }
    }
    QString error;
    const QUuid id = createJob(buildJob(), &error);
    if (id.isNull()) {
        qDebug() << "Ingest::CaptureConfiguration::startRecording - failed - could not create job";
        refuse(error.isEmpty() ? tr("The ingest service did not create the job") : error);
        return false;
    }
    m_job.setServer(m_server.data());
    if (!m_job.syncJob(id) || !m_job.connect()) {
        qDebug() << "Ingest::CaptureConfiguration::startRecording - failed - could not link to created job";
        abandon(id, tr("Could not link to the created job"));
        return false;
    }
    if (!m_job.startJob()) {
        qDebug() << "Ingest::CaptureConfiguration::start - failed";
        abandon(id, tr("The ingest service did not start the job"));
        return false;
    }
    bool advanced = false;
    for (Output &output : m_outputs) {
        for (StringToken &token : output.record.clipNameTokens) {
            if (token.type() == StringToken::AutoIncrement) {
                token.increment();
                advanced = true;
            }
        }
    }
    if (advanced)
        emit configurationChanged(CLIP_NAME_COUNTERS);
    return true;
}

bool CaptureConfiguration::chunkNow(const Media::Timecode &at)
{
    if (!isRecording())
        return false;
    qDebug() << "Ingest::Configuration::chunkNow";
    if (m_job.chunk(at))
        return true;
    qDebug() << "IngestConfiguration::chunkNow - failed";
    return false;
}

bool CaptureConfiguration::stopRecording()
{
    if (!isRecording())
        return false;
    qDebug() << "Ingest::Configuration::stopRecording";
    if (m_job.stop())
        return true;
    qDebug() << "IngestConfiguration::stop - failed";
    return false;
}

void CaptureConfiguration::restoreCaptureJobLinks()
{
    if (!m_server || !m_server->isConnected() || !m_job.id().isNull())
        return;
    if (m_adminConnected && !m_adminConnected()) {
        m_restoreTimer.start(500);
        return;
    }
    const QUuid id = m_server->getCaptureJob(m_channelPosition);
    if (id.isNull()) {
        qDebug() << "No current job on" << m_channelId;
        m_job.reset();
        emit configurationChanged(INGEST_SOURCE);
        return;
    }
    m_job.setServer(m_server.data());
    if (!m_job.syncJob(id)) {
        qWarning() << "restoreCaptureJobLinks: failed to link job on" << m_channelId;
        m_job.reset();
        return;
    }
    if (m_job.captureId() == -1) {
        qWarning() << "restoreCaptureJobLinks: job has no capture id- removing";
        m_job.reset();
        return;
    }
    QList<Source> sources;
    QList<DeviceControl::DeviceInput> inputs;
    const QList<Source> known = m_server->sources();
    for (const ChannelData &channel : m_job.jobData().channels) {
        for (const ChannelRoleData &role : channel.sources) {
            Source source(role.sourceUuid, QString(), QString(), -1);
            for (const Source &candidate : known) {
                if (candidate.id() == role.sourceUuid)
                    source = candidate;
            }
            sources.append(source);
            if (role.routerInput != -1) {
                DeviceControl::DeviceInput input;
                input.inputId = role.routerInput;
                inputs.append(input);
            }
        }
    }
    // The job holds the sources already: they are taken as they are, not acquired again.
    m_sources = sources;
    m_inputs = inputs;
    emit configurationChanged(INGEST_SOURCE);
    emit configurationChanged(SOURCES);
    emit configurationChanged(DEVICE_INPUTS);
    emit configurationChanged(RECORDING_STATE);
}

} // namespace Ingest
