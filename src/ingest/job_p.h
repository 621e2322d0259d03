#pragma once

#include "ingest/job.h"

#include "clients/rpc/capturejob.h"

#include <QPointer>
#include <QTimer>

namespace Ingest {

class Job::JobPrivate : public QObject
{
    Q_OBJECT

public:
    explicit JobPrivate(Job *job);

    std::unique_ptr<JSONClient> restClient() const;
    //! False when the RPC link could not be made.
    bool connectToServer(bool connect);
    bool ensureConnected();
    void refresh();
    bool linkJob(const QUuid &id);
    void update(const JobData &read);
    void reset();
    void addEvent(const QString &type, const QString &description);
    void setState(JobState state);

    Job *q;
    bool linked = false;
    iingest::CaptureJob client;
    QPointer<Server> server;
    JobData jobData;
    ClientFactory clientFactory;
    //! Brings a lost link back while the job may still be recording.
    QTimer relinkTimer;
    QTimer pollTimer;
    QMetaObject::Connection serverConnection;

public slots:
    void onServerConnectionChanged(bool connected);
    void onRecordingStarted(const QString &filepath, const Media::Timecode &t);
    void onRecordingFinalized(const QString &filepath, const Media::Timecode &t);
    void onRecordingTerminated(int, const QString &msg);
    void onRecordingFailed(const QString &filepath, const QString &msg);
    void onJobChanged();
    void onJobStateChanged(JobState state);
    void onDiskFilledUp(const QString &msName, const Media::Timecode &tc);
    void onJobProgressChanged(int pc);
    void onPollTimeout();
    void onRelinkTimeout();
};

} // namespace Ingest
