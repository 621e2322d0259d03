/*
 * Keeps one capture channel's sources, router inputs and recording job in step with the ingest
 * server, the admin service and the router. Requests are asynchronous: a method changes what it
 * can at once, and a callback completes the work and emits configurationChanged. Because state can
 * move on while an answer is under way, callbacks compare it with m_wanted or the job's id before
 * they act. Recording runs from startRecording() through create, sync, link and start to
 * finishStart(), while a recording already running is picked up by restoreCaptureJobLinks().
 * Sources and router inputs are matched by their position in m_sources and m_inputs.
 */
#include "ingest/captureconfiguration.h"

#include "clients/json/devicecontroljsonclient.h"
#include "clients/json/ingestjsonclient.h"
#include "clients/rpc/exception.h"
#include "clients/rpc/ingestserver.h"
#include "data/searchfield.h"
#include "ingest/server.h"
#include "data/userdata.h"
#include "session/adminserver.h"
#include "widgets/customui/customconfiguration.h"
#include "util/settings.h"
#include "util/jsonclient.h"

#include <QDateTime>
#include <QDebug>

#include <algorithm>

namespace Ingest {

CaptureConfiguration::CaptureConfiguration(Server *server, qint32 channelId, qint32 channelPosition,
                                           QObject *parent)
    : Configuration(server, channelPosition, parent), m_channelId(channelId),
      m_channelPosition(channelPosition)
{
    // Single shot, because restoreCaptureJobLinks() starts the timer again itself for as long as
    // it has to wait for the admin service.
    m_restoreTimer.setSingleShot(true);
    connect(&m_restoreTimer, &QTimer::timeout, this, &CaptureConfiguration::restoreCaptureJobLinks);
    // The admin service and the device-control client are reached through function members, which
    // the other methods test before calling. An empty m_adminConnected, for instance, means that
    // restoring does not wait for the admin service.
    m_adminConnected = [] {
        Admin::Server *admin = Admin::Server::instance();
        return admin && admin->isConnected();
    };
    m_userInputs = adminUserInputs(this);
    m_deviceDetails = &CaptureConfiguration::adminDeviceDetails;
    m_deviceClient = [](const ServiceDetails &details) {
        return std::make_unique<DeviceControl::JSONClient>(details.address, Kelm::UserData::current().credentials());
    };
    connect(job(), &Job::changed, this, &CaptureConfiguration::onJobChanged);
    // The first look for a recording to rejoin comes once the server is there.
    if (server) {
        connect(server, &Server::sourceChanged, this, &CaptureConfiguration::onServerSourcesChanged);
        // Acts only if onServerSourcesChanged() put its work off while the server was reading. The
        // flag is cleared before the call because that call may set it again.
        connect(server, &Server::sourcesRead, this, [this] {
            if (!m_awaitingSources)
                return;
            m_awaitingSources = false;
            onServerSourcesChanged(QUuid());
        });
        connect(server, &ManagedServer::connectionChanged, this, [this](bool connected) {
            if (connected)
                m_restoreTimer.start(0);
        });
        // A server that is connected already sends no connection change, so the first look is
        // started here. The zero timeout runs it from the event loop, after the constructor has
        // returned.
        if (server->isConnected())
            m_restoreTimer.start(0);
    }
}

CaptureConfiguration::~CaptureConfiguration() = default;

// The returned function tells two cases apart: an empty list means that no inputs are assigned or
// there is no admin server, while nullopt means that the answer is still to come and
// onUserInputsRead() will be called.
CaptureConfiguration::UserInputs CaptureConfiguration::adminUserInputs(CaptureConfiguration *configuration)
{
    return [configuration](qint32 channelId) -> std::optional<QList<Source>> {
        Admin::Server *admin = Admin::Server::instance();
        if (!admin)
            return QList<Source>();
        bool known = false;
        const QList<Source> inputs = admin->userInputs(channelId, &known);
        if (known)
            return inputs;
        // This can be reached many times before the answer arrives; the unique connection keeps
        // onUserInputsRead() from running once per request. Qt supports that check for member
        // function pointers but not for lambdas.
        QObject::connect(admin, &Admin::Server::userInputsRead, configuration,
                         &CaptureConfiguration::onUserInputsRead, Qt::UniqueConnection);
        return std::nullopt;
    };
}

// The returned list leaves out sources the server has still to grant. They join later through
// onAcquired(), which emits INGEST_SOURCE again.
QList<Source> CaptureConfiguration::setSources(const QList<Source> &sources)
{
    const QList<Source> kept = takeSources(sources);
    emit configurationChanged(INGEST_SOURCE);
    return kept;
}

namespace {

// Compares ids alone, so a source whose label or other details have changed still counts as the
// same one.
bool holds(const QList<Source> &list, const QUuid &id)
{
    return std::any_of(list.cbegin(), list.cend(), [&id](const Source &s) { return s.id() == id; });
}

} // namespace

// Releases what is no longer listed, keeps what is held and asks for the rest. With A and B held
// and a new list of B and C, A is released, B is kept and C is requested: the result is B alone,
// and C follows once acquired. Emits no signal itself, so that setSources() and
// onServerSourcesChanged() can each announce the change when they are done.
QList<Source> CaptureConfiguration::takeSources(const QList<Source> &sources)
{
    qInfo() << "setSources";
    for (const Source &current : qAsConst(m_sources)) {
        if (!holds(sources, current.id()))
            release(current, "CaptureConfiguration::setSources: the server did not release");
    }
    // Set before any request goes out, since onAcquired() uses this list to decide whether a
    // granted source is still wanted and where it belongs.
    m_wanted = sources;
    QList<Source> kept;
    for (const Source &source : sources) {
        qDebug() << source.description();
        // Sources the channel holds already are not acquired a second time.
        if (holds(m_sources, source.id()) || !server()) {
            kept.append(source);
            continue;
        }
        // One asked for already joins when its answer comes, if still wanted.
        if (m_acquiring.contains(source.id()))
            continue;
        // Marks the request as under way. A source that is dropped and listed again before the
        // answer comes is thus not requested twice; the first answer serves the later list.
        m_acquiring.insert(source.id());
        server()->acquireSource(source, m_channelPosition, this, [this, source](bool acquired) {
            m_acquiring.remove(source.id());
            onAcquired(source, acquired);
        });
    }
    m_sources = kept;
    storeSources();
    return kept;
}

// Takes the server's answer for one source. The list may have changed since the request, so the
// source is checked against m_wanted first and against m_sources after that.
void CaptureConfiguration::onAcquired(const Source &source, bool acquired)
{
    if (!acquired) {
        qWarning() << "CaptureConfiguration::setSources: could not acquire" << source.description() << "- left out";
        return;
    }
    // Dropped from the list while the server was asked: not held on to.
    if (!holds(m_wanted, source.id())) {
        release(source, "CaptureConfiguration::setSources: the server did not release");
        return;
    }
    if (holds(m_sources, source.id()))
        return;
    // Rebuilds the list in the wanted order, because answers can come in another order than the
    // requests. With A, B and C wanted and A and C held, the arrival of B gives A, B, C rather
    // than A, C, B. The position matters: setCrosspoint() and buildJob() pair sources with router
    // inputs by index.
    QList<Source> ordered;
    for (const Source &wanted : qAsConst(m_wanted)) {
        if (wanted.id() == source.id() || holds(m_sources, wanted.id()))
            ordered.append(wanted);
    }
    m_sources = ordered;
    storeSources();
    emit configurationChanged(INGEST_SOURCE);
}

// Asks without waiting. The caller drops the source from its own list whatever the answer is; a
// refusal is only logged. The source is captured by value, as the caller's copy may be gone by
// then.
void CaptureConfiguration::release(const Source &source, const char *warning)
{
    if (!server())
        return;
    server()->releaseSource(source, m_channelPosition, this, [source, warning](bool released) {
        if (!released)
            qWarning() << warning << source.description();
    });
}

// A source outside the list is logged but still taken and stored. An invalid source is accepted
// without a warning and clears the choice, after which currentInputSource() falls back to the
// first source.
void CaptureConfiguration::setCurrentInputSource(const Source &source)
{
    qInfo() << "setCurrentInputSource:" << source.displayName();
    if (source.isValid() && !hasSource(source))
        qWarning() << "setting a current source that isn't one of the sources";
    m_currentSource = source;
    storeSources();
}

void CaptureConfiguration::refreshSources(const QList<Source> &available)
{
    qInfo() << "refreshSources";
    // An empty list is not taken as news: going on would release every source the channel holds.
    if (available.isEmpty())
        return;
    // The list is replaced before the current source, because setCurrentInputSource() checks its
    // argument against the new m_sources.
    takeSources(matchingSources(available, m_sources));
    setCurrentInputSource(matchingSource(available, m_currentSource, false));
}

bool CaptureConfiguration::hasSource(const Source &source) const
{
    return std::any_of(m_sources.cbegin(), m_sources.cend(),
                       [&source](const Source &s) { return s.id() == source.id(); });
}

bool CaptureConfiguration::hasVtrControl() const
{
    return std::any_of(m_sources.cbegin(), m_sources.cend(), [](const Source &s) { return s.hasControl(1); });
}

void CaptureConfiguration::storeSources()
{
    qInfo() << "storeSources:" << m_currentSource.description();
    QVariantList list;
    for (const Source &source : qAsConst(m_sources)) {
        qDebug() << source.description();
        list.append(QVariant::fromValue(source));
    }
    const Settings::Key group = settingsGroup();
    // Without a valid settings group there is no place to store under; the sources then live in
    // memory only.
    if (group.index() < 0)
        return;
    Settings::instance()->setValue(Settings::Key(group, Settings::Key("input-current-source")),
                                   QVariant::fromValue(m_currentSource));
    Settings::instance()->setValue(Settings::Key(group, Settings::Key("input-sources")), list);
}

// Pairs the server's sources with the inputs assigned to this channel. Name and index must both
// agree: with "Cam" 0 and "Cam" 1 offered and "Cam" 1 assigned, only the second is returned. The
// ids play no part here. nullopt means that the assignment is not known yet, which callers must
// not treat as an empty list.
std::optional<QList<Source>> CaptureConfiguration::enabledSources() const
{
    if (!server())
        return QList<Source>();
    const std::optional<QList<Source>> inputs = m_userInputs ? m_userInputs(m_channelId) : QList<Source>();
    if (!inputs)
        return std::nullopt;
    const QList<Source> offered = server()->sources();
    const QList<Source> &assigned = *inputs;
    QList<Source> enabled;
    for (const Source &source : offered) {
        for (const Source &input : assigned) {
            if (source.name() == input.name() && source.index() == input.index()) {
                // Labelled on a copy, so the label given by the assignment does not reach the
                // server's list.
                Source labelled = source;
                labelled.setLabel(input.label());
                enabled.append(labelled);
            }
        }
    }
    sortSources(enabled);
    return enabled;
}

void CaptureConfiguration::setDeviceInputs(const QList<DeviceControl::DeviceInput> &inputs)
{
    for (const DeviceControl::DeviceInput &input : inputs)
        qDebug() << input.mnemonic;
    m_inputs = inputs;
    storeDeviceInputs();
}

// Drops the inputs that are no longer enabled and keeps the order of the rest. An empty list
// changes nothing, which matters because enabledDevicesInputs() also reports a failure as an empty
// list.
void CaptureConfiguration::refreshDeviceInputs(const QList<DeviceControl::DeviceInput> &enabled)
{
    if (enabled.isEmpty())
        return;
    QList<DeviceControl::DeviceInput> kept;
    for (const DeviceControl::DeviceInput &input : qAsConst(m_inputs)) {
        if (enabled.contains(input))
            kept.append(input);
    }
    setDeviceInputs(kept);
}

bool CaptureConfiguration::removeDeviceInput(const DeviceControl::DeviceInput &input)
{
    if (!m_inputs.contains(input)) {
        qDebug() << "DeviceInput::addDeviceInput: don't have device input" << input.mnemonic;
        return false;
    }
    // Removes every entry with this input id, so duplicates go together.
    m_inputs.erase(std::remove_if(m_inputs.begin(), m_inputs.end(),
                                  [&input](const DeviceControl::DeviceInput &i) { return i.inputId == input.inputId; }),
                   m_inputs.end());
    return true;
}

void CaptureConfiguration::storeDeviceInputs()
{
    QVariantList list;
    for (const DeviceControl::DeviceInput &input : qAsConst(m_inputs)) {
        qDebug() << input.inputId << input.mnemonic;
        list.append(QVariant::fromValue(input));
    }
    const Settings::Key group = settingsGroup();
    if (group.index() >= 0)
        Settings::instance()->setValue(Settings::Key(group, Settings::Key("device-inputs")), list);
}

void CaptureConfiguration::adminDeviceDetails(QObject *context, DeviceDetailsFound found)
{
    Admin::Server *admin = Admin::Server::instance();
    if (!admin) {
        // Queued so that the callback runs after this function has returned. The context object
        // also guards it: if that is destroyed first, the call is dropped.
        QMetaObject::invokeMethod(
            context, [found] { found(ServiceDetails(), tr("there is no admin server")); }, Qt::QueuedConnection);
        return;
    }
    admin->deviceControlServerDetailsLater(context, found);
}

// Finds the device-control address, makes a client and asks the ingest server for the router's id,
// then calls found with both. A null client stands for any failure, and the reason has been logged
// by then. Requests may overlap, so each is entered in m_routerAsks before anything is asked, and
// passRouterAnswers() delivers the results in that order.
void CaptureConfiguration::askRouter(const RouterTexts &texts, RouterFound found)
{
    // The texts are static: they outlive the answer.
    const RouterTexts *t = &texts;
    const auto log = [t](const QString &text) {
        if (t->level == QtWarningMsg)
            qWarning().noquote() << text;
        else
            qDebug().noquote() << text;
    };
    auto ask = std::make_shared<RouterAsk>();
    ask->found = std::move(found);
    m_routerAsks.append(ask);
    // Each way out answers the ask; the answers are handed on in the order asked.
    const auto answer = [this, ask](std::shared_ptr<DeviceControl::JSONClient> client, const QUuid &router) {
        ask->answered = true;
        ask->client = std::move(client);
        ask->router = router;
        passRouterAnswers();
    };
    // Answers through the event loop, so that found is not called while askRouter() is still
    // running.
    const auto none = [this, answer] {
        QMetaObject::invokeMethod(this, [answer] { answer(nullptr, QUuid()); }, Qt::QueuedConnection);
    };
    if (!m_deviceDetails || !m_deviceClient) {
        log(QLatin1String(t->noDetails));
        return none();
    }
    m_deviceDetails(this, [this, t, log, answer](const ServiceDetails &details, const QString &failure) {
        if (details.address.isNull()) {
            qWarning().noquote() << "The device-control service cannot be reached:"
                                 << (failure.isEmpty() ? tr("its address is not known") : failure);
            log(QLatin1String(t->noDetails));
            return answer(nullptr, QUuid());
        }
        // Shared rather than unique because the callbacks that capture the client are copied, and
        // the router call made later must keep it alive after this lambda has ended.
        std::shared_ptr<DeviceControl::JSONClient> client(m_deviceClient(details).release());
        if (!client) {
            log(QLatin1String(t->noDetails));
            return answer(nullptr, QUuid());
        }
        auto *rpc = server() ? qobject_cast<iingest::IngestServer *>(server()->client()) : nullptr;
        if (!rpc) {
            log(QLatin1String(t->noServer));
            return answer(nullptr, QUuid());
        }
        rpc->routerIDLater(
            this,
            [t, log, client, answer](const QUuid &router) {
                if (router.isNull()) {
                    log(QLatin1String(t->noRouter));
                    return answer(nullptr, QUuid());
                }
                answer(client, router);
            },
            [t, log, answer](const QRPC::CallFailure &failure) {
                log(QLatin1String(t->exception) + QLatin1Char(' ') + failure.typeName + QLatin1Char(' ')
                    + failure.message);
                answer(nullptr, QUuid());
            });
    });
}

// Delivers answers from the front of the queue and stops at the first one still open. If A and B
// were asked in turn and B is answered first, B waits; once A is answered, both are delivered, A
// before B.
void CaptureConfiguration::passRouterAnswers()
{
    while (!m_routerAsks.isEmpty() && m_routerAsks.first()->answered) {
        // Taken off the queue before its callback runs, so a callback that asks the router again
        // finds the queue in order.
        const std::shared_ptr<RouterAsk> ask = m_routerAsks.takeFirst();
        // A failure takes its turn among the router's results still to come.
        if (!ask->client) {
            m_routerWork.addResult([ask] { ask->found(nullptr, QUuid()); });
            continue;
        }
        ask->found(ask->client, ask->router);
    }
}

// Hands done the router's inputs, or an empty list when no router could be reached; the two cases
// look alike to the receiver.
void CaptureConfiguration::enabledDevicesInputs(InputsDone done)
{
    static const RouterTexts texts{ QtDebugMsg,
                                    "CaptureConfigurationPrivate::enabledDevicesInputs Invalid DeviceControl server details",
                                    "CaptureConfigurationPrivate::enabledDevicesInputs Ingest::Server pointer is NULL",
                                    "CaptureConfigurationPrivate::enabledDevicesInputs Exception",
                                    "CaptureConfigurationPrivate::enabledDevicesInputs The router id is NULL" };
    askRouter(texts, [this, done](std::shared_ptr<DeviceControl::JSONClient> client, const QUuid &router) {
        if (!client)
            return done({});
        m_routerWork.add<QList<DeviceControl::DeviceInput>>([client, router] { return client->getRouterInputs(router); },
                                                            done);
    });
}

// Looks up a single router input by its number. When no router can be reached, done gets a
// default-constructed input, so the receiver should compare the id with the one it asked for.
void CaptureConfiguration::getDeviceInputFromServer(qint32 inputId, InputDone done)
{
    static const RouterTexts texts{ QtDebugMsg,
                                    "CaptureConfigurationPrivate::getDeviceInputFromServer Invalid DeviceControl server details",
                                    "CaptureConfigurationPrivate::getDeviceInputFromServer Ingest::Server pointer is NULL",
                                    "CaptureConfigurationPrivate::getDeviceInputFromServer Exception",
                                    "CaptureConfigurationPrivate::getDeviceInputFromServer The router id is NULL" };
    askRouter(texts, [this, inputId, done](std::shared_ptr<DeviceControl::JSONClient> client, const QUuid &router) {
        if (!client)
            return done(DeviceControl::DeviceInput());
        m_routerWork.add<DeviceControl::DeviceInput>(
            [client, router, inputId] { return client->getRouterInput(router, inputId); }, done);
    });
}

// Routes the input at this index to the router output of the source at the same index. False means
// that nothing was sent and no signal follows. True means only that the request is under way;
// crosspointSet then gives the outcome. With two sources and one input, index 1 passes the first
// check and fails the second.
bool CaptureConfiguration::setCrosspoint(int index)
{
    if (index < 0 || index >= m_sources.size()) {
        qWarning() << "setCrosspoint : Index out of bounds for input sources";
        return false;
    }
    if (index >= m_inputs.size()) {
        qWarning() << "setCrosspoint : Index out of bounds for device inputs";
        return false;
    }
    // Filled in before the router is asked, so changes to either list in the meantime do not alter
    // this request.
    DeviceControl::Crosspoint crosspoint;
    crosspoint.outputId = m_sources.at(index).routerOutput();
    crosspoint.inputId = m_inputs.at(index).inputId;
    static const RouterTexts texts{ QtWarningMsg, "setCrosspoint : failed to get devicecontrol server details",
                                    "setCrosspoint : Ingest::Server pointer is NULL", "setCrosspoint : Exception.",
                                    "setCrosspoint : router id is NULL" };
    askRouter(texts, [this, index, crosspoint](std::shared_ptr<DeviceControl::JSONClient> client, const QUuid &router) {
        if (!client) {
            emit crosspointSet(index, false);
            return;
        }
        m_routerWork.add<bool>(
            [client, router, crosspoint] { return client->setRouterCrosspoints(router, { crosspoint }, QDateTime()); },
            [this, index](const bool &routed) {
                if (!routed)
                    qWarning() << "setCrosspoint : the router did not take the crosspoint of input" << index;
                emit crosspointSet(index, routed);
            });
    });
    return true;
}

// Switches off audio and data channels that the current source does not have. It only ever
// narrows: a channel turned off here is not turned on again when a later source offers it.
void CaptureConfiguration::updateEnabledChannels()
{
    const Source current = currentInputSource();
    if (!current.isValid())
        return;
    const QBitArray audio = current.audioChannels();
    const bool data = current.hasDataChannels();
    // Without a job the configured outputs are counted, otherwise those of the first job.
    const int count = jobs().isEmpty() ? outputs().size() : jobs().first()->outputCount();
    for (int k = 0; k < count; ++k) {
        const QBitArray enabled = enabledAudioChannels(k);
        const QBitArray narrowed = narrowedAudio(enabled, audio);
        if (narrowed != enabled) {
            qDebug() << "updating enabled audio channels from:" << enabled << "to" << narrowed;
            setEnabledAudioChannels(narrowed, k, true);
        }
        const bool on = dataChannelsEnabled(k);
        // Differs only when data channels are on and the source has none, so an unchanged setting
        // is not written again.
        if ((on && data) != on) {
            qDebug() << "updating enabled data channels from:" << on << "to" << (on && data);
            setDataChannelsEnabled(on && data, k);
        }
    }
}

void CaptureConfiguration::onServerSourcesChanged(QUuid id)
{
    qDebug() << "Ingest source changed" << id;
    // The notice emptied the server's list: it is matched once the server has
    // told its sources anew.
    if (server() && (server()->sources(), server()->sourcesReading() == Server::Reading::Asking)) {
        m_awaitingSources = true;
        return;
    }
    const std::optional<QList<Source>> enabled = enabledSources();
    // Matched once the admin service has said which inputs are the channel's.
    if (!enabled) {
        m_awaitingInputs = true;
        return;
    }
    // Noted before the refresh replaces the sources, because RECORDING_STATE is to be emitted only
    // if VTR control appeared or went away.
    const bool before = hasVtrControl();
    refreshSources(*enabled);
    if (hasVtrControl() != before)
        emit configurationChanged(RECORDING_STATE);
    updateEnabledChannels();
    emit configurationChanged(INGEST_SOURCE);
}

void CaptureConfiguration::onUserInputsRead(int channelId, bool ok)
{
    // The signal reports other channels too, and an answer this channel is not waiting for must
    // not start another match.
    if (channelId != m_channelId || !m_awaitingInputs)
        return;
    // Cleared first, as onServerSourcesChanged() sets it again if the inputs are still unknown.
    m_awaitingInputs = false;
    // Not read: the channel keeps the sources it has, and the next notice asks again.
    if (ok)
        onServerSourcesChanged(QUuid());
}

void CaptureConfiguration::onJobChanged()
{
    emit configurationChanged(RECORDING_STATE);
}

bool CaptureConfiguration::leavesItsMediaSpace(const JobOutputData &record)
{
    // The server writes below the media space's root whatever folder it is
    // given; a ".." segment would put the recording somewhere else.
    const auto climbs = [](const QString &path) {
        // Backslashes count as separators, and only a whole segment of two dots matches.
        // "day1\..\x" splits into "day1", ".." and "x" and is refused; "take..2" is a single
        // segment and passes. A path such as "day1/../day2" is refused as well, although it would
        // end up inside.
        const QStringList segments = QString(path).replace(QLatin1Char('\\'), QLatin1Char('/')).split(QLatin1Char('/'));
        return segments.contains(QStringLiteral(".."));
    };
    for (const OutputLocation &location : record.locations) {
        if (climbs(location.directory) || climbs(location.fileName))
            return true;
    }
    return false;
}

// Falls back to the first source when none has been chosen. With no sources either, the result is
// the unset source, so callers check isValid().
Source CaptureConfiguration::currentInputSource() const
{
    if (!m_currentSource.id().isNull() || m_sources.isEmpty())
        return m_currentSource;
    return m_sources.first();
}

// Returns false, with nothing released and no signal sent, when no source has this id.
bool CaptureConfiguration::removeSource(const QUuid &id)
{
    for (int i = 0; i < m_sources.size(); ++i) {
        if (m_sources.at(i).id() != id)
            continue;
        const Source source = m_sources.takeAt(i);
        m_wanted = m_sources;
        if (server())
            release(source, "CaptureConfiguration::removeSource: the server did not release");
        else
            qWarning() << "CaptureConfiguration::removeSource: no server to release" << source.description();
        emit configurationChanged(INGEST_SOURCE);
        return true;
    }
    return false;
}

// Keeps a channel only if both arrays have it. The result has the size of the selection, and bits
// beyond the mask are cleared: 1111 narrowed by 11 gives 1100. An empty mask means no restriction,
// not silence, and returns the selection unchanged.
QBitArray CaptureConfiguration::narrowedAudio(const QBitArray &selection, const QBitArray &mask)
{
    if (selection.isEmpty() || mask.isEmpty())
        return selection;
    QBitArray narrowed = selection;
    for (int i = 0; i < narrowed.size(); ++i)
        narrowed.setBit(i, narrowed.testBit(i) && i < mask.size() && mask.testBit(i));
    return narrowed;
}

// Fills in the parts of a clip name that are known only when a job is built, working on a copy so
// that the template tokens stay reusable.
QList<StringToken> CaptureConfiguration::clipNameTokens(const QList<StringToken> &tokens, const QString &sourceName,
                                                        const QString &channelName)
{
    qDebug() << "clipNameTokens" << sourceName << channelName;
    qDebug() << "before:" << StringToken::joinTokens(tokens);
    QList<StringToken> resolved = tokens;
    for (StringToken &token : resolved) {
        switch (token.type()) {
        case StringToken::Channel: {
            const Search::Field field = Search::fieldFromString(token.format(), false);
            if (field == Search::SDI_CHANNEL)
                token.setValue(channelName);
            else if (field == Search::SDI_SOURCE)
                token.setValue(sourceName);
            break;
        }
        case StringToken::Time:
            token.setValue(QDateTime::currentDateTime().toString(token.format()));
            break;
        // Uses the counter's present number without advancing it; startRecording() advances the
        // counters once the job has started.
        case StringToken::AutoIncrement:
            token.setValue(token.numberText());
            break;
        // Left as it stands; no value for it is at hand here.
        case StringToken::Metadata:
            break;
        default:
            // The default fills in only for an empty text, so a text that was entered is kept.
            if (token.text().isEmpty() && !token.defaultValue().isEmpty())
                token.setValue(token.defaultValue());
            break;
        }
    }
    qDebug() << "after:" << StringToken::joinTokens(resolved);
    return resolved;
}

// Turns the configuration into a job with one channel, holding one role per source and, in each
// role, a record for every output in use. Two sources and two such outputs give four records.
// Nothing in the configuration changes, since the records are copies.
JobData CaptureConfiguration::buildJob() const
{
    JobData job;
    const QList<Output> outputs = this->outputs();
    // The template's own selection narrows every output's: a template for stereo
    // recordings records two channels whatever the outputs were set up with.
    const Kelm::CustomConfiguration current = currentTemplate();
    const QBitArray templateAudio =
        current.isValid() && current.data().audioChannels().given ? current.data().audioChannels().value : QBitArray();
    ChannelData channel;
    channel.setChannelId(m_channelId);
    if (server())
        channel.setServerUuid(server()->id());
    channel.setChannelName(QString::number(m_channelPosition));
    channel.setChannelPosition(m_channelPosition);
    for (int i = 0; i < m_sources.size(); ++i) {
        const Source &source = m_sources.at(i);
        ChannelRoleData role(source.id(), source.description(), source.timecodeSource(), -1);
        for (int k = 0; k < outputs.size(); ++k) {
            const Output &output = outputs.at(k);
            JobOutputData record = output.record;
            // Outputs without a container do not record. startRecording() skips the same ones in
            // its checks, and the two conditions have to stay alike.
            if (record.container == 0)
                continue;
            if (!record.locations.isEmpty())
                qDebug() << "mount:" << output.mount();
            record.hasAudioChannels = true;
            record.audioChannels = narrowedAudio(record.audioChannels, templateAudio);
            if (m_cropping && output.croppingRect.isValid()) {
                record.hasCroppingRect = true;
                record.croppingRect = output.croppingRect;
            }
            if (!output.chunking)
                record.chunkLength = 0;
            // Resolved inside the source loop because the name may contain the source's name, so
            // the same output can get a different clip name for each source.
            if (!record.clipNameTokens.isEmpty()) {
                const QList<StringToken> resolved =
                    clipNameTokens(record.clipNameTokens, role.sourceName, channel.channelName);
                record.clipName = StringToken::joinTokens(resolved);
                record.clipNameTokens = resolved;
            }
            role.addOutput(record);
        }
        // Sources beyond the end of the input list get no router input.
        if (i < m_inputs.size())
            role.setRouterInput(m_inputs.at(i).inputId);
        channel.addSource(role);
    }
    job.addChannel(channel);
    return job;
}

void CaptureConfiguration::setClientFactory(const Job::ClientFactory &factory)
{
    job()->setClientFactory(factory);
}

// Only records and logs the reason. finishStart(false) passes m_lastError on, so this has to be
// called before it.
void CaptureConfiguration::refuse(const QString &reason)
{
    m_lastError = reason;
    qWarning() << "Ingest::CaptureConfiguration::startRecording - refused:" << reason;
}

// Ends a start that failed after the service had created the job. The job is reset inside the
// callback, not before, because stop() still needs the link. Listeners hear createdJobLeft first
// and then recordingStartFinished with the same text.
void CaptureConfiguration::abandon(const QUuid &id, const QString &reason)
{
    // The service keeps a created job; one that got as far as its link is told
    // to stop, so that it cannot start recording later with nobody to stop it.
    const auto left = [this, id, reason](bool stopped) {
        job()->reset();
        const QString text = stopped ? reason : tr("%1; the created job %2 could not be stopped")
                                                    .arg(reason, id.toString(QUuid::WithoutBraces));
        refuse(text);
        emit createdJobLeft(id, text);
        finishStart(false);
    };
    if (job()->isLinked())
        job()->stop(left);
    else
        left(false);
}

void CaptureConfiguration::finishStart(bool started)
{
    // Cleared before the signals go out, so that a listener may call startRecording() again from
    // its slot.
    m_starting = false;
    emit recordingStartFinished(started, started ? QString() : m_lastError);
    emit configurationChanged(RECORDING_STATE);
}

// False means refused on the spot: m_lastError has the reason and recordingStartFinished is not
// emitted. True means that a start is under way or a recording is running already; the outcome of
// a new start arrives with recordingStartFinished.
bool CaptureConfiguration::startRecording()
{
    qDebug() << "Ingest::CaptureConfiguration::startRecording";
    if (m_starting) {
        qWarning() << "Ingest::CaptureConfiguration::startRecording - the recording is starting already";
        return true;
    }
    m_lastError.clear();
    if (isRecording())
        return true;
    if (!server() || !server()->isConnected()) {
        refuse(tr("Not connected to the server"));
        return false;
    }
    if (m_sources.isEmpty()) {
        refuse(tr("No source to record from"));
        return false;
    }
    // A recording is never started where the server cannot take it.
    for (int k = 0; k < outputList().size(); ++k) {
        const Output &output = outputList().at(k);
        if (output.record.container == 0)
            continue;
        QString why;
        const QString mount = output.mount();
        if (mount.isEmpty())
            why = tr("output %1 has no media space").arg(k);
        else if (leavesItsMediaSpace(output.record))
            why = tr("output %1 names a folder outside its media space").arg(k);
        else if (!server()->hasRoomToRecord(mount, &why))
            why = tr("%1: %2").arg(mount, why);
        if (!why.isEmpty()) {
            refuse(why);
            return false;
        }
    }
    // Created, linked and started in turn, each once the service has answered
    // the step before; the window goes on meanwhile.
    m_starting = true;
    emit recordingStarting();
    emit configurationChanged(RECORDING_STATE);
    job()->setServer(server());
    job()->createJob(buildJob(), [this](const QUuid &id, const QString &error) {
        if (id.isNull()) {
            qDebug() << "Ingest::CaptureConfiguration::startRecording - failed - could not create job";
            refuse(error.isEmpty() ? tr("The ingest service did not create the job") : error);
            return finishStart(false);
        }
        job()->setServer(server());
        job()->syncJob(id, [this, id](bool read) {
            const auto unlinked = [this, id] {
                qDebug() << "Ingest::CaptureConfiguration::startRecording - failed - could not link to created job";
                abandon(id, tr("Could not link to the created job"));
            };
            if (!read)
                return unlinked();
            job()->connect([this, id, unlinked](bool linked) {
                if (!linked)
                    return unlinked();
                job()->startJob([this, id](bool started) {
                    if (!started) {
                        qDebug() << "Ingest::CaptureConfiguration::start - failed";
                        return abandon(id, tr("The ingest service did not start the job"));
                    }
                    // Advanced only after the service has started the job, so a failed attempt
                    // does not use up a clip number.
                    const bool advanced = incrementClipNameCounters();
                    if (advanced)
                        emit configurationChanged(CLIP_NAME_COUNTERS);
                    finishStart(true);
                });
            });
        });
    });
    return true;
}

// True means that the request was sent, not that the recording was chunked; a failure is only
// logged. False means that nothing is being recorded.
bool CaptureConfiguration::chunkNow(const Media::Timecode &at)
{
    if (!isRecording())
        return false;
    qDebug() << "Ingest::Configuration::chunkNow";
    job()->chunk(at, [](bool chunked) {
        if (!chunked)
            qWarning() << "IngestConfiguration::chunkNow - failed: the ingest service did not chunk the recording";
    });
    return true;
}

// Returns before the service has answered, and a request it did not take is only logged.
bool CaptureConfiguration::stopRecording()
{
    if (!isRecording())
        return false;
    qDebug() << "Ingest::Configuration::stopRecording";
    job()->stop([](bool stopped) {
        if (!stopped)
            qWarning() << "IngestConfiguration::stop - failed: the ingest server did not take the request to stop";
    });
    return true;
}

// Looks for a recording that is already running on this channel. It does nothing once the channel
// has a job, so a connection that comes back does not replace one.
void CaptureConfiguration::restoreCaptureJobLinks()
{
    if (!server() || !server()->isConnected() || !job()->id().isNull())
        return;
    if (m_adminConnected && !m_adminConnected()) {
        // Tries again in half a second, and goes on doing so until the admin service is connected.
        m_restoreTimer.start(500);
        return;
    }
    if (m_restoring)
        return;
    // One question at a time: the connection can change again while the server is still working on
    // its answer.
    m_restoring = true;
    server()->getCaptureJob(m_channelPosition, this, [this](const QUuid &id, bool answered) {
        m_restoring = false;
        if (!answered) {
            qWarning() << "restoreCaptureJobLinks: the ingest server did not answer; no recording on" << m_channelId
                       << "is linked";
            return;
        }
        linkCaptureJob(id);
    });
}

// Takes the server's answer about the running job. A null id means that there is none, and the
// channel's job is reset.
void CaptureConfiguration::linkCaptureJob(const QUuid &id)
{
    // A recording started here while the server was asked is the channel's job.
    if (!server() || !job()->id().isNull())
        return;
    if (id.isNull()) {
        qDebug() << "No current job on" << m_channelId;
        job()->reset();
        emit configurationChanged(INGEST_SOURCE);
        return;
    }
    job()->setServer(server());
    job()->syncJob(id, [this, id](bool read) {
        // A recording started here meanwhile is the channel's job.
        if (job()->id() != id)
            return;
        if (!read) {
            qWarning() << "restoreCaptureJobLinks: failed to link job on" << m_channelId;
            job()->reset();
            return;
        }
        takeLinkedJob();
    });
}

// Rebuilds the source and input lists from the linked job. The sources are set at once; the inputs
// follow when the router has answered or could not be reached.
void CaptureConfiguration::takeLinkedJob()
{
    if (!server())
        return;
    // A job without a capture id is not taken over as the channel's recording.
    if (job()->captureId() == -1) {
        qWarning() << "restoreCaptureJobLinks: job has no capture id- removing";
        job()->reset();
        return;
    }
    QList<Source> sources;
    QList<DeviceControl::DeviceInput> inputs;
    const QList<Source> known = server()->sources();
    for (const ChannelData &channel : job()->jobData().channels) {
        for (const ChannelRoleData &role : channel.sources) {
            // Starts out with the id alone, so a source the server does not list still keeps its
            // place among the job's sources.
            Source source(role.sourceUuid, QString(), QString(), -1);
            for (const Source &candidate : known) {
                if (candidate.id() == role.sourceUuid)
                    source = candidate;
            }
            sources.append(source);
            if (role.routerInput != -1) {
                DeviceControl::DeviceInput input;
                input.inputId = role.routerInput;
                inputs.append(input);
            }
        }
    }
    // The job holds the sources already: they are taken as they are, not acquired again.
    m_sources = sources;
    // The job names its router inputs by number only; the router gives their
    // names. One it cannot name keeps the number the job records with.
    static const RouterTexts texts{ QtDebugMsg,
                                    "CaptureConfigurationPrivate::getDeviceInputFromServer Invalid DeviceControl server details",
                                    "CaptureConfigurationPrivate::getDeviceInputFromServer Ingest::Server pointer is NULL",
                                    "CaptureConfigurationPrivate::getDeviceInputFromServer Exception",
                                    "CaptureConfigurationPrivate::getDeviceInputFromServer The router id is NULL" };
    // Carries both router answers back as one result, so that they are applied together.
    struct Named
    {
        QList<DeviceControl::DeviceInput> inputs;
        QList<DeviceControl::DeviceInput> enabled;
    };
    const QUuid id = job()->id();
    const auto take = [this, id](const Named &named) {
        // The router's answer can come long after the question; if the channel has another job by
        // now, these inputs are not its own.
        if (job()->id() != id)
            return;
        // The job's inputs are set first and then narrowed to the enabled ones. When the router
        // could not be reached, enabled is empty, refreshDeviceInputs() leaves the list alone, and
        // the inputs keep their numbers without names.
        setDeviceInputs(named.inputs);
        refreshDeviceInputs(named.enabled);
        emit configurationChanged(INGEST_SOURCE);
        emit configurationChanged(SOURCES);
        emit configurationChanged(DEVICE_INPUTS);
        emit configurationChanged(RECORDING_STATE);
    };
    askRouter(texts, [this, inputs, take](std::shared_ptr<DeviceControl::JSONClient> client, const QUuid &router) {
        if (!client)
            return take(Named{ inputs, {} });
        m_routerWork.add<Named>(
            [client, router, inputs] {
                // Works on a copy and touches no member of the configuration; the result is
                // applied in take().
                Named named{ inputs, {} };
                for (DeviceControl::DeviceInput &input : named.inputs) {
                    if (!input.mnemonic.isEmpty())
                        continue;
                    const DeviceControl::DeviceInput found = client->getRouterInput(router, input.inputId);
                    // An answer with another id is not the input asked for, and taking it would
                    // lose the number the job records with.
                    if (found.inputId == input.inputId)
                        input = found;
                }
                named.enabled = client->getRouterInputs(router);
                return named;
            },
            take);
    });
}

} // namespace Ingest
