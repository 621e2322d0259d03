/*
 * Keeps the state behind an ingest channel's configuration, namely its server, jobs, outputs,
 * settings key and replaceable sources, and receives the recording, disk space, source and server
 * events that bear on it.
 */
#pragma once

#include "ingest/channelconfiguration_p.h"
#include "ingest/configuration.h"

#include <QPointer>

#include <functional>

namespace Ingest {

class ConfigurationPrivate : public Channel::ConfigurationPrivate
{
    Q_OBJECT

public:
    ConfigurationPrivate(Configuration *configuration, Server *server, int channel);

    // The downcast holds because the constructor accepts nothing but an ingest Configuration.
    Configuration *ingest() const { return static_cast<Configuration *>(q); }
    Settings::Key outputKey(int index, const char *subKey) const;
    //! Runs one change of the jobs' outputs; a change asked for while another is
    //! being pushed runs after it, never inside it.
    void push(const std::function<void()> &change);

    // Turns null by itself when the server is destroyed, so test it before use.
    QPointer<Server> server;
    // Held by value: a pointer to it is good only as long as this object lives.
    Job job;
    QList<Configuration::JobRef> jobs;
    QList<Configuration::Output> outputs;
    Settings::Key settingsGroup;
    bool active = true;
    // An empty std::function throws when called, so both sources need a value or a test first.
    Configuration::TemplateSource templateSource;
    Configuration::FormatSource formatSource;
    bool pushing = false;
    QList<std::function<void()>> waitingPushes;

public slots:
    void onManagedServerConnectionChanged(bool b) override;
    void onIngestServersChanged();
    void onOutputRecordingStarted(QString filepath, Media::Timecode startTime);
    void onOutputRecordingFinalized(QString filepath, Media::Timecode endTime);
    virtual void onOutputRecordingTerminated(QString msg);
    void onOutputRecordingFailed(QString filepath, QString msg);
    void onOutputDiskSpaceRunningOut(QString name, int frames);
    void onOutputDiskSpaceRanOut(QString name, Media::Timecode time);
    void onSourceCountChanged();
    void onMediaSpacesChanged();
};

} // namespace Ingest
