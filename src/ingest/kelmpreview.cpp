#include "ingest/kelmpreview.h"

#include "clients/rpc/exception.h"
#include "clients/rpc/ingestserver.h"
#include "ingest/framesockets.h"
#include "ingest/server.h"

#include <QDebug>
#include <QPointer>
#include <QTcpSocket>

namespace Ingest {

class KelmPreview::KelmPreviewImpl : public QObject
{
    Q_OBJECT

public:
    explicit KelmPreviewImpl(KelmPreview *preview) : QObject(preview), q(preview) {}
    ~KelmPreviewImpl() override
    {
        destroySocketOutputModule();
        server.clear();
    }

    iingest::IngestServer *rpc() const
    {
        return server ? static_cast<iingest::IngestServer *>(server->client()) : nullptr;
    }
    bool connected() const { return server && server->isConnected() && rpc(); }

    void createSocketOutputModule();
    void createStores();
    void openSockets(quint16 port);
    void connectInput();
    void destroySocketOutputModule();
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

public slots:
    void onServerConnectionChanged(bool connected);
    void onServerJobsChanged();
};

void KelmPreview::KelmPreviewImpl::createSocketOutputModule()
{
    qDebug() << "createSocketOutputModule";
    connectionId = QUuid::createUuid();
    qDebug() << "creating socket output module";
    const QVariantMap parameters{{QStringLiteral("connection-id"), connectionId.toString()}};
    try {
        if (connected())
            outputModule = rpc()->createOutputModule(QStringLiteral("rawsocket"), QString(), parameters);
        else
            qWarning() << "not connected to server";
        qDebug() << "rawsocket:" << outputModule;
        if (outputModule.isNull()) {
            qWarning() << "failed to create raw socket output module";
            connectionId = QUuid();
        }
    } catch (const QRPC::Exception &e) {
        qWarning() << "[createOutputModule] - caught exception:" << e.typeName() << e.message();
        connectionId = QUuid();
    }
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
    try {
        rpc()->connectInputToOutput(inputModule, outputModule);
    } catch (const QRPC::Exception &e) {
        qWarning() << "[connectInputToOutput] - caught exception:" << e.typeName() << e.message();
    }
}

void KelmPreview::KelmPreviewImpl::destroySocketOutputModule()
{
    qDebug() << "destroySocketOutputModule";
    if (outputModule.isNull())
        return;
    if (connected()) {
        qDebug() << "destroying socket output module";
        try {
            rpc()->disconnectOutput(outputModule);
            qDebug() << "disconnected";
            rpc()->destroyOutputModule(outputModule);
            qDebug() << "destroyed";
        } catch (const QRPC::Exception &e) {
            // The module is the server's to clean up now; holding on to its id
            // would only keep the next source from getting a module of its own.
            qWarning() << "[destroyOutputModule] - caught exception:" << e.typeName() << e.message();
        }
    } else {
        qWarning() << "not connected to server";
    }
    outputModule = QUuid();
    connectionId = QUuid();
}

void KelmPreview::KelmPreviewImpl::onServerConnectionChanged(bool isConnected)
{
    if (!isConnected) {
        disconnect(waitingForPort);
        waitingForPort = QMetaObject::Connection();
        q->reset();
        outputModule = QUuid();
        connectionId = QUuid();
        return;
    }
    if (inputModule.isNull())
        return;
    if (outputModule.isNull()) {
        createSocketOutputModule();
        createStores();
    }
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
        QObject::disconnect(d->server, nullptr, d, nullptr);
        d->waitingForPort = QMetaObject::Connection();
    }
    if (d->server != server || !server) {
        reset();
        d->destroySocketOutputModule();
    }
    d->server = server;
    d->inputModule = inputModule;
    if (server) {
        if (!inputModule.isNull()) {
            if (d->outputModule.isNull()) {
                d->createSocketOutputModule();
                d->createStores();
            }
            d->connectInput();
        }
        QObject::connect(server, &Server::connectionChanged, d, &KelmPreviewImpl::onServerConnectionChanged);
        QObject::connect(server, &Server::recordingJobsChanged, d, &KelmPreviewImpl::onServerJobsChanged);
    }
    emit stateChanged(state());
}

} // namespace Ingest

#include "kelmpreview.moc"
