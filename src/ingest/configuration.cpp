/*
 * Holds what an ingest channel is to record and tells whether it can. Getters read from the
 * assigned jobs when there are any, otherwise from the channel's own outputs, and some options are
 * also kept in the settings. Signals of the channel's own job and of its server reach the private
 * object, which turns them into field notifications, log lines or signals of the configuration.
 * The two option setters go through push(), one at a time, because they let the event loop run
 * while they update jobs. The recording state comes from the channel's own job, which is held
 * apart from the assigned list.
 */
#include "ingest/configuration.h"
#include "ingest/configuration_p.h"

#include "clients/json/mountnames.h"
#include "clients/rpc/exception.h"
#include "clients/rpc/ingestserver.h"
#include "data/searchfield.h"
#include "ingest/server.h"
#include "ingest/servers.h"
#include "widgets/customui/customconfiguration.h"
#include "widgets/customui/customui.h"

#include <QCoreApplication>
#include <QDebug>

namespace Ingest {

namespace {

// An output with this container makes the tape name a required field, see requiredFields().
constexpr qint32 kUniversalWrapper = 5;

// Static, so that the reference returned stays valid for callers that fall back to it on a bad
// index.
const JobOutputData &emptyOutput()
{
    static const JobOutputData output;
    return output;
}

// Order counts: the same tokens in another sequence are a different clip name.
bool sameTokens(const QList<StringToken> &a, const QList<StringToken> &b)
{
    if (a.size() != b.size())
        return false;
    for (int i = 0; i < a.size(); ++i) {
        if (!(a.at(i) == b.at(i)))
            return false;
    }
    return true;
}

} // namespace

// ---- private part -------------------------------------------------------------

ConfigurationPrivate::ConfigurationPrivate(Configuration *configuration, Server *server, int channel)
    : Channel::ConfigurationPrivate(configuration, channel), server(server)
{
    job.setServer(server);
    // The template is looked up at every call, so a change of template in the interface takes
    // effect without telling the configuration. Without a CustomUI the result is a default
    // configuration.
    templateSource = [] {
        CustomUI *ui = CustomUI::instance();
        return ui ? ui->currentTemplate() : Kelm::CustomConfiguration();
    };
    QObject::connect(&job, &Job::recordingStarted, this, &ConfigurationPrivate::onOutputRecordingStarted);
    QObject::connect(&job, &Job::recordingFinalized, this, &ConfigurationPrivate::onOutputRecordingFinalized);
    QObject::connect(&job, &Job::recordingTerminated, this, &ConfigurationPrivate::onOutputRecordingTerminated);
    QObject::connect(&job, &Job::recordingFailed, this, &ConfigurationPrivate::onOutputRecordingFailed);
    QObject::connect(&job, &Job::diskFillingUp, this, &ConfigurationPrivate::onOutputDiskSpaceRunningOut);
    QObject::connect(&job, &Job::diskFilledUp, this, &ConfigurationPrivate::onOutputDiskSpaceRanOut);
    // Without a server at construction none of these connections is made.
    if (server) {
        QObject::connect(server, &ManagedServer::connectionChanged, this,
                         &ConfigurationPrivate::onManagedServerConnectionChanged);
        QObject::connect(server, &Server::mediaSpacesChanged, this, &ConfigurationPrivate::onMediaSpacesChanged);
        // Whether a recording can start waits on these answers too.
        QObject::connect(server, &Server::diskInfoChanged, this, &ConfigurationPrivate::onMediaSpacesChanged);
        QObject::connect(server, &Server::outputFormatsRead, this, &ConfigurationPrivate::onMediaSpacesChanged);
        QObject::connect(server, &Server::sourceAdded, this, &ConfigurationPrivate::onSourceCountChanged);
        QObject::connect(server, &Server::sourceRemoved, this, &ConfigurationPrivate::onSourceCountChanged);
    }
}

// Nests three keys: the settings group, the output and the option. Index 0 with "is-chunking"
// gives group, "output0", "is-chunking". Callers check first that the group's index is not
// negative, which stands for a channel without stored settings.
Settings::Key ConfigurationPrivate::outputKey(int index, const char *subKey) const
{
    return Settings::Key(Settings::Key(settingsGroup, Settings::Key(QStringLiteral("output%1").arg(index))),
                         Settings::Key(subKey));
}

// Runs a change now, or queues it when another is under way. A queued caller gets control back
// before its change is applied, so it must not read the new value straight after the call. Changes
// must capture their arguments by value, since they may run after the caller has returned.
void ConfigurationPrivate::push(const std::function<void()> &change)
{
    // The push lets the event loop run between jobs; a slot that changes an
    // option meanwhile would otherwise start a second push over the same jobs
    // while the first is half done.
    if (pushing) {
        waitingPushes.append(change);
        return;
    }
    pushing = true;
    change();
    // The flag stays set while the queue is drained, so a change asked for by a queued one is
    // appended too and runs in this same loop, in the order asked.
    while (!waitingPushes.isEmpty())
        waitingPushes.takeFirst()();
    pushing = false;
}

void ConfigurationPrivate::onManagedServerConnectionChanged(bool b)
{
    Channel::ConfigurationPrivate::onManagedServerConnectionChanged(b);
}

// A configuration without a server takes the one named by the first channel of its job's data. A
// connected server is then announced even when it was known before, so listeners may hear
// SERVER_CONNECTION more than once.
void ConfigurationPrivate::onIngestServersChanged()
{
    qDebug() << "onIngestServersChanged";
    if (!server) {
        Servers *servers = Servers::instance();
        const QUuid id = job.jobData().channels.isEmpty() ? QUuid() : job.jobData().channels.first().serverUuid;
        if (servers && !id.isNull())
            server = servers->serverForId(id);
    }
    if (server && server->isConnected())
        onManagedServerConnectionChanged(true);
}

void ConfigurationPrivate::onOutputRecordingStarted(QString filepath, Media::Timecode startTime)
{
    // A null id means the channel has no job on the service, so the notice cannot belong to a
    // current recording and must not change the recording state.
    if (job.id().isNull()) {
        qWarning() << "ConfigurationPrivate::onOutputRecordingStarted::notified of recording started even though "
                      "current job is invalid";
        return;
    }
    qDebug() << "\n\n>>> Record started:" << filepath << startTime.toString();
    qDebug() << "\n\n<<< Record started";
    notifyConfigurationChanged(Configuration::RECORDING_STATE);
}

// A finished file is just logged; of the job's notices, started and terminated are the ones that
// announce RECORDING_STATE.
void ConfigurationPrivate::onOutputRecordingFinalized(QString filepath, Media::Timecode endTime)
{
    qDebug() << "\n\n>>> Record finalized:" << filepath << endTime.toString();
    qDebug() << "\n\n<<< Record finalized";
}

void ConfigurationPrivate::onOutputRecordingTerminated(QString msg)
{
    qDebug() << ">>> Record terminated:" << msg;
    notifyConfigurationChanged(Configuration::RECORDING_STATE);
}

void ConfigurationPrivate::onOutputRecordingFailed(QString filepath, QString msg)
{
    qDebug() << ">>> Record failed:" << filepath << msg;
    // The two texts are filled in by one arg() call on purpose: with chained calls a "%2" inside
    // the file path would itself be replaced by the message.
    const QString text = filepath.isEmpty() ? Configuration::tr("Server error: %1").arg(msg)
                                            : Configuration::tr("Server error: %1 - %2").arg(filepath, msg);
    emit ingest()->recordingFailed(text);
}

// Asks the server for figures of the mount before announcing DISK_SPACE. Listeners that read the
// room at once may still see the earlier figures if the answer comes later.
void ConfigurationPrivate::onOutputDiskSpaceRunningOut(QString name, int frames)
{
    qDebug() << ">>> DiskSpace Running out:" << name;
    if (server)
        server->getMountDiskInfo(name, 1);
    notifyConfigurationChanged(Configuration::DISK_SPACE);
    emit ingest()->diskFillingUp(name, frames);
}

void ConfigurationPrivate::onOutputDiskSpaceRanOut(QString name, Media::Timecode time)
{
    qDebug() << ">>> DiskSpace Ran out:" << name << "at" << time.toString();
    emit ingest()->diskFilledUp(name);
}

// Shared by added and removed sources: listeners learn that the offer changed, not which source it
// was.
void ConfigurationPrivate::onSourceCountChanged()
{
    notifyConfigurationChanged(Configuration::INGEST_SOURCE);
}

// Also called for new disk figures and output formats. Both fields are announced because
// canRecordToOutput() depends on the media space, the format and the room together.
void ConfigurationPrivate::onMediaSpacesChanged()
{
    notifyConfigurationChanged(Configuration::MEDIA_SPACES);
    notifyConfigurationChanged(Configuration::DISK_SPACE);
}

// ---- configuration ------------------------------------------------------------

Configuration::Configuration(Server *server, int channel, QObject *parent)
    : Configuration(nullptr, parent)
{
    // Follows a delegated construction with a null private object; ingestD() must not be used
    // before this assignment.
    d_ptr = new ConfigurationPrivate(this, server, channel);
}

Configuration::Configuration(ConfigurationPrivate *d, QObject *parent) : Channel::Configuration(d, parent) {}

Configuration::~Configuration() = default;

// The cast is unchecked. It holds as long as whoever sets d_ptr gives it the Ingest private class
// or one derived from it, never the plain Channel one.
ConfigurationPrivate *Configuration::ingestD() const
{
    return static_cast<ConfigurationPrivate *>(d_ptr);
}

Server *Configuration::server() const
{
    return ingestD()->server.data();
}

Job *Configuration::job()
{
    return &ingestD()->job;
}

const Job *Configuration::job() const
{
    return &ingestD()->job;
}

// Switches the source of the getters: with a non-empty list they read the jobs and leave the
// channel's own outputs aside, with an empty list they go back to the outputs. Nothing is
// announced, so the caller must tell listeners where that matters.
void Configuration::setJobs(const QList<JobRef> &jobs)
{
    ingestD()->jobs = jobs;
}

QList<Configuration::JobRef> Configuration::jobs() const
{
    return ingestD()->jobs;
}

void Configuration::setOutputs(const QList<Output> &outputs)
{
    ingestD()->outputs = outputs;
}

QList<Configuration::Output> Configuration::outputs() const
{
    return ingestD()->outputs;
}

// The live list, not a copy: edits through the reference take effect at once and without a
// notification. The reference must not outlive the configuration.
QList<Configuration::Output> &Configuration::outputList()
{
    return ingestD()->outputs;
}

// A group with a negative index turns the stored options off: getters use the output's own values
// and setters write nothing to the settings.
void Configuration::setSettingsGroup(const Settings::Key &group)
{
    ingestD()->settingsGroup = group;
}

Settings::Key Configuration::settingsGroup() const
{
    return ingestD()->settingsGroup;
}

// Announces real changes alone, so a listener that sets the same state again from its slot does
// not start a loop.
void Configuration::setActive(bool active)
{
    if (ingestD()->active == active)
        return;
    ingestD()->active = active;
    ingestD()->notifyConfigurationChanged(ACTIVE);
}

// With several jobs the result shows what they share. It starts as the first job's data, and each
// further job blanks the descriptive fields in which it differs. Clip names "A", "A" and "B" give
// an empty name, while a project "News" in all three stays. Fields not compared here, such as
// container, codec and locations, are those of the first job.
JobOutputData Configuration::outputData(int index) const
{
    const ConfigurationPrivate *d = ingestD();
    if (d->jobs.isEmpty())
        return index >= 0 && index < d->outputs.size() ? d->outputs.at(index).record : emptyOutput();
    JobOutputData merged = d->jobs.first()->outputData(index);
    for (int i = 1; i < d->jobs.size(); ++i) {
        const JobOutputData other = d->jobs.at(i)->outputData(index);
        for (auto field : { &JobOutputData::clipName, &JobOutputData::project, &JobOutputData::tape,
                            &JobOutputData::scene, &JobOutputData::take, &JobOutputData::comment }) {
            // A field once cleared stays empty: a later job either has it empty too or differs and
            // clears it again.
            if (merged.*field != other.*field)
                (merged.*field).clear();
        }
        if (!sameTokens(merged.clipNameTokens, other.clipNameTokens))
            merged.clipNameTokens.clear();
        QVariantMap kept;
        const QVariantMap mine = merged.custom();
        for (auto it = mine.constBegin(); it != mine.constEnd(); ++it) {
            // The contains() test tells a missing key from one stored with an invalid value, as
            // value() returns an invalid QVariant for both.
            if (other.custom().contains(it.key()) && other.custom().value(it.key()) == it.value())
                kept.insert(it.key(), it.value());
        }
        merged.setCustom(kept);
    }
    return merged;
}

// Both arguments are ignored and the server's whole list is returned, so picking the codec is left
// to outputFormat(). Without a server the list is empty.
QList<OutputFormat> Configuration::serverFormats(qint32 wrapperType, const QString &codec) const
{
    Q_UNUSED(wrapperType);
    Q_UNUSED(codec);
    // Kept by the connection: a channel asks on every media-space and job change.
    Server *s = server();
    return s ? s->outputFormats() : QList<OutputFormat>();
}

// Looks up the format by the codec name of the first job's output, or of the channel's own output
// when there are no jobs. A bad index or an unmatched name gives a default format, which
// canRecordToOutput() tests with isValid().
OutputFormat Configuration::outputFormat(int index) const
{
    const ConfigurationPrivate *d = ingestD();
    qint32 wrapper = 0;
    QString codec;
    if (!d->jobs.isEmpty()) {
        if (index < 0 || index >= d->jobs.first()->outputCount())
            return OutputFormat();
        const JobOutputData output = d->jobs.first()->outputData(index);
        wrapper = output.container;
        codec = output.codec;
    } else if (index >= 0 && index < d->outputs.size()) {
        wrapper = d->outputs.at(index).record.container;
        codec = d->outputs.at(index).record.codec;
    } else {
        return OutputFormat();
    }
    // The formats carry no wrapper type of their own: the server's answer for
    // the pair is taken as it is, and the codec name must match.
    const QList<OutputFormat> formats =
        d->formatSource ? d->formatSource(wrapper, codec) : serverFormats(wrapper, codec);
    // The first match wins when a name occurs more than once.
    for (const OutputFormat &format : formats) {
        if (format.name == codec)
            return format;
    }
    return OutputFormat();
}

// A channel's own output keeps a complete media space, but a job stores just a name and an id with
// its location. For jobs the space is therefore rebuilt from the first location of the first job's
// output; without a named location the result is a default one.
Kelm::MediaSpaceData Configuration::mediaSpace(int index) const
{
    const ConfigurationPrivate *d = ingestD();
    if (d->jobs.isEmpty())
        return index >= 0 && index < d->outputs.size() ? d->outputs.at(index).mediaSpace : Kelm::MediaSpaceData();
    const Job &first = *d->jobs.first();
    if (index < 0 || index >= first.outputCount())
        return Kelm::MediaSpaceData();
    const JobOutputData output = first.outputData(index);
    if (output.locations.isEmpty() || output.locations.first().mediaSpaceName.isEmpty())
        return Kelm::MediaSpaceData();
    Kelm::MediaSpaceData space;
    space.setName(output.locations.first().mediaSpaceName);
    space.setUuid(output.locations.first().mediaSpaceUuid);
    // The job data supplies the user alone; the other credentials stay at their defaults.
    Kelm::QuillmereCredentials credentials;
    credentials.username = first.jobData().user;
    space.setCredentials(credentials);
    return space;
}

// An empty array means that the output has no audio selection. That differs from an array with all
// bits off, which is a selection of no channels, so callers should check the size before reading
// bits.
QBitArray Configuration::enabledAudioChannels(int index) const
{
    const ConfigurationPrivate *d = ingestD();
    if (d->jobs.isEmpty()) {
        if (index < 0 || index >= d->outputs.size() || !d->outputs.at(index).record.hasAudioChannels)
            return QBitArray();
        return d->outputs.at(index).record.audioChannels;
    }
    if (index < 0 || index >= d->jobs.first()->outputCount())
        return QBitArray();
    const JobOutputData output = d->jobs.first()->outputData(index);
    return output.hasAudioChannels ? output.audioChannels : QBitArray();
}

// An output that never had the option set counts as off, as does an index out of range.
bool Configuration::dataChannelsEnabled(int index) const
{
    const ConfigurationPrivate *d = ingestD();
    if (!d->jobs.isEmpty()) {
        if (index < 0 || index >= d->jobs.first()->outputCount())
            return false;
        const JobOutputData output = d->jobs.first()->outputData(index);
        return output.hasCaptureData && output.captureData;
    }
    if (index < 0 || index >= d->outputs.size())
        return false;
    const JobOutputData &record = d->outputs.at(index).record;
    return record.hasCaptureData && record.captureData;
}

// The first job decides when there is one, by a chunk length other than zero. Otherwise the stored
// setting wins and the output's own flag is its default: a stored false hides an own true until
// the setting is changed.
bool Configuration::isChunking(int index) const
{
    const ConfigurationPrivate *d = ingestD();
    if (!d->jobs.isEmpty())
        return d->jobs.first()->outputData(index).chunkLength != 0;
    const bool own = index >= 0 && index < d->outputs.size() && d->outputs.at(index).chunking;
    if (d->settingsGroup.index() < 0)
        return own;
    return Settings::instance()->value(d->outputKey(index, "is-chunking"), own).toBool();
}

// Takes the same order as isChunking(): job, setting, own value. A stored rectangle without area,
// such as 0 by 0 at (10, 10), is not valid and comes back as a null QRect.
QRect Configuration::croppingRect(int index) const
{
    const ConfigurationPrivate *d = ingestD();
    if (!d->jobs.isEmpty()) {
        const JobOutputData output = d->jobs.first()->outputData(index);
        return output.hasCroppingRect ? output.croppingRect : QRect();
    }
    const QRect own = index >= 0 && index < d->outputs.size() ? d->outputs.at(index).croppingRect : QRect();
    if (d->settingsGroup.index() < 0)
        return own;
    const QRect stored = Settings::instance()->value(d->outputKey(index, "cropping-rect"), own).toRect();
    return stored.isValid() ? stored : QRect();
}

// With store off, the bits change the channel's own outputs in memory and leave both the settings
// and the assigned jobs as they are. With it on, they are also written to the settings and sent to
// the jobs.
void Configuration::setEnabledAudioChannels(const QBitArray &bits, int index, bool store)
{
    ConfigurationPrivate *d = ingestD();
    d->push([this, d, bits, index, store] {
        // Tested inside the change and not before push(), because a recording may have started
        // while the change was waiting in the queue.
        if (d->job.isRecording()) {
            qWarning() << "can't change output option whilst recording";
            return;
        }
        if (d->settingsGroup.index() >= 0 && store)
            Settings::instance()->setValue(d->outputKey(index, "audio-channels"), bits);
        if (d->jobs.isEmpty()) {
            if (index >= 0 && index < d->outputs.size()) {
                d->outputs[index].record.hasAudioChannels = true;
                d->outputs[index].record.audioChannels = bits;
            }
            return;
        }
        if (!store)
            return;
        // A copy: the list may change while the event loop runs, the jobs held
        // here stay alive until the push is done.
        const QList<JobRef> jobs = d->jobs;
        for (const JobRef &job : jobs) {
            // The order of the conditions matters: the index is compared with the job's output
            // count before the job is altered, and setJobData() follows only when
            // setAudioChannels() returned true.
            if (index < job->outputCount() && job->setAudioChannels(bits, index)) {
                emit updatingConfiguration(0, jobs.size());
                job->setJobData();
            }
            // Keeps the interface responsive between jobs. Slots run here may call the setters
            // again, which push() then queues, or replace the job list, which the copy above
            // withstands.
            QCoreApplication::processEvents();
        }
        // Position equal to size marks the end. It is sent even when no job was altered, so a
        // progress display can close.
        emit updatingConfiguration(jobs.size(), jobs.size());
    });
}

// Works like the audio setter but has no way to skip storing: the value goes to the settings
// whenever there is a group, whether it then lands in the jobs or in the channel's own output.
void Configuration::setDataChannelsEnabled(bool value, int index)
{
    ConfigurationPrivate *d = ingestD();
    d->push([this, d, value, index] {
        if (d->job.isRecording()) {
            qWarning() << "can't change output option whilst recording";
            return;
        }
        if (d->settingsGroup.index() >= 0)
            Settings::instance()->setValue(d->outputKey(index, "data-channels"), value);
        if (d->jobs.isEmpty()) {
            if (index >= 0 && index < d->outputs.size()) {
                d->outputs[index].record.hasCaptureData = true;
                d->outputs[index].record.captureData = value;
            }
            return;
        }
        // A copy for the same reason as in the audio setter: it keeps the jobs alive and the
        // indexes steady while events are processed.
        const QList<JobRef> jobs = d->jobs;
        for (int i = 0; i < jobs.size(); ++i) {
            emit updatingConfiguration(i, jobs.size());
            if (index < jobs.at(i)->outputCount() && jobs.at(i)->setCaptureData(value, index))
                jobs.at(i)->setJobData();
            QCoreApplication::processEvents();
        }
        emit updatingConfiguration(jobs.size(), jobs.size());
    });
}

bool Configuration::isActive() const
{
    return ingestD()->active;
}

bool Configuration::isRecording() const
{
    return ingestD()->job.isRecording();
}

// Tells that there is a server, not that it is connected; canRecordToOutput() tests the connection
// separately.
bool Configuration::isValid() const
{
    return server() != nullptr;
}

bool Configuration::isPending() const
{
    return ingestD()->job.isPending();
}

// Builds the list in three steps: the clip name always, the tape when one of the channel's own
// outputs has the universal wrapper, then what the current template demands. The keys are those
// checkRequiredFields() compares, so the two methods must be changed together.
QList<Configuration::RequiredField> Configuration::requiredFields() const
{
    const ConfigurationPrivate *d = ingestD();
    QList<RequiredField> fields;
    fields.append({ tr("Clip name"), QStringLiteral("clipname"), false });
    bool tape = false;
    for (const Output &output : d->outputs) {
        if (output.record.container == kUniversalWrapper)
            tape = true;
    }
    if (tape)
        fields.append({ tr("Tape"), QStringLiteral("tape"), false });
    const Kelm::CustomConfiguration current = currentTemplate();
    if (!current.isValid())
        return fields;
    // Remembers the fields listed already, so a template that also demands the clip name or tape
    // does not make them appear twice.
    QList<int> added{ Search::CLIPNAME };
    if (tape)
        added.append(Search::TAPE);
    const QList<int> required = Kelm::CustomMetaDataConfigurationData(current.data()).requiredFields();
    for (int field : required) {
        if (added.contains(field))
            continue;
        added.append(field);
        // Comments get a fixed key because checkRequiredFields() looks for exactly "comment"; the
        // other fields use their lower-case search name.
        const QString key =
            field == Search::COMMENTS ? QStringLiteral("comment") : Search::fieldsString(field).toLower();
        fields.append({ Search::fieldAsUserName(field), key, false });
    }
    qDebug() << "Configuration::requiredFields:" << current.name();
    for (const Kelm::CustomMetaDataFieldData &field : current.fields()) {
        if (!field.requiredField())
            continue;
        qDebug() << "Adding custom field:" << field.name();
        // A custom field's name serves as both label and key, and the flag sends the check to the
        // output's custom values. A custom field called "tape" is thus not mistaken for the
        // built-in one.
        fields.append({ field.name(), field.name(), true });
    }
    return fields;
}

// Checks the first output as outputData() merges it. Jobs that differ in a field show it empty, so
// with tapes "T1" and "T2" a required tape counts as missing.
bool Configuration::checkRequiredFields()
{
    const JobOutputData record = outputData(0);
    QStringList missing;
    for (const RequiredField &field : requiredFields()) {
        // A key that no branch below knows stays unfilled and is reported as missing, so a new
        // kind of required field needs its own branch.
        bool filled = false;
        if (field.custom)
            filled = !record.customValue(field.key).toString().isEmpty();
        else if (field.key == QLatin1String("clipname"))
            filled = !record.clipName.isEmpty() || !record.clipNameTokens.isEmpty();
        else if (field.key == QLatin1String("project"))
            filled = !record.project.isEmpty();
        else if (field.key == QLatin1String("scene"))
            filled = !record.scene.isEmpty();
        else if (field.key == QLatin1String("take"))
            filled = !record.take.isEmpty();
        else if (field.key == QLatin1String("tape"))
            filled = !record.tape.isEmpty();
        else if (field.key == QLatin1String("comment"))
            filled = !record.comment.isEmpty();
        if (!filled)
            missing.append(field.label);
    }
    if (missing.isEmpty())
        return true;
    emit needRequiredFields(missing);
    return false;
}

// An explicit mount name wins; otherwise the name is worked out from the media space. With neither
// the result is empty, which canRecordToOutput() takes as a no.
QString Configuration::Output::mount() const
{
    if (!mountName.isEmpty() || mediaSpace.name().isEmpty())
        return mountName;
    return Util::mountName(mediaSpace);
}

// Goes through the conditions from cheapest to most specific: a connected server, a known format,
// a mount and room on it. It starts nothing.
bool Configuration::canRecordToOutput(int index)
{
    Server *s = server();
    // Nothing is asked of a server that is not there.
    if (!isValid() || !s || !s->isConnected() || !outputFormat(index).isValid())
        return false;
    const ConfigurationPrivate *d = ingestD();
    Output output;
    // The channel's own output is taken whole, so that its explicit mount name is used. For jobs
    // there is just the media space to derive the mount from.
    if (d->jobs.isEmpty() && index >= 0 && index < d->outputs.size())
        output = d->outputs.at(index);
    else
        output.mediaSpace = mediaSpace(index);
    const QString mount = output.mount();
    // Connected, mounted for the current user, and recent disk figures with room.
    return !mount.isEmpty() && s->hasRoomToRecord(mount);
}

// Counters move when the current template defines a clip name format; without one they are left
// alone and the result is false.
bool Configuration::advanceClipNameCounters()
{
    const Kelm::CustomConfiguration current = currentTemplate();
    if (!current.isValid() || !Kelm::CustomMetaDataConfigurationData(current.data()).clipNameFormat().given)
        return false;
    return incrementClipNameCounters();
}

// Moves every auto-increment token in all of the channel's own outputs once, so two outputs with a
// counter each both advance. Assigned jobs are not touched and nothing is announced; the result
// tells whether there was a counter at all.
bool Configuration::incrementClipNameCounters()
{
    bool advanced = false;
    // Both loops go by reference, as a copy would be incremented and then thrown away.
    for (Output &output : ingestD()->outputs) {
        for (StringToken &token : output.record.clipNameTokens) {
            if (token.type() == StringToken::AutoIncrement) {
                token.increment();
                advanced = true;
            }
        }
    }
    return advanced;
}

// An empty source function means no template, and the default configuration returned then leaves
// requiredFields() with its built-in entries.
Kelm::CustomConfiguration Configuration::currentTemplate() const
{
    const ConfigurationPrivate *d = ingestD();
    return d->templateSource ? d->templateSource() : Kelm::CustomConfiguration();
}

void Configuration::setTemplateSource(const TemplateSource &source)
{
    ingestD()->templateSource = source;
}

// A source set here replaces serverFormats() in outputFormat(); an empty function brings the
// server's list back. canRecordToOutput() still needs a connected server either way.
void Configuration::setFormatSource(const FormatSource &source)
{
    ingestD()->formatSource = source;
}

// Static and given a pointer, so that a null configuration can be described too. The address is
// printed in base 16: 255 becomes 0xff.
QString Configuration::debugDescription(const Configuration *configuration)
{
    if (!configuration)
        return QStringLiteral("Configuration [INVALID]");
    const QString address = QStringLiteral("0x%1").arg(quintptr(configuration), 0, 16);
    const Server *s = configuration->server();
    if (!s)
        return QStringLiteral("Configuration @%1 (not connected)").arg(address);
    return QStringLiteral("Configuration @%1\n server:      %2\n isActive:    %3\n")
        .arg(address, s->hostAddress().toString(), configuration->isActive() ? QStringLiteral("true")
                                                                               : QStringLiteral("false"));
}

} // namespace Ingest
