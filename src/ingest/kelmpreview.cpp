#include "ingest/kelmpreview.h"

#include "clients/rpc/exception.h"
#include "clients/rpc/ingestserver.h"
#include "ingest/framesockets.h"
#include "ingest/server.h"

#include <QDebug>
#include <QPointer>
#include <QTcpSocket>

namespace Ingest {

namespace {

iingest::IngestServer *rpcOf(Server *server)
{
    return server ? static_cast<iingest::IngestServer *>(server->client()) : nullptr;
}

//! Logs a failed call that nothing waits for.
QRPC::FailureCallback logFailure(const char *prefix)
{
    return [prefix](const QRPC::CallFailure &failure) {
        qWarning().noquote() << prefix << failure.typeName << failure.message;
    };
}

} // namespace

class KelmPreview::KelmPreviewImpl : public QObject
{
    Q_OBJECT

public:
    explicit KelmPreviewImpl(KelmPreview *preview) : QObject(preview), q(preview) {}
    ~KelmPreviewImpl() override
    {
        // Sent, not waited for: a server that does not answer must not hold the
        // window while the player goes.
        destroySocketOutputModule(true);
        server.clear();
    }

    iingest::IngestServer *rpc() const { return rpcOf(server); }
    bool connected() const { return server && server->isConnected() && rpc(); }

    void createSocketOutputModule();
    void createStores();
    void openSockets(quint16 port);
    void connectInput();
    //! Lets go of the module on its server: disconnected, then destroyed, each
    //! asked in turn; \a leaving sends both without taking their answers.
    void destroySocketOutputModule(bool leaving = false);
    static void letGo(Server *on, const QUuid &module, bool leaving);
    //! One warning, and no picture until the source is shown anew.
    void fail(const QString &why);
    PreviewInterface::State computeState() const
    {
        return server && server->isSourceRecording(inputModule) ? PreviewInterface::Recording
                                                                : PreviewInterface::Invalid;
    }

    KelmPreview *q;
    QPointer<Server> server;
    QUuid inputModule;
    QUuid outputModule;
    QUuid connectionId;
    qint32 state = 0;
    QMetaObject::Connection waitingForPort;
    //! The number of the module asked for whose answer has not come (0: none);
    //! counted, so that the answer of one no longer wanted is let go of.
    int creating = 0;
    int created = 0;

public slots:
    void onServerConnectionChanged(bool connected);
    void onServerJobsChanged();
};

void KelmPreview::KelmPreviewImpl::fail(const QString &why)
{
    qWarning().noquote() << QStringLiteral("KelmPreview: %1; the source is not shown").arg(why);
    disconnect(waitingForPort);
    waitingForPort = QMetaObject::Connection();
    q->reset();
    destroySocketOutputModule();
    emit q->stateChanged(q->state());
}

void KelmPreview::KelmPreviewImpl::createSocketOutputModule()
{
    qDebug() << "createSocketOutputModule";
    if (!connected()) {
        qWarning() << "not connected to server";
        return;
    }
    // The one asked for already serves the source now wanted when it comes.
    if (creating != 0)
        return;
    qDebug() << "creating socket output module";
    const QUuid connection = QUuid::createUuid();
    const QVariantMap parameters{{QStringLiteral("connection-id"), connection.toString()}};
    const int number = creating = ++created;
    const QPointer<KelmPreviewImpl> self(this);
    const QPointer<Server> on(server);
    // Taken on the server's client, so that a module that comes for a preview
    // that has gone, or moved on, is let go of rather than left on the server.
    rpc()->createOutputModuleLater(
        QStringLiteral("rawsocket"), QString(), parameters, rpc(),
        [self, on, number, connection](const QUuid &module) {
            qDebug() << "rawsocket:" << module;
            if (!self || self->creating != number) {
                if (!module.isNull())
                    letGo(on, module, !self);
                return;
            }
            self->creating = 0;
            if (module.isNull())
                return self->fail(QStringLiteral("the ingest server made no raw socket output module"));
            self->outputModule = module;
            self->connectionId = connection;
            self->createStores();
            self->connectInput();
        },
        [self, number](const QRPC::CallFailure &failure) {
            if (!self || self->creating != number)
                return;
            self->creating = 0;
            self->fail(QStringLiteral("the ingest server did not make its output module (%1: %2)")
                           .arg(failure.typeName, failure.message));
        });
}

void KelmPreview::KelmPreviewImpl::createStores()
{
    qDebug() << "createStores";
    q->reset();
    if (inputModule.isNull() || !server)
        return;
    const quint16 port = server->streamingPort();
    if (port != 0)
        return openSockets(port);
    if (!server->isConnected() || waitingForPort)
        return;
    // The server tells its port when it answers; the sockets open then.
    waitingForPort = connect(server, &Server::streamingPortRead, this, [this](quint16 told) {
        disconnect(waitingForPort);
        waitingForPort = QMetaObject::Connection();
        if (told == 0) {
            qWarning() << "KelmPreview: the ingest server gave no streaming port; the source is not shown";
            return;
        }
        if (!inputModule.isNull() && !outputModule.isNull())
            openSockets(told);
    });
}

void KelmPreview::KelmPreviewImpl::openSockets(quint16 port)
{
    const QHostAddress address = server->hostAddress();
    QTcpSocket *video = FrameSockets::open(address, port, QStringLiteral("VIDEO"), connectionId, q->socketLogName());
    QTcpSocket *audio = FrameSockets::open(address, port, QStringLiteral("AUDIO"), connectionId, q->socketLogName());
    q->showSockets(video, audio);
}

void KelmPreview::KelmPreviewImpl::connectInput()
{
    if (!connected()) {
        qWarning() << "not connected to server";
        return;
    }
    if (outputModule.isNull() || inputModule.isNull())
        return;
    const QUuid input = inputModule;
    const QUuid output = outputModule;
    rpc()->connectInputToOutputLater(
        input, output, this, [input] { qDebug() << "connected input" << input; },
        [this, input, output](const QRPC::CallFailure &failure) {
            // A source or module changed meanwhile has its own answer coming.
            if (input != inputModule || output != outputModule)
                return;
            fail(QStringLiteral("the ingest server did not connect the source to its output (%1: %2)")
                     .arg(failure.typeName, failure.message));
        });
}

void KelmPreview::KelmPreviewImpl::letGo(Server *on, const QUuid &module, bool leaving)
{
    iingest::IngestServer *client = rpcOf(on);
    if (!client || !on->isConnected()) {
        qWarning() << "not connected to server";
        return;
    }
    qDebug() << "destroying socket output module";
    if (leaving) {
        try {
            client->postDisconnectOutput(module);
            client->postDestroyOutputModule(module);
        } catch (const QRPC::Exception &e) {
            qWarning() << "[destroyOutputModule] - caught exception:" << e.typeName() << e.message();
        }
        return;
    }
    // Asked in this order on the one connection, which the server answers in turn.
    client->disconnectOutputLater(module, client, [] { qDebug() << "disconnected"; },
                                  logFailure("[disconnectOutput] - caught exception:"));
    client->destroyOutputModuleLater(module, client, [] { qDebug() << "destroyed"; },
                                     logFailure("[destroyOutputModule] - caught exception:"));
}

void KelmPreview::KelmPreviewImpl::destroySocketOutputModule(bool leaving)
{
    qDebug() << "destroySocketOutputModule";
    // A module still to come is let go of when it comes.
    creating = 0;
    if (outputModule.isNull())
        return;
    // The module is the server's to clean up once asked; holding on to its id
    // would only keep the next source from getting a module of its own.
    letGo(server, outputModule, leaving);
    outputModule = QUuid();
    connectionId = QUuid();
}

void KelmPreview::KelmPreviewImpl::onServerConnectionChanged(bool isConnected)
{
    if (!isConnected) {
        disconnect(waitingForPort);
        waitingForPort = QMetaObject::Connection();
        q->reset();
        creating = 0;
        outputModule = QUuid();
        connectionId = QUuid();
        return;
    }
    if (inputModule.isNull())
        return;
    if (outputModule.isNull())
        createSocketOutputModule();
    else
        connectInput();
}

void KelmPreview::KelmPreviewImpl::onServerJobsChanged()
{
    const PreviewInterface::State now = computeState();
    if (now != state) {
        state = now;
        emit q->stateChanged(now);
    }
}

KelmPreview::KelmPreview(MediaPlayerWidget *widget, QObject *parent)
    : Display(widget, parent), d(new KelmPreviewImpl(this))
{
}

KelmPreview::~KelmPreview()
{
    // The pacing thread may still ask state() until it lets go of this player.
    detachFromPacer();
    delete d;
    d = nullptr;
}

PreviewInterface::State KelmPreview::state()
{
    d->state = d->computeState();
    return State(d->state);
}

QUuid KelmPreview::outputModule() const
{
    return d->outputModule;
}

QUuid KelmPreview::connectionId() const
{
    return d->connectionId;
}

void KelmPreview::setInputModule(Server *server, const QUuid &inputModule)
{
    qDebug() << "KelmPreview::setInputModule: " << inputModule;
    if (d->server) {
        QObject::disconnect(d->server, &Server::connectionChanged, d, &KelmPreviewImpl::onServerConnectionChanged);
        QObject::disconnect(d->server, &Server::recordingJobsChanged, d, &KelmPreviewImpl::onServerJobsChanged);
    }
    if (d->server != server || !server) {
        // The port of the server left behind opens nothing; on the same server
        // the sockets still open when it comes, for the module kept.
        QObject::disconnect(d->waitingForPort);
        d->waitingForPort = QMetaObject::Connection();
        reset();
        d->destroySocketOutputModule();
    }
    d->server = server;
    d->inputModule = inputModule;
    if (server) {
        if (!inputModule.isNull()) {
            // Made, then connected, each once the server has answered the one before.
            if (d->outputModule.isNull())
                d->createSocketOutputModule();
            else
                d->connectInput();
        }
        QObject::connect(server, &Server::connectionChanged, d, &KelmPreviewImpl::onServerConnectionChanged);
        QObject::connect(server, &Server::recordingJobsChanged, d, &KelmPreviewImpl::onServerJobsChanged);
    }
    emit stateChanged(state());
}

} // namespace Ingest

#include "kelmpreview.moc"
