#pragma once

#include "data/deviceinput.h"
#include "data/ingestjobdata.h"
#include "data/ingestsource.h"
#include "data/stringtoken.h"
#include "ingest/channelconfiguration.h"
#include "ingest/job.h"
#include "media/timecode.h"

#include <QBitArray>
#include <QPointer>
#include <QRect>
#include <QTimer>

#include <functional>

namespace Ingest {

class Server;

//! One recording channel of an ingest server as the client configures it: the
//! sources it records from, the router inputs feeding them and its outputs. It
//! builds the capture job, creates it on the ingest service, links its job
//! object to it and starts, chunks and stops the recording; after a restart it
//! links again to the current user's job on the channel.
class CaptureConfiguration : public Channel::Configuration
{
    Q_OBJECT

public:
    struct Output
    {
        JobOutputData record;
        //! The mount ("user@space") the output records to; empty for none.
        QString mountName;
        bool chunking = false;
        QRect croppingRect;
    };
    using AdminConnected = std::function<bool()>;

    CaptureConfiguration(Server *server, qint32 channelId, qint32 channelPosition, QObject *parent = nullptr);
    ~CaptureConfiguration() override;

    Server *server() const;
    qint32 channelId() const { return m_channelId; }
    Job *job() { return &m_job; }

    //! Acquires the sources for the channel. A source the server would not give
    //! is not kept: the channel cannot record from it. The kept list is returned.
    QList<Source> setSources(const QList<Source> &sources);
    QList<Source> sources() const { return m_sources; }
    //! Releases a source and takes it off the list; false when the server refused
    //! the release (it is still taken off the list, and the refusal is logged).
    bool removeSource(const QUuid &id);
    void setDeviceInputs(const QList<DeviceControl::DeviceInput> &inputs) { m_inputs = inputs; }
    QList<DeviceControl::DeviceInput> deviceInputs() const { return m_inputs; }
    void setOutputs(const QList<Output> &outputs) { m_outputs = outputs; }
    QList<Output> outputs() const { return m_outputs; }
    //! The audio channels the current metadata template selects; empty for none.
    void setTemplateAudioChannels(const QBitArray &channels) { m_templateAudio = channels; }
    void setCroppingEnabled(bool enabled) { m_cropping = enabled; }

    JobData buildJob() const;
    //! The new job's id, or null with \a error filled.
    QUuid createJob(const JobData &job, QString *error);
    //! True when the recording was created, linked and started. A refusal or
    //! failure leaves the reason in lastError().
    bool startRecording();
    //! The chunk's own result; false while not recording.
    bool chunkNow(const Media::Timecode &at);
    //! True when the server took the request to stop; false while not recording.
    bool stopRecording();
    bool isRecording() const;
    bool isPending() const;
    QString lastError() const { return m_lastError; }

    static QList<StringToken> clipNameTokens(const QList<StringToken> &tokens, const QString &sourceName,
                                             const QString &channelName);
    //! An output's audio selection narrowed by \a mask. An output without any
    //! selection stays without one rather than becoming a mask of channels off.
    static QBitArray narrowedAudio(const QBitArray &selection, const QBitArray &mask);

    //! Replaces how REST clients are made (tests point them at a stand-in).
    void setClientFactory(const Job::ClientFactory &factory);
    //! Replaces the test of the admin connection the restore waits for.
    void setAdminConnected(const AdminConnected &connected) { m_adminConnected = connected; }

signals:
    //! A job was created on the service but could not be linked or started.
    void createdJobLeft(QUuid jobId, QString reason);

public slots:
    //! Links the channel to the current user's recording on the server, if any.
    void restoreCaptureJobLinks();

private:
    void refuse(const QString &reason);
    //! Stops a job that was created but not started, as far as the calls allow.
    void abandon(const QUuid &id, const QString &reason);

    QPointer<Server> m_server;
    qint32 m_channelId;
    qint32 m_channelPosition;
    Job m_job;
    QList<Source> m_sources;
    QList<DeviceControl::DeviceInput> m_inputs;
    QList<Output> m_outputs;
    QBitArray m_templateAudio;
    bool m_cropping = false;
    QString m_lastError;
    AdminConnected m_adminConnected;
    QTimer m_restoreTimer;
};

} // namespace Ingest
