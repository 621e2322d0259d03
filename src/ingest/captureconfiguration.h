#pragma once

#include "data/deviceinput.h"
#include "data/ingestjobdata.h"
#include "data/ingestsource.h"
#include "data/stringtoken.h"
#include "ingest/configuration.h"
#include "ingest/job.h"
#include "media/timecode.h"
#include "services/servicedetails.h"
#include "util/serialwork.h"

#include <QBitArray>
#include <QPointer>
#include <QRect>
#include <QSet>
#include <QTimer>

#include <functional>
#include <optional>
#include <memory>

namespace DeviceControl {
class JSONClient;
}

namespace Ingest {

class Server;

//! One recording channel of an ingest server as the client configures it: the
//! sources it records from, the router inputs feeding them and its outputs. It
//! builds the capture job, creates it on the ingest service, links its job
//! object to it and starts, chunks and stops the recording; after a restart it
//! links again to the current user's job on the channel.
class CaptureConfiguration : public Configuration
{
    Q_OBJECT

public:
    using AdminConnected = std::function<bool()>;
    //! The admin service's inputs of a channel: the server's sources the channel
    //! may use; nothing while they are being read (onUserInputsRead follows).
    using UserInputs = std::function<std::optional<QList<Source>>(qint32 channelId)>;
    //! Where the device-control service is: \a found gets its details, or an
    //! empty address with why in words, on this thread and never inside the
    //! call; nothing once \a context has gone. The admin server is asked by default.
    using DeviceDetailsFound = std::function<void(const ServiceDetails &details, const QString &failure)>;
    using DeviceDetailsSource = std::function<void(QObject *context, DeviceDetailsFound found)>;
    //! A client of the device-control service at \a details for the current user.
    using DeviceClientFactory = std::function<std::unique_ptr<DeviceControl::JSONClient>(const ServiceDetails &details)>;

    CaptureConfiguration(Server *server, qint32 channelId, qint32 channelPosition, QObject *parent = nullptr);
    ~CaptureConfiguration() override;

    qint32 channelId() const { return m_channelId; }

    //! Acquires the sources for the channel, without waiting for the server: the
    //! sources the channel holds already are kept and returned at once, and each
    //! other joins the list (in the order asked, announced with INGEST_SOURCE) when
    //! the server gives it. A source the server would not give is not kept: the
    //! channel cannot record from it.
    QList<Source> setSources(const QList<Source> &sources);
    QList<Source> sources() const { return m_sources; }
    //! The source shown and controlled; the first source until one is chosen.
    Source currentInputSource() const;
    QUuid currentSourceId() const { return currentInputSource().id(); }
    //! Takes a source off the list and asks the server to release it; a refused
    //! release is logged when the answer comes. False when the list held no such source.
    bool removeSource(const QUuid &id);
    //! Taken even when not in the list (logged); an empty source takes none.
    void setCurrentInputSource(const Source &source);
    //! The current sources and current source matched anew against what the server
    //! offers; an empty list changes nothing.
    void refreshSources(const QList<Source> &available);
    bool hasSource(const Source &source) const;
    bool hasVtrControl() const;
    //! The server's sources the admin service assigns to the channel, with its
    //! labels; nothing while the assigned inputs are being read.
    std::optional<QList<Source>> enabledSources() const;

    //! Router input i feeds source i.
    void setDeviceInputs(const QList<DeviceControl::DeviceInput> &inputs);
    //! Keeps the inputs still enabled, in their order; an empty list changes nothing.
    void refreshDeviceInputs(const QList<DeviceControl::DeviceInput> &enabled);
    bool removeDeviceInput(const DeviceControl::DeviceInput &input);
    using InputsDone = std::function<void(const QList<DeviceControl::DeviceInput> &)>;
    using InputDone = std::function<void(const DeviceControl::DeviceInput &)>;
    // The router is asked without waiting: its id from the ingest server, then
    // the device-control service on a worker; the answer comes on this thread.
    //! The inputs of the channel's video router; empty on any failure.
    void enabledDevicesInputs(InputsDone done);
    //! One input of the router; id -1 on any failure.
    void getDeviceInputFromServer(qint32 inputId, InputDone done);
    QList<DeviceControl::DeviceInput> deviceInputs() const { return m_inputs; }
    void setCroppingEnabled(bool enabled) { m_cropping = enabled; }

    JobData buildJob() const;
    //! Starts a recording without waiting for the services: false with the reason
    //! in lastError() when refused at once; true when recording already or when
    //! the job is asked for, and recordingStartFinished() follows once it was
    //! created, linked and started, or with the reason it was not.
    bool startRecording();
    //! The job is being created, linked and started.
    bool isStartingRecording() const { return m_starting; }
    //! False while not recording; true when asked (a failure is logged).
    bool chunkNow(const Media::Timecode &at);
    //! False while not recording; true when asked (a refusal is logged).
    bool stopRecording();
    QString lastError() const { return m_lastError; }

    static QList<StringToken> clipNameTokens(const QList<StringToken> &tokens, const QString &sourceName,
                                             const QString &channelName);
    //! An output's audio selection narrowed by \a mask. An output without any
    //! selection stays without one rather than becoming a mask of channels off.
    //! Whether a location of the output climbs out of its media space ("..").
    static bool leavesItsMediaSpace(const JobOutputData &record);
    static QBitArray narrowedAudio(const QBitArray &selection, const QBitArray &mask);

    //! Replaces how REST clients are made (tests point them at a stand-in).
    void setClientFactory(const Job::ClientFactory &factory);
    //! Replaces the test of the admin connection the restore waits for.
    void setAdminConnected(const AdminConnected &connected) { m_adminConnected = connected; }
    void setUserInputs(const UserInputs &inputs) { m_userInputs = inputs; }
    //! The inputs as the admin server gives them to \a configuration (the default).
    static UserInputs adminUserInputs(CaptureConfiguration *configuration);
    void setDeviceClientFactory(const DeviceClientFactory &factory) { m_deviceClient = factory; }
    void setDeviceDetailsSource(const DeviceDetailsSource &source) { m_deviceDetails = source; }
    //! The details as the admin server gives them (the default source).
    static void adminDeviceDetails(QObject *context, DeviceDetailsFound found);

signals:
    //! A job was created on the service but could not be linked or started.
    void createdJobLeft(QUuid jobId, QString reason);
    //! A start of the recording was asked for.
    void recordingStarting();
    //! The start asked for ended: recording, or not with the reason in words.
    void recordingStartFinished(bool started, QString reason);
    //! The router's answer to setCrosspoint(\a index).
    void crosspointSet(int index, bool routed);

public slots:
    //! Links the channel to the current user's recording on the server, if any.
    void restoreCaptureJobLinks();
    //! Routes router input \a index to the router output of source \a index:
    //! false when refused at once, true when asked; crosspointSet() follows.
    bool setCrosspoint(int index);
    void onServerSourcesChanged(QUuid id);
    //! The admin service's inputs of \a channelId are in (\a ok) or could not be read.
    void onUserInputsRead(int channelId, bool ok);
    void onJobChanged();

private:
    void refuse(const QString &reason);
    //! The sources acquired and stored, without announcing them.
    QList<Source> takeSources(const QList<Source> &sources);
    void storeSources();
    //! Asks the server to release a source the channel no longer wants.
    void release(const Source &source, const char *warning);
    //! The server gave (or refused) a source asked for by takeSources.
    void onAcquired(const Source &source, bool acquired);
    void linkCaptureJob(const QUuid &id);
    //! Takes the sources and router inputs of the job just linked.
    void takeLinkedJob();
    void finishStart(bool started);
    void storeDeviceInputs();
    //! Narrows the outputs' audio and data channels to what the current source carries.
    void updateEnabledChannels();
    //! What each way of failing to reach the router is logged as.
    struct RouterTexts
    {
        QtMsgType level;
        const char *noDetails;
        const char *noServer;
        const char *exception;
        const char *noRouter;
    };
    using RouterFound = std::function<void(std::shared_ptr<DeviceControl::JSONClient> client, const QUuid &router)>;
    //! The device-control client and the router id, or null with the failure
    //! logged; \a found gets them on this thread, never inside this call, in
    //! the order asked.
    void askRouter(const RouterTexts &texts, RouterFound found);
    struct RouterAsk
    {
        RouterFound found;
        bool answered = false;
        std::shared_ptr<DeviceControl::JSONClient> client;
        QUuid router;
    };
    //! Hands the answered asks at the head of the line to their callers.
    void passRouterAnswers();
    //! Stops a job that was created but not started, as far as the calls allow.
    void abandon(const QUuid &id, const QString &reason);

    qint32 m_channelId;
    qint32 m_channelPosition;
    QList<Source> m_sources;
    //! The sources last asked for, in order: an acquired one joins the list only
    //! while it is still wanted.
    QList<Source> m_wanted;
    //! The sources asked of the server whose answer has not come.
    QSet<QUuid> m_acquiring;
    //! A source notice came while the server was asked for its sources.
    bool m_awaitingSources = false;
    //! A source notice came while the channel's assigned inputs were being read.
    bool m_awaitingInputs = false;
    //! The server is asked for the channel's job.
    bool m_restoring = false;
    bool m_starting = false;
    Source m_currentSource;
    QList<DeviceControl::DeviceInput> m_inputs;
    bool m_cropping = false;
    QString m_lastError;
    AdminConnected m_adminConnected;
    UserInputs m_userInputs;
    DeviceClientFactory m_deviceClient;
    DeviceDetailsSource m_deviceDetails;
    //! The router asks whose answers are not handed on yet, oldest first.
    QList<std::shared_ptr<RouterAsk>> m_routerAsks;
    QTimer m_restoreTimer;
    //! The device-control requests, in turn.
    Util::SerialWork m_routerWork;
};

} // namespace Ingest
