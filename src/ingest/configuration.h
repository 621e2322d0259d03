#pragma once

#include "data/ingestjoboutputdata.h"
#include "data/mediaspacedata.h"
#include "data/outputformat.h"
#include "ingest/channelconfiguration.h"
#include "ingest/job.h"
#include "media/timecode.h"
#include "util/settings.h"

#include <QBitArray>
#include <QRect>
#include <QSharedPointer>
#include <QStringList>

#include <functional>

namespace Kelm {
class CustomConfiguration;
}

namespace Ingest {

class ConfigurationPrivate;
class Server;

//! The recording side of one ingest channel: the outputs it records to, their
//! formats, media spaces and audio and data channels, the metadata a recording
//! needs before it may start, whether the storage has room, and what the server
//! reports about a recording. Without jobs the configuration answers from its own
//! outputs and settings; once it holds jobs, the first job's outputs are the truth
//! and changes go to every job.
class Configuration : public Channel::Configuration
{
    Q_OBJECT

public:
    struct Output
    {
        JobOutputData record;
        //! The mount ("user@space") the output records to; when empty, the one
        //! the ingest server gives the media space (see mount()).
        QString mountName;
        Kelm::MediaSpaceData mediaSpace;
        //! The mount name, else the media space's network name for its storage
        //! kind; empty when the output has neither.
        QString mount() const;
        bool chunking = false;
        QRect croppingRect;
    };
    struct RequiredField
    {
        QString label;
        QString key;
        bool custom = false;
    };
    using JobRef = QSharedPointer<Job>;
    using TemplateSource = std::function<Kelm::CustomConfiguration()>;
    //! The formats the server offers for a wrapper type and codec name.
    using FormatSource = std::function<QList<OutputFormat>(qint32 wrapperType, const QString &codec)>;

    Configuration(Server *server, int channel, QObject *parent = nullptr);
    ~Configuration() override;

    Server *server() const;
    //! The channel's current job.
    Job *job();
    const Job *job() const;
    void setJobs(const QList<JobRef> &jobs);
    QList<JobRef> jobs() const;
    void setOutputs(const QList<Output> &outputs);
    QList<Output> outputs() const;
    //! Where the per-output settings live; an invalid key stores nothing.
    void setSettingsGroup(const Settings::Key &group);
    Settings::Key settingsGroup() const;
    void setActive(bool active);

    JobOutputData outputData(int index) const;
    OutputFormat outputFormat(int index) const;
    Kelm::MediaSpaceData mediaSpace(int index) const;
    QBitArray enabledAudioChannels(int index) const;
    bool dataChannelsEnabled(int index) const;
    bool isChunking(int index) const;
    QRect croppingRect(int index) const;
    //! Frozen while the current job records. With jobs and \a store set the change
    //! goes to every job. A call made while a change is being pushed to the jobs
    //! (from a slot that runs meanwhile) waits until that push is done.
    void setEnabledAudioChannels(const QBitArray &bits, int index, bool store);
    void setDataChannelsEnabled(bool value, int index);

    virtual bool isActive() const;
    virtual bool isRecording() const;
    virtual bool isValid() const;
    bool isPending() const;
    QList<RequiredField> requiredFields() const;
    //! False, with needRequiredFields() emitted, when a required field is empty.
    bool checkRequiredFields();
    bool canRecordToOutput(int index);
    bool advanceClipNameCounters();

    //! Replaces where the current metadata template comes from.
    void setTemplateSource(const TemplateSource &source);
    //! Replaces where the server's output formats come from.
    void setFormatSource(const FormatSource &source);

    static QString debugDescription(const Configuration *configuration);

signals:
    void recordingFailed(QString message);
    void diskFillingUp(QString name, int frames);
    void diskFilledUp(QString name);
    void needRequiredFields(QStringList required);
    void audioNotAllowed(Ingest::OutputFormat format);

protected:
    Configuration(ConfigurationPrivate *d, QObject *parent);
    ConfigurationPrivate *ingestD() const;
    //! The outputs, for the recording side to build its job from.
    QList<Output> &outputList();
    //! Advances every auto-increment token of the outputs' clip names.
    bool incrementClipNameCounters();
    //! The current metadata template; an invalid one when there is none.
    Kelm::CustomConfiguration currentTemplate() const;
    //! The server's formats through the server's RPC interface.
    QList<OutputFormat> serverFormats(qint32 wrapperType, const QString &codec) const;
};

} // namespace Ingest
