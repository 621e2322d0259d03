#include "ingest/control.h"

#include "clients/rpc/ingestcontrol.h"
#include "clients/rpc/exception.h"
#include "clients/rpc/rpcsettings.h"
#include "ingest/captureconfiguration.h"
#include "ingest/server.h"

#include <QDebug>
#include <QPointer>

#include <functional>

namespace Ingest {

class Control::ControlImpl : public QObject
{
    Q_OBJECT

public:
    explicit ControlImpl(Control *control) : QObject(control), q(control)
    {
        QObject::connect(&rpc, &iingest::IngestControl::speedChanged, this, &ControlImpl::onInputSpeedChanged);
    }
    ~ControlImpl() override { rpc.disconnectFromServer(); }

    Server *server() const { return configuration ? configuration->server() : nullptr; }
    bool connected() const { return server() && server()->isConnected(); }
    Source currentSource() const
    {
        return configuration ? configuration->currentInputSource() : Source();
    }
    //! One transport call, its failure logged with the call's prefix.
    void forward(const char *prefix, const std::function<void()> &call)
    {
        try {
            call();
        } catch (const QRPC::Exception &e) {
            qWarning() << prefix << "caught exception:" << e.typeName() << e.message();
        }
    }
    bool linkInputControl();
    void unlinkInputControl();
    //! Shows the current source, or nothing; \a warnNull names a missing source in the log.
    void showSource(bool warnNull = true);

    Control *q;
    iingest::IngestControl rpc;
    QPointer<CaptureConfiguration> configuration;
    double speed = 0.0;

public slots:
    void onInputSpeedChanged(double s)
    {
        if (s == speed)
            return;
        speed = s;
        emit q->stateChanged(q->state());
    }
    void onRecordingJobsChanged()
    {
        if (!server())
            return;
        qDebug() << "\nIngestControl::onRecordingJobsChanged";
        emit q->controlChanged(q->hasControl());
        emit q->canRecordChanged(q->canRecord());
        emit q->stateChanged(q->state());
    }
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
                speed = 0.0;
            } else if (currentSource().id().isNull()) {
                qWarning() << "Control::onConfigurationChanged[SERVER_CONNECTION]: cant connect to server, due to to "
                              "null input module";
            }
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
            unlinkInputControl();
            showSource(false);
            break;
        }
        case Channel::Configuration::RECORDING_STATE:
            break;
        case Channel::Configuration::MEDIA_SPACES:
            emit q->canRecordChanged(q->canRecord());
            return;
        default:
            return;
        }
        emit q->stateChanged(q->state());
    }
};

bool Control::ControlImpl::linkInputControl()
{
    const Source source = currentSource();
    qDebug() << "linkInputControl:" << (configuration ? configuration->channel() : -1) << source.description();
    if (!server()) {
        qWarning() << " - no connection to server";
        return false;
    }
    rpc.setTimeout(QRPC::timeout());
    try {
        rpc.connectToServer(server()->hostAddress().toString(), server()->defaultPort());
    } catch (const QRPC::AlreadyConnectedException &e) {
        qWarning() << "ALREADY CONNECTED";
        qWarning() << "[connectToServer] - caught exception:" << e.typeName() << e.message();
    } catch (const QRPC::Exception &e) {
        qWarning() << "[connectToServer] - caught exception:" << e.typeName() << e.message();
        rpc.disconnectFromServer();
        return false;
    }
    try {
        rpc.linkToModule(source.id());
    } catch (const QRPC::Exception &e) {
        qWarning() << "[linkToModule] - caught exception:" << e.typeName() << e.message();
        rpc.disconnectFromServer();
        return false;
    }
    forward("[speed] -", [this] { speed = rpc.speed(); });
    return true;
}

void Control::ControlImpl::unlinkInputControl()
{
    qDebug() << "unlinkInputControl:";
    forward("[unlinkFromModule] -", [this] { rpc.unlinkFromModule(); });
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
    linkInputControl();
    q->setInputModule(server(), source.id());
}

Control::Control(MediaPlayerWidget *widget, QObject *parent) : KelmPreview(widget, parent), d(new ControlImpl(this)) {}

Control::~Control()
{
    qDebug() << "IngestControl DTOR";
}

CaptureConfiguration *Control::configuration() const
{
    return d->configuration.data();
}

void Control::setConfiguration(CaptureConfiguration *configuration)
{
    if (configuration == d->configuration)
        return;
    qDebug().noquote() << "Control::setConfiguration:" << Configuration::debugDescription(configuration);
    if (CaptureConfiguration *old = d->configuration) {
        old->disconnectConfigurationChanged(d);
        QObject::disconnect(old, nullptr, d, nullptr);
        if (old->server())
            QObject::disconnect(old->server(), nullptr, d, nullptr);
    }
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
    connect(configuration, &CaptureConfiguration::recordingStartFinished, d, [this](bool started, const QString &why) {
        emit recordingStartChanged(false, started ? tr("The recording started.")
                                                  : tr("The recording did not start: %1").arg(why));
        emit stateChanged(state());
    });
    if (!configuration->connectConfigurationChanged(d, SLOT(onConfigurationChanged(Channel::Configuration::Field))))
        qWarning() << "Configuration::connectConfigurationChanged - failed to connect";
    if (Server *server = configuration->server()) {
        connect(server, &Server::recordingJobsChanged, d, &ControlImpl::onRecordingJobsChanged);
        d->onRecordingJobsChanged();
    }
    emit stateChanged(state());
}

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
    for (const Source &source : sources) {
        if (!(source.format().rate() == sources.first().format().rate())
            || source.timecodeSource() != sources.first().timecodeSource())
            return false;
    }
    return !sources.isEmpty() && (c->canRecordToOutput(0) || c->canRecordToOutput(1));
}

bool Control::hasTransportControl()
{
    return d->configuration && d->currentSource().vtrControl();
}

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
    d->forward("[start] -", [this] { d->rpc.start(); });
}

void Control::toEnd()
{
    d->forward("[end] -", [this] { d->rpc.end(); });
}

void Control::rewind()
{
    d->forward("[rewind] -", [this] { d->rpc.rew(); });
}

void Control::forward()
{
    d->forward("[forward] -", [this] { d->rpc.ffwd(); });
}

void Control::framesBack(int n)
{
    d->forward("[framesBack] -", [this, n] { d->rpc.step(-n); });
}

void Control::framesForward(int n)
{
    d->forward("[framesForward] -", [this, n] { d->rpc.step(n); });
}

void Control::stop()
{
    if (d->configuration && d->configuration->isRecording()) {
        d->configuration->stopRecording();
        return;
    }
    d->forward("[stop] -", [this] { d->rpc.stop(); });
}

void Control::play()
{
    d->forward("[play] -", [this] { d->rpc.play(); });
}

void Control::shuttle(double speed)
{
    d->forward("[shuttle] -", [this, speed] { d->rpc.shuttle(speed); });
}

void Control::jog(int framerate)
{
    d->forward("[jog] -", [this, framerate] { d->rpc.jog(framerate); });
}

void Control::seek(const Media::Timecode &timecode)
{
    d->forward("[seek] -", [this, timecode] { d->rpc.seek(timecode); });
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
    if (!c || !d->connected()) {
        qWarning() << "Not connected to the server.  Can't record.";
        return false;
    }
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
    emit stateChanged(state());
    return true;
}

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
