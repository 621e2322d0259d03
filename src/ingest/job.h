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

    //! What a request of the job hears: whether it went through. Run on the job's
    //! thread after the call has returned, in the order asked, and never once the
    //! job object is gone.
    using Done = std::function<void(bool)>;
    //! The new job's id, or null with why not in words.
    using Created = std::function<void(const QUuid &id, const QString &error)>;

    // Nothing below waits for a server: the REST requests run on a worker, one
    // after the other in the order asked, and the RPC answers are taken when they come.

    void setServer(Server *server);
    Server *server() const;
    //! Creates a job on the service from \a data.
    void createJob(const JobData &data, Created done);
    //! Links this object to the server job: reads it, and links over RPC while it
    //! may record; false when the job could not be read.
    void syncJob(const QUuid &id, Done done = nullptr);
    void startJob(Done done = nullptr);
    //! True when the server took the request to stop.
    void stop(Done done = nullptr);
    void chunk(const Media::Timecode &at, Done done = nullptr);
    //! Only while configuring: false at once otherwise (logged); true when asked.
    bool setJobData(Done done = nullptr);
    //! The RPC link, made when missing and then the job read anew; whether linked.
    void connect(Done done = nullptr);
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
    //! Whether a request of this job is still running or waiting its turn.
    bool isBusy() const;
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
