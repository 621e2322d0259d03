#pragma once

#include "ingest/job.h"

#include "clients/rpc/capturejob.h"
#include "util/serialwork.h"

#include <QPointer>
#include <QTimer>

namespace Ingest {

class Job::JobPrivate : public QObject
{
    Q_OBJECT

public:
    explicit JobPrivate(Job *job);

    std::unique_ptr<JSONClient> restClient() const;
    //! Makes the REST client on whichever thread calls it; null without a server.
    std::function<std::unique_ptr<JSONClient>()> restMaker() const;
    //! One REST request: \a work runs on a worker once the requests asked before
    //! it are done, and \a apply gets its result here (a default one, with asked
    //! false, when there is no server to ask).
    template<typename T>
    void rest(std::function<T(JSONClient &)> work, std::function<void(const T &, bool asked)> apply);
    //! Links over RPC when not linked: \a done gets whether it is.
    void link(Done done);
    void linkFailed(bool retry);
    void finishLink(bool ok);
    void unlink();
    void refresh();
    void linkJob(const QUuid &id, Done done);
    void update(const JobData &read);
    void reset();
    void addEvent(const QString &type, const QString &description);
    void setState(JobState state);
    //! \a done with \a ok after the current call has returned.
    void later(const Done &done, bool ok);

    Job *q;
    bool linked = false;
    bool linking = false;
    //! Counts the link attempts: the answers of an attempt given up are dropped.
    int linkAttempt = 0;
    QList<Done> linkWaiters;
    Util::SerialWork restWork;
    bool polling = false;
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
    void takeCurrentTime(const Media::Timecode &current);
    void onRelinkTimeout();
};

} // namespace Ingest
