/*
 * Drives the input source of one ingest channel from a preview: transport keys become asynchronous
 * requests on an RPC link, while recording requests go to the channel's configuration.
 * setConfiguration() picks the channel, and showSource() links the control of its source and hands
 * the source to the preview. The link goes from Unlinked through Linking to Linked; keys pressed
 * while Linking wait until linked() sends them or a failed or abandoned link drops them.
 * linkAttempt rises whenever a link is begun or given up, so late answers can be told apart. The
 * state shown is worked out afresh from the configuration, the server's jobs and the last deck
 * speed.
 */
#include "ingest/control.h"

#include "clients/rpc/ingestcontrol.h"
#include "clients/rpc/exception.h"
#include "clients/rpc/modulelink.h"
#include "clients/rpc/rpcsettings.h"
#include "ingest/captureconfiguration.h"
#include "ingest/server.h"

#include <QDebug>
#include <QPointer>

#include <functional>
#include <utility>

namespace Ingest {

// Owned by the control as its QObject child. It is also the context of the connections made to the
// configuration and its server, so disconnecting either of them from this object removes those
// handlers in one go.
class Control::ControlImpl : public QObject
{
    Q_OBJECT

public:
    explicit ControlImpl(Control *control) : QObject(control), q(control)
    {
        QObject::connect(&rpc, &iingest::IngestControl::speedChanged, this, &ControlImpl::onInputSpeedChanged);
        QObject::connect(&rpc, &QRPC::ClientObject::stateChanged, this, &ControlImpl::onRpcStateChanged);
    }
    ~ControlImpl() override
    {
        // The control goes before this: nothing is told of the connection's end.
        QObject::disconnect(&rpc, nullptr, this, nullptr);
        link = Unlinked;
        rpc.disconnectFromServer();
    }

    // Null without a configuration as well as when the configuration has no server, so one test
    // covers both.
    Server *server() const { return configuration ? configuration->server() : nullptr; }
    bool connected() const { return server() && server()->isConnected(); }
    // Without a configuration the answer is a default Source; speed() and showSource() therefore
    // look at the source's id and need no separate test of the configuration.
    Source currentSource() const
    {
        return configuration ? configuration->currentInputSource() : Source();
    }

    //! One key's request, sent with the answer taken when it comes.
    using Send = std::function<void(QRPC::FailureCallback failed)>;
    // The prefix is kept as a bare pointer and read again when a failure arrives, possibly long
    // after the key was pressed. Pass string literals only.
    struct Press
    {
        const char *prefix;
        Send send;
    };
    //! A key pressed while the source's control is being linked waits for the
    //! link, so that every press reaches the deck, in the order pressed; a refusal
    //! or a lost connection is logged with the key's prefix when it comes.
    void press(const char *prefix, Send send)
    {
        // Only Linking queues. When Unlinked there is no link on its way that would empty the
        // list, so the request goes out at once and a refusal is logged by its failure callback.
        if (link == Linking) {
            waiting.append(Press{ prefix, std::move(send) });
            return;
        }
        sendPress(Press{ prefix, std::move(send) });
    }
    void sendPress(const Press &press)
    {
        const char *prefix = press.prefix;
        // Captures the prefix and not the press, which may be a temporary of press() and gone by
        // the time the answer comes.
        press.send([prefix](const QRPC::CallFailure &failure) {
            qWarning() << prefix << "caught exception:" << failure.typeName << failure.message;
        });
    }
    //! The keys that waited for a link that did not come are said, each, not lost in silence.
    void dropWaiting(const QString &why)
    {
        const QList<Press> dropped = std::exchange(waiting, {});
        for (const Press &press : dropped)
            qWarning().noquote() << press.prefix << "not sent to the ingest server:" << why;
    }
    void transport(const char *prefix, iingest::IngestControl::Transport operation)
    {
        press(prefix, [this, operation](QRPC::FailureCallback failed) {
            rpc.transportLater(operation, this, nullptr, std::move(failed));
        });
    }
    // The argument is copied into the request, because a key that waits for the link is sent after
    // the caller's value, such as the timecode given to seek(), may have gone.
    template<typename Arg>
    void transport(const char *prefix, iingest::IngestControl::Transport operation, const Arg &arg)
    {
        press(prefix, [this, operation, arg](QRPC::FailureCallback failed) {
            rpc.transportLater(operation, this, nullptr, std::move(failed), arg);
        });
    }
    // True while the link is still being made too, so a repeated notice for the same source does
    // not start over. The state has to be tested first because linkedSource keeps its old value
    // after unlinking.
    bool linkedTo(const QUuid &source) const { return link != Unlinked && linkedSource == source; }
    void linkInputControl();
    void linked();
    void linkFailed(const char *prefix, const QRPC::CallFailure &failure);
    void unlinkInputControl();
    //! Shows the current source, or nothing; \a warnNull names a missing source in the log.
    void showSource(bool warnNull = true);

    Control *q;
    iingest::IngestControl rpc;
    QPointer<CaptureConfiguration> configuration;
    // The last speed reported by the deck: 0 is standing still, negative is backwards and anything
    // above 1 counts as fast forward.
    double speed = 0.0;
    enum LinkState { Unlinked, Linking, Linked };
    LinkState link = Unlinked;
    QUuid linkedSource;
    //! Counts links: the answers of one given up are dropped.
    int linkAttempt = 0;
    QList<Press> waiting;

public slots:
    // Each deliberate disconnect in this class sets link to Unlinked beforehand, so only a
    // connection lost unexpectedly gets past the first test.
    void onRpcStateChanged(QAbstractSocket::SocketState state)
    {
        // A link under way hears of its failure from its own steps.
        if (state != QAbstractSocket::UnconnectedState || link != Linked)
            return;
        // The server or the network went: the keys' own failures follow from the
        // client; this says why the deck stops answering.
        qWarning().noquote() << QStringLiteral("IngestControl: the connection to the ingest server's control of \"%1\" "
                                              "was lost; transport keys are not sent until the source is linked again")
                                    .arg(currentSource().description());
        // Makes a speed answer still under way stale, so that it can't overwrite the zero set
        // below. With link Unlinked, linkedTo() fails and the next showSource() links again.
        ++linkAttempt;
        link = Unlinked;
        onInputSpeedChanged(0.0);
    }
    void onInputSpeedChanged(double s)
    {
        if (s == speed)
            return;
        // Stored before the signal, since state() reads it to work out what is emitted.
        speed = s;
        emit q->stateChanged(q->state());
    }
    // All three values depend on the server's jobs, so they are announced again without checking
    // which of them changed.
    void onRecordingJobsChanged()
    {
        if (!server())
            return;
        qDebug() << "\nIngestControl::onRecordingJobsChanged";
        emit q->controlChanged(q->hasControl());
        emit q->canRecordChanged(q->canRecord());
        emit q->stateChanged(q->state());
    }
    // Cases that break end in the stateChanged() after the switch; those that return have nothing
    // to say about the state.
    void onConfigurationChanged(Channel::Configuration::Field field)
    {
        // An inactive channel is not shown, whatever changed.
        if (!configuration || !configuration->isActive())
            return;
        switch (field) {
        case Channel::Configuration::SERVER_CONNECTION:
            qDebug() << "Control::onConfigurationChanged[ SERVER_CONNECTION ]:";
            if (!connected()) {
                unlinkInputControl();
                // Set directly and not through onInputSpeedChanged(), because stateChanged()
                // follows after the switch anyway and would otherwise be emitted twice.
                speed = 0.0;
            } else if (currentSource().id().isNull()) {
                qWarning() << "Control::onConfigurationChanged[SERVER_CONNECTION]: cant connect to server, due to to "
                              "null input module";
            }
            // Without a connection this clears the preview; with one it links the source unless
            // that is already done. The warning is turned off because a missing source was logged
            // just above.
            showSource(false);
            break;
        case Channel::Configuration::INGEST_SOURCE:
        case Channel::Configuration::ACTIVE: {
            const QString prefix = QStringLiteral("Control::onConfigurationChanged[%1")
                                       .arg(field == Channel::Configuration::ACTIVE ? QStringLiteral("ACTIVE")
                                                                                     : QStringLiteral("INGEST_SOURCE"));
            qDebug().noquote() << prefix + QStringLiteral("]:");
            if (currentSource().id().isNull())
                qDebug().noquote() << prefix + QStringLiteral("]: source has gone away, tear down");
            else
                qDebug().noquote() << prefix + QStringLiteral("]: switching source");
            // A notice that leaves the source as it was keeps its link, and the
            // keys that wait for it.
            if (!linkedTo(currentSource().id()))
                unlinkInputControl();
            showSource(false);
            break;
        }
        case Channel::Configuration::RECORDING_STATE:
            break;
        // Media spaces bear on whether a recording may start, not on the state, so only that is
        // announced.
        case Channel::Configuration::MEDIA_SPACES:
            emit q->canRecordChanged(q->canRecord());
            return;
        default:
            return;
        }
        emit q->stateChanged(q->state());
    }
};

// Starts the link and returns; the outcome comes to linked() or linkFailed(). The source is not
// tested here, so the caller makes sure there is one, as showSource() does.
void Control::ControlImpl::linkInputControl()
{
    const Source source = currentSource();
    qDebug() << "linkInputControl:" << (configuration ? configuration->channel() : -1) << source.description();
    if (!server()) {
        qWarning() << " - no connection to server";
        return;
    }
    // A link under way or made is for the source shown before: this one replaces it.
    if (link != Unlinked) {
        // The old attempt is made stale and the link marked Unlinked before disconnecting, so that
        // closing the old connection is taken neither for a failure of the new link nor for a lost
        // one.
        ++linkAttempt;
        link = Unlinked;
        rpc.disconnectFromServer();
    }
    rpc.setTimeout(QRPC::timeout());
    // The number is captured by value and compared when an answer comes. If this link takes 2 and
    // is then given up, linkAttempt becomes 3, and a late answer compares 2 with 3 and is ignored.
    const int attempt = ++linkAttempt;
    // Set before the request goes out, so that keys pressed from here on wait for the link.
    link = Linking;
    linkedSource = source.id();
    try {
        QRPC::connectAndLinkLater(
            rpc, server()->hostAddress().toString(), server()->defaultPort(), source.id(), this,
            [this, attempt] { return attempt == linkAttempt; },
            [this](QRPC::LinkStep step, const QRPC::CallFailure *failure) {
                if (!failure)
                    linked();
                else
                    linkFailed(step == QRPC::LinkStep::Connect ? "[connectToServer] -" : "[linkToModule] -", *failure);
            });
    } catch (const QRPC::Exception &e) {
        // A failure thrown at once takes the same path as one reported later, so the link is reset
        // and the waiting keys are dropped in both cases.
        linkFailed("[connectToServer] -", QRPC::CallFailure{ e.typeName(), e.message() });
    }
}

void Control::ControlImpl::linked()
{
    link = Linked;
    const int attempt = linkAttempt;
    // Unlinking does not reset the speed, so it is asked for here; otherwise the state could rest
    // on the value left by the previous source. The answer counts only while this same link
    // stands.
    rpc.speedLater(
        this,
        [this, attempt](const double &s) {
            if (attempt == linkAttempt)
                onInputSpeedChanged(s);
        },
        [](const QRPC::CallFailure &failure) {
            qWarning() << "[speed] - caught exception:" << failure.typeName << failure.message;
        });
    // The list is emptied before sending and link is already Linked, so a key pressed during the
    // loop is sent directly and can't alter the list being walked.
    const QList<Press> pressed = std::exchange(waiting, {});
    for (const Press &press : pressed)
        sendPress(press);
}

// Raising linkAttempt makes further answers of this link stale, and marking it Unlinked before the
// disconnect keeps onRpcStateChanged() from reporting a lost connection on top of the failure. The
// keys are dropped last, with the reason in the log.
void Control::ControlImpl::linkFailed(const char *prefix, const QRPC::CallFailure &failure)
{
    qWarning() << prefix << "caught exception:" << failure.typeName << failure.message;
    ++linkAttempt;
    link = Unlinked;
    rpc.disconnectFromServer();
    dropWaiting(QStringLiteral("the source's control could not be linked (%1: %2)")
                    .arg(failure.typeName, failure.message));
}

// May be called when nothing is linked, as setConfiguration() does: an empty list of waiting keys
// logs nothing and no unlink request is posted.
void Control::ControlImpl::unlinkInputControl()
{
    qDebug() << "unlinkInputControl:";
    // Taken before the state is reset; a link that was only under way has nothing to unlink on the
    // server.
    const bool wasLinked = link == Linked;
    ++linkAttempt;
    link = Unlinked;
    dropWaiting(QStringLiteral("the source's control was let go of before it was linked"));
    if (wasLinked) {
        // The server lets go of the link with the connection as well; the request
        // is for its log, and not worth holding the window for.
        try {
            rpc.postUnlinkFromModule();
        } catch (const QRPC::Exception &e) {
            qWarning() << "[unlinkFromModule] - caught exception:" << e.typeName() << e.message();
        }
    }
    // Comes after the unlink request, which needs the connection still open.
    rpc.disconnectFromServer();
}

void Control::ControlImpl::showSource(bool warnNull)
{
    const Source source = currentSource();
    if (!connected() || source.id().isNull()) {
        if (warnNull && configuration && source.id().isNull())
            qWarning() << "Control::setConfiguration: cant link input control due to null input module";
        q->setInputModule(nullptr, QUuid());
        return;
    }
    if (!linkedTo(source.id()))
        linkInputControl();
    // The preview gets the source without waiting for the link, so the picture's source is set
    // even if the deck's control can't be linked.
    q->setInputModule(server(), source.id());
}

Control::Control(MediaPlayerWidget *widget, QObject *parent) : KelmPreview(widget, parent), d(new ControlImpl(this)) {}

// The implementation object is deleted by the QObject base as a child, after this body has run.
Control::~Control()
{
    qDebug() << "IngestControl DTOR";
}

// Null when no configuration is set and also once the configuration has been destroyed elsewhere.
CaptureConfiguration *Control::configuration() const
{
    return d->configuration.data();
}

// Lets go of the old channel completely before taking the new one; null is allowed and clears the
// preview. Setting the same configuration again does nothing, so its link and waiting keys stay.
void Control::setConfiguration(CaptureConfiguration *configuration)
{
    if (configuration == d->configuration)
        return;
    qDebug().noquote() << "Control::setConfiguration:" << Configuration::debugDescription(configuration);
    if (CaptureConfiguration *old = d->configuration) {
        // Connections to the old configuration and to its server are separate, so both are cut;
        // otherwise the old channel's jobs would still update this control.
        old->disconnectConfigurationChanged(d);
        QObject::disconnect(old, nullptr, d, nullptr);
        if (old->server())
            QObject::disconnect(old->server(), nullptr, d, nullptr);
    }
    // Done before the new source is shown, so that keys waiting for the old deck are dropped and
    // not sent to the new one.
    d->unlinkInputControl();
    d->configuration = configuration;
    if (!configuration) {
        qWarning() << "Control::setConfiguration: clearing due to null config";
        setInputModule(nullptr, QUuid());
        emit stateChanged(state());
        return;
    }
    d->showSource();
    connect(configuration, &CaptureConfiguration::recordingStarting, d,
            [this] { emit recordingStartChanged(true, tr("Starting the recording...")); });
    // Emitted for a refused start as well, since the state announced when the recording was asked
    // for may no longer hold.
    connect(configuration, &CaptureConfiguration::recordingStartFinished, d, [this](bool started, const QString &why) {
        emit recordingStartChanged(false, started ? tr("The recording started.")
                                                  : tr("The recording did not start: %1").arg(why));
        emit stateChanged(state());
    });
    if (!configuration->connectConfigurationChanged(d, SLOT(onConfigurationChanged(Channel::Configuration::Field))))
        qWarning() << "Configuration::connectConfigurationChanged - failed to connect";
    if (Server *server = configuration->server()) {
        connect(server, &Server::recordingJobsChanged, d, &ControlImpl::onRecordingJobsChanged);
        // The signal tells only of later changes, so the present jobs are announced once by hand.
        d->onRecordingJobsChanged();
    }
    emit stateChanged(state());
}

// The order of the tests sets the precedence. Recording wins even over an invalid configuration or
// a missing source. A source without deck control always counts as Playing. For a deck, 0 gives
// Stopped, 2.0 FastForward and -1.0 Rewinding, while anything above 0 up to 1, such as 0.5, gives
// Playing.
PreviewInterface::State Control::state()
{
    CaptureConfiguration *c = d->configuration;
    if (!c)
        return Invalid;
    if (c->isRecording() || (c->server() && c->server()->isChannelRecordingByUser(c->channel())))
        return Recording;
    if (!c->isValid())
        return Invalid;
    const Source source = d->currentSource();
    if (source.id().isNull())
        return Invalid;
    if (!source.vtrControl())
        return Playing;
    if (d->speed == 0.0)
        return Stopped;
    if (d->speed > 1.0)
        return FastForward;
    if (d->speed < 0.0)
        return Rewinding;
    return Playing;
}

// A source without deck control runs at 1.0 whatever speed was last stored, which matches the
// Playing that state() gives it; no source gives 0.
double Control::speed()
{
    const Source source = d->currentSource();
    if (source.id().isNull())
        return 0.0;
    return source.vtrControl() ? d->speed : 1.0;
}

bool Control::isRecording()
{
    return d->configuration && d->configuration->isRecording();
}

bool Control::canRecord()
{
    CaptureConfiguration *c = d->configuration;
    if (!c || !c->server() || c->server()->isChannelRecording(c->channel()))
        return false;
    const QList<Source> sources = c->sources();
    // Every source is compared with the first, so rates of 25, 25 and 30 fail at the third. With
    // no sources the loop does not run and first() is never called; the return below then refuses.
    for (const Source &source : sources) {
        if (!(source.format().rate() == sources.first().format().rate())
            || source.timecodeSource() != sources.first().timecodeSource())
            return false;
    }
    // One usable output among the first two is enough, and the second is asked only when the first
    // can't record.
    return !sources.isEmpty() && (c->canRecordToOutput(0) || c->canRecordToOutput(1));
}

bool Control::hasTransportControl()
{
    return d->configuration && d->currentSource().vtrControl();
}

// Both lookups must come back null for the source to count as free; without a server or a source
// there is nothing to control.
bool Control::hasControl()
{
    CaptureConfiguration *c = d->configuration;
    const Source source = d->currentSource();
    if (!c || !c->server() || source.id().isNull())
        return false;
    // Taken elsewhere: a scheduled job by anyone, or any job of another user.
    return c->server()->jobUsingSource(source.id(), JobTypes(ScheduledJob), 0).isNull()
        && c->server()->jobUsingSource(source.id(), JobTypes(AnyJobType), 2).isNull();
}

void Control::toStart()
{
    d->transport("[start] -", iingest::IngestControl::ToStart);
}

void Control::toEnd()
{
    d->transport("[end] -", iingest::IngestControl::ToEnd);
}

void Control::rewind()
{
    d->transport("[rewind] -", iingest::IngestControl::Rewind);
}

void Control::forward()
{
    d->transport("[forward] -", iingest::IngestControl::FastForward);
}

// Both directions share one Step operation and differ in sign: framesBack(5) sends -5 and
// framesForward(5) sends 5.
void Control::framesBack(int n)
{
    d->transport("[framesBack] -", iingest::IngestControl::Step, qint32(-n));
}

void Control::framesForward(int n)
{
    d->transport("[framesForward] -", iingest::IngestControl::Step, qint32(n));
}

// While the channel records, the key ends the recording and the deck gets no stop request.
void Control::stop()
{
    if (d->configuration && d->configuration->isRecording()) {
        d->configuration->stopRecording();
        return;
    }
    d->transport("[stop] -", iingest::IngestControl::Stop);
}

void Control::play()
{
    d->transport("[play] -", iingest::IngestControl::Play);
}

void Control::shuttle(double speed)
{
    d->transport("[shuttle] -", iingest::IngestControl::Shuttle, speed);
}

void Control::jog(int framerate)
{
    d->transport("[jog] -", iingest::IngestControl::Jog, qint32(framerate));
}

void Control::seek(const Media::Timecode &timecode)
{
    d->transport("[seek] -", iingest::IngestControl::Seek, timecode);
}

bool Control::startRecord()
{
    qDebug() << "IngestControl::startRecord";
    CaptureConfiguration *c = d->configuration;
    if (c && c->isRecording()) {
        qWarning() << "Already recording. Ignoring";
        return false;
    }
    if (c && (c->isPending() || c->isStartingRecording())) {
        qWarning() << "Already told to start recording. Ignoring";
        return false;
    }
    // The configuration may still be null in the tests above; past this point it and its server
    // are there.
    if (!c || !d->connected()) {
        qWarning() << "Not connected to the server.  Can't record.";
        return false;
    }
    // Asked after the other refusals because it emits needRequiredFields() when a field is empty,
    // and the user should not be sent to fill in fields for a recording that could not start
    // anyway.
    if (!c->checkRequiredFields()) {
        qWarning() << "One or more required fields is empty.";
        return false;
    }
    // Accepted means the job is asked for; the configuration tells when the
    // service created and started it, and the recording state follows from the
    // server's signals.
    if (!c->startRecording()) {
        qWarning() << "IngestControl::startRecord: refused:" << c->lastError();
        return false;
    }
    // Covers the time until the service answers; the handler of recordingStartFinished in
    // setConfiguration() announces the state again with the outcome.
    emit stateChanged(state());
    return true;
}

// Unlike stop(), this never falls back to the deck's transport, and it refuses when the server is
// not connected.
bool Control::stopRecord()
{
    qDebug() << "IngestControl::stopRecord";
    if (!d->configuration || !d->connected()) {
        qWarning() << "Not connected to the server.  Can't stop record.";
        return false;
    }
    return d->configuration->stopRecording();
}

bool Control::chunkNow(const Media::Timecode &timecode)
{
    if (!d->configuration || !d->connected()) {
        qWarning() << "Not connected to the server.  Can't chunk.";
        return false;
    }
    return d->configuration->chunkNow(timecode);
}

} // namespace Ingest

#include "control.moc"
