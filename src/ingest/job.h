#pragma once

#include "data/ingestjobdata.h"
#include "data/ingestjoboutputdata.h"
#include "media/timecode.h"

#include <QBitArray>
#include <QHostAddress>
#include <QObject>
#include <QUuid>

#include <functional>
#include <memory>

namespace Ingest {

class JSONClient;
class Server;

//! One capture job of an ingest server as this client follows it: the job record
//! of the ingest REST service, and an RPC link to the job on the server that
//! reports the recording's events. Once the job has an id the object keeps it
//! until reset(), so that a job which is recording can always be stopped, also
//! after the server connection was lost and a relink failed.
class Job : public QObject
{
    Q_OBJECT

public:
    class JobPrivate;

    //! Makes the REST client of one request for the server's address.
    using ClientFactory = std::function<std::unique_ptr<JSONClient>(const QHostAddress &address)>;

    explicit Job(QObject *parent = nullptr);
    ~Job() override;

    void setServer(Server *server);
    Server *server() const;
    //! Links this object to the server job; false when the job could not be read.
    bool syncJob(const QUuid &id);
    bool startJob();
    //! True when the server took the request to stop.
    bool stop();
    bool chunk(const Media::Timecode &at);
    //! Only while configuring.
    bool setJobData();
    bool connect();
    void reset();

    bool isRecording() const;
    bool isPending() const;
    bool isLinked() const;
    QUuid id() const;
    qint32 captureId() const;
    JobData &jobData();
    const JobData &jobData() const;
    JobOutputData outputData(int index) const;
    int outputCount() const;
    //! Both: true when any of the job's sources changed.
    bool setCaptureData(bool value, int index);
    bool setAudioChannels(const QBitArray &channels, int index);

    //! Replaces how REST clients are made (tests point them at a stand-in).
    void setClientFactory(const ClientFactory &factory);
    //! A REST client of the job's server for the current user; null without a server.
    std::unique_ptr<JSONClient> restClient() const;
    //! How long after a failed relink the next attempt comes.
    void setRelinkInterval(int ms);

signals:
    void recordingStarted(QString path, Media::Timecode start);
    void recordingFinalized(QString path, Media::Timecode end);
    void recordingFailed(QString path, QString msg);
    void diskFillingUp(QString spaceName, int frames);
    void diskFilledUp(QString spaceName, Media::Timecode time);
    void recordingTerminated(QString msg);
    void valueChanged(QString key);
    void stateChanged(JobState b);
    void changed();
    void progressChanged(int);

private:
    bool changeOutputs(int index, const std::function<bool(JobOutputData &)> &change);

    JobPrivate *d;
};

} // namespace Ingest
