#include "archive/storageserver.h"

#include "clients/json/adminjsonclient.h"
#include "data/userdata.h"
#include "services/servicemonitor.h"
#include "util/asyncqueue.h"

#include <QCoreApplication>
#include <QDebug>
#include <QElapsedTimer>

namespace Storage {

class Server::ServerImpl : public QObject
{
public:
    ServerImpl(Server *server, AdminClientFactory factory, Clock clock)
        : QObject(server), q(server), factory(std::move(factory)), clock(std::move(clock))
    {
    }

    void onFinished()
    {
        fetching = false;
        {
            QMutexLocker lock(&store->mutex);
            failed = !store->ok;
            error = store->error;
            if (store->ok) {
                cached = store->mediaSpaces;
                answered = true;
            }
        }
        // A failure is asked again soon, not after the whole lifetime.
        fetchedAt = clock() - (failed ? lifetimeMs - retryMs : 0);
        ++runs;
        if (failed)
            qWarning().noquote() << "Storage::Server: media spaces could not be fetched:" << error;
        qDebug() << "Storage::Server:: media spaces op finished (runs:" << runs << ")";
        emit q->mediaSpacesChanged();
        // The panels below this layer follow the registered source only.
        if (MediaSpaceSource::instance() == q)
            emit MediaSpaceSource::notifier()->mediaSpacesChanged();
    }

    Server *q;
    AdminClientFactory factory;
    Clock clock;
    std::shared_ptr<Store> store = std::make_shared<Store>();
    Async::Queue queue;
    QList<Kelm::MediaSpaceData> cached;
    qint64 fetchedAt = 0;
    bool valid = false;
    bool fetching = false;
    bool answered = false;
    bool failed = false;
    QString error;
    int runs = 0;
};

namespace {

Server *processWide = nullptr;

// Its fetch thread must end while the application object still stands: a
// thread left running into the static destructors uses what they free.
void dropProcessWide()
{
    delete processWide;
    processWide = nullptr;
}

} // namespace

Server *Server::instance()
{
    if (!processWide) {
        // The fetch thread's admin client asks the service monitor for addresses;
        // made there first, the monitor's sockets and timers would belong to that
        // thread and be stopped from this one at exit.
        ServiceMonitor::instance();
        processWide = new Server();
        MediaSpaceSource::setInstance(processWide);
        qAddPostRoutine(dropProcessWide);
    }
    return processWide;
}

Server::Server(AdminClientFactory factory, Clock clock) : QObject(nullptr)
{
    if (!factory) {
        factory = [] { return std::make_unique<Admin::JSONClient>(Kelm::UserData::current()); };
    }
    if (!clock) {
        auto timer = std::make_shared<QElapsedTimer>();
        timer->start();
        clock = [timer] { return timer->elapsed(); };
    }
    d = new ServerImpl(this, std::move(factory), std::move(clock));
}

Server::~Server()
{
    // Whoever deletes the process-wide server first, the post routine must not again.
    if (processWide == this)
        processWide = nullptr;
    if (MediaSpaceSource::instance() == this)
        MediaSpaceSource::setInstance(nullptr);
}

QList<Kelm::MediaSpaceData> Server::mediaSpaces()
{
    if (d->valid && (d->fetching || d->clock() - d->fetchedAt <= lifetimeMs))
        return d->cached;
    auto *op = new GetMediaSpacesOp(d->store, d->factory);
    connect(op, &Async::Op::opFinished, d, [this] { d->onFinished(); }, Qt::QueuedConnection);
    d->valid = true;
    d->fetching = true;
    d->fetchedAt = d->clock();
    d->queue.add(op);
    return d->cached;
}

bool Server::hasAnswer() const
{
    return d->answered;
}

bool Server::fetchFailed() const
{
    return d->failed;
}

QString Server::lastError() const
{
    return d->error;
}

bool Server::isFetching() const
{
    return d->fetching;
}

} // namespace Storage
