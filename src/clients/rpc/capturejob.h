#pragma once

#include "clients/rpc/clientobject.h"
#include "clients/rpc/ingestexceptions.h"
#include "data/ingestenums.h"
#include "media/timecode.h"

#include <QUuid>

namespace iingest {

//! The client of one recording job on an ingest server ("CaptureJob"), linked
//! to the job module with linkToModule; its signals follow the recording.
class CaptureJob : public QRPC::ClientObject
{
    Q_OBJECT

public:
    explicit CaptureJob(QObject *parent = nullptr);

    QString interfaceName() const override;

    // The same operations with the answer taken when it comes (see callLater),
    // for a job followed from the window's thread.
    void linkToModuleLater(const QUuid &uid, QObject *context, std::function<void()> done,
                           QRPC::FailureCallback failed);
    void stopLater(QObject *context, std::function<void()> done, QRPC::FailureCallback failed);
    void getCaptureIDLater(QObject *context, std::function<void(const qint32 &)> done, QRPC::FailureCallback failed);
    void getCurrentTimeLater(QObject *context, std::function<void(const Media::Timecode &)> done,
                             QRPC::FailureCallback failed);

signals:
    void pingClient();
    void recordingStarted(const QString &path, const Media::Timecode &start);
    void recordingFinalized(const QString &path, const Media::Timecode &end);
    void recordingFailed(const QString &path, const QString &msg);
    void diskFillingUp(const QString &spaceName, int frames);
    void diskFilledUp(const QString &spaceName, const Media::Timecode &time);
    void recordingTerminated(int capture_id, const QString &msg);
    void jobChanged();
    //! The job's state; an overload of the connection's stateChanged.
    void stateChanged(JobState state);
    void progressChanged(int percent);

public slots:
    void pingServer() override;
    void linkToModule(const QUuid &uid);
    void unlinkFromModule();
    void start();
    void stop();
    int getCaptureID();
    Media::Timecode getCurrentTime();
    bool chunkNow(const Media::Timecode &at);

protected:
    void handleSignalPacket(const QByteArray &payload) override;
};

} // namespace iingest
