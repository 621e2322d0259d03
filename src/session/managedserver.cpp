/*
 * Runs one server connection from test to drop. An address, fixed or discovered, goes through
 * hostOffered(), which stores it and starts the test thread; a successful test leads to
 * connectLater(), whose callback reports the connection as up. Socket errors and keep-alive
 * time-outs queue a disconnect instead, and the resulting state change reports the loss. The
 * address is shared with the test thread under a lock, and the socket state is atomic. shutdown()
 * sets d to null, so methods here check it before using it.
 */
#include "session/managedserver.h"
#include "session/managedserver_p.h"

#include "clients/rpc/clientobject.h"
#include "clients/rpc/exception.h"
#include "clients/rpc/rpcsettings.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDebug>
#include <QElapsedTimer>
#include <QTimer>
#include <QTimerEvent>

#include <memory>

// Being a QObject child of the server, this object is deleted by the server's QObject destructor;
// nothing deletes d by hand.
ManagedServer::ManagedServerImpl::ManagedServerImpl(ManagedServer *server, const Version &expected)
    : QObject(server), expectedVersion(expected), q(server)
{
    connect(&testThread, &TestServiceThread::connectionSucceeded, this, &ManagedServerImpl::onServiceTestSucceeded);
}

bool ManagedServer::ManagedServerImpl::isOpen(const QHostAddress &address)
{
    return address.isNull() || address == QHostAddress(QHostAddress::Any);
}

QHostAddress ManagedServer::ManagedServerImpl::address() const
{
    QMutexLocker lock(&m_addressLock);
    return m_hostAddress;
}

void ManagedServer::ManagedServerImpl::setHostAddress(const QHostAddress &address)
{
    {
        // The lock must end with this block: hostOffered(), reached further down, takes the same
        // non-recursive mutex and would deadlock if it were still held.
        QMutexLocker lock(&m_addressLock);
        m_hostAddress = address;
    }
    QRPC::ClientObject *client = q->client();
    if (QRPC::heartbeatEnabled())
        client->startKeepAlive(QRPC::heartbeatInterval(), QRPC::heartbeatTimeout());
    client->setTimeout(QRPC::timeout());
    m_client = client;
    // Unique connections let this method run again on the same client without a slot firing twice
    // for one signal.
    connect(client, &QRPC::ClientObject::stateChanged, this, &ManagedServerImpl::onServerStateChanged,
            Qt::UniqueConnection);
    connect(client, &QRPC::ClientObject::error, this, &ManagedServerImpl::onServerError, Qt::UniqueConnection);
    connect(client, &QRPC::ClientObject::keepAliveTimedOut, this, &ManagedServerImpl::onKeepAliveTimedOut,
            Qt::UniqueConnection);
    connect(client, &QRPC::ClientObject::pingUnanswered, this, &ManagedServerImpl::onPingUnanswered,
            Qt::UniqueConnection);
    connect(client, &QRPC::ClientObject::pingAnswered, this, &ManagedServerImpl::onPingAnswered,
            Qt::UniqueConnection);
    if (isOpen(address)) {
        ServiceMonitor *monitor = ServiceMonitor::instance();
        m_monitor = monitor;
        connect(monitor, &ServiceMonitor::hostAdded, this, &ManagedServerImpl::onHostAdded, Qt::UniqueConnection);
        connect(monitor, &ServiceMonitor::servicesChanged, this, &ManagedServerImpl::onServicesChanged,
                Qt::UniqueConnection);
        // The monitor's signals tell only of later changes, so a provider it already knows is
        // offered by hand here; otherwise the server would wait for the next announcement.
        const ServiceMonitor::HostRecord provider = monitor->provider(q->serviceType());
        if (!provider.address.isNull())
            onHostAdded(provider.hostId, monitor->hostServices(provider.hostId));
    } else {
        // No discovery vouches for a fixed host, so the server's own service type is passed along
        // to satisfy the service check in hostOffered().
        manualHostAdded(address, Kelm::ServiceList{ q->serviceType() });
    }
}

void ManagedServer::ManagedServerImpl::onHostAdded(QUuid id, Kelm::ServiceList s)
{
    hostOffered(ServiceMonitor::instance()->hostAddressById(id), s);
}

void ManagedServer::ManagedServerImpl::onServicesChanged(QUuid h)
{
    hostOffered(ServiceMonitor::instance()->hostAddressById(h), ServiceMonitor::instance()->hostServices(h));
}

void ManagedServer::ManagedServerImpl::manualHostAdded(QHostAddress h, Kelm::ServiceList s)
{
    hostOffered(h, s);
}

// Every candidate host, fixed or discovered, is filtered here. With no address fixed, the first
// suitable host is adopted: once host A is stored, an offer from host B fails the comparison with
// the current address and is ignored, while a new offer from A starts another test.
void ManagedServer::ManagedServerImpl::hostOffered(const QHostAddress &address, const Kelm::ServiceList &services)
{
    if (socketState == QAbstractSocket::ConnectedState)
        return;
    const QHostAddress current = this->address();
    if (!isOpen(current) && current != address)
        return;
    if (!services.contains(q->serviceType()) || address.isNull())
        return;
    {
        QMutexLocker lock(&m_addressLock);
        m_hostAddress = address;
    }
    startTestNow();
}

void ManagedServer::ManagedServerImpl::startTest()
{
    qDebug() << "start test";
    // Only tried, so the calling thread never blocks on the test thread; if the mutex is taken,
    // this request is simply dropped.
    if (!testThread.mutex().tryLock())
        return;
    testThread.setServer(q);
    if (testThread.isRunning()) {
        // The running thread's worker is told of the server through its own event queue, not
        // called directly from this thread.
        if (TestServiceThreadImpl *impl = testThread.impl())
            QMetaObject::invokeMethod(impl, [impl, server = q] { impl->setServer(server); }, Qt::QueuedConnection);
    } else {
        testThread.start(QThread::currentThread()->priority() == QThread::InheritPriority
                             ? QThread::InheritPriority
                             : QThread::currentThread()->priority());
    }
    testThread.mutex().unlock();
}

void ManagedServer::ManagedServerImpl::startTestNow()
{
    // startTest() has released the mutex by the time it returns, so it can be taken again below.
    startTest();
    if (!testThread.mutex().tryLock())
        return;
    if (TestServiceThreadImpl *impl = testThread.impl()) {
        // A posted event with the active timer's id reaches the worker as if the timer had just
        // expired, so the test need not wait out the interval. Without an active timer there is
        // nothing to hurry.
        if (testThread.server() && impl->timer().isActive())
            QCoreApplication::postEvent(impl, new QTimerEvent(impl->timer().timerId()));
    }
    testThread.mutex().unlock();
}

void ManagedServer::ManagedServerImpl::retire()
{
    m_retired = true;
    // Qt refuses a disconnect without a sender, so each one is named.
    disconnect(&testThread, nullptr, this, nullptr);
    // The client pointer is guarded and turns null if the client was deleted first, in which case
    // there is nothing left to disconnect.
    if (m_client)
        disconnect(m_client, nullptr, this, nullptr);
    if (m_monitor)
        disconnect(m_monitor, nullptr, this, nullptr);
    m_client = nullptr;
    m_monitor = nullptr;
    socketState = QAbstractSocket::UnconnectedState;
}

void ManagedServer::ManagedServerImpl::onServiceTestSucceeded()
{
    if (m_retired)
        return;
    qDebug() << "onServiceTestSucceeded: test succeeded";
    QRPC::ClientObject *client = q->client();
    // An attempt is still under way; its own callback will finish it, so a further successful test
    // must not start a second one.
    if (client->isConnecting())
        return;
    if (socketState == QAbstractSocket::ConnectedState) {
        qWarning() << "onServiceTestSucceeded: already connected" << address().toString();
        return;
    }
    // The callback runs after this function has returned, so the stopwatch is shared with it
    // rather than kept on the stack.
    auto stopwatch = std::make_shared<QElapsedTimer>();
    stopwatch->start();
    const QHostAddress host = address();
    qDebug() << "attempting connect to server: " << client << host.toString() << " on " << q->defaultPort();
    // A server that went quiet just after its test answered would hold the
    // window for each step's time-out: the connect and the handshake are waited
    // for by the event loop.
    try {
        client->connectLater(host.toString(), q->defaultPort(), this,
                             [this, client, stopwatch](const QRPC::CallFailure *failure) {
                                 if (failure) {
                                     qWarning() << "[connectToServer()] - connection failed:" << failure->typeName
                                                << failure->message;
                                     client->disconnectFromServer();
                                 }
                                 qDebug() << QStringLiteral("Time elapsed connecting to server: %1 ms")
                                                 .arg(stopwatch->elapsed());
                                 // The connection is reported as up only here, once the handshake
                                 // is done and the socket is still connected; the socket state
                                 // alone would be too early.
                                 if (socketState == QAbstractSocket::ConnectedState && client->isConnected())
                                     q->handleConnectionChanged(true);
                             });
    } catch (const QRPC::AlreadyConnectedException &e) {
        qWarning() << "ALREADY CONNECTED" << "[connectToServer] - caught exception:" << e.typeName() << e.message();
    }
}

void ManagedServer::ManagedServerImpl::onServerStateChanged(QAbstractSocket::SocketState state)
{
    // Storing the new state and fetching the old one in one step makes a drop count once:
    // connected to closing reports it, and the following closing to unconnected finds closing as
    // the previous state and stays silent. The new state is already stored when the handler runs,
    // so isConnected() returns false there.
    const int previous = socketState.exchange(state);
    qDebug() << (q->metaObject()->className() + QStringLiteral("::serverStateChanged:")) << state;
    if ((state == QAbstractSocket::UnconnectedState || state == QAbstractSocket::ClosingState)
        && previous == QAbstractSocket::ConnectedState)
        q->handleConnectionChanged(false);
}

void ManagedServer::ManagedServerImpl::onServerError(QAbstractSocket::SocketError error)
{
    qDebug() << (q->metaObject()->className() + QStringLiteral("::serverError:")) << error;
    // Deferred to the event loop so that the client is not disconnected while it is still emitting
    // its error signal.
    QTimer::singleShot(0, this, &ManagedServerImpl::onNeedDisconnectTimeout);
}

void ManagedServer::ManagedServerImpl::onKeepAliveTimedOut()
{
    if (socketState != QAbstractSocket::ConnectedState)
        return;
    qDebug().noquote() << "\n" + QString::fromLatin1(q->metaObject()->className()) + "::onKeepAliveTimedOut()"
                       << QDateTime::currentDateTime().toString(Qt::ISODateWithMs) << "\n";
    QTimer::singleShot(0, this, &ManagedServerImpl::onNeedDisconnectTimeout);
}

void ManagedServer::ManagedServerImpl::onPingUnanswered()
{
    if (m_retired || socketState != QAbstractSocket::ConnectedState)
        return;
    setAnswering(false);
}

void ManagedServer::ManagedServerImpl::onPingAnswered()
{
    if (!m_retired)
        setAnswering(true);
}

// Only a change is logged and announced: three unanswered pings followed by an answer give two
// signals, false at the first ping and true at the answer. The flag is set before the signal, so a
// slot that asks isAnswering() gets the new value.
void ManagedServer::ManagedServerImpl::setAnswering(bool now)
{
    if (answering == now)
        return;
    answering = now;
    const QString server = QStringLiteral("%1 %2:%3")
                               .arg(QString::fromLatin1(q->metaObject()->className()), address().toString())
                               .arg(q->defaultPort());
    if (now)
        qInfo().noquote() << server << "answers again";
    else
        qWarning().noquote() << server << "does not answer its ping; waiting for it";
    emit q->answeringChanged(now);
}

void ManagedServer::ManagedServerImpl::onNeedDisconnectTimeout()
{
    if (m_retired)
        return;
    // Nothing is announced here; onServerStateChanged() does that when the socket leaves the
    // connected state.
    q->client()->disconnectFromServer();
}

ManagedServer::ManagedServer(const Version &expectedVersion) : d(new ManagedServerImpl(this, expectedVersion))
{
    qDebug() << (metaObject()->className() + QStringLiteral("::CTOR:")) << QThread::currentThread();
}

ManagedServer::~ManagedServer()
{
    // Does nothing if shutdown() already ran. The subclass is gone by now, so nothing on this path
    // may call client(), defaultPort() or serviceType(), which are pure virtual in this class.
    ManagedServer::shutdown();
}

void ManagedServer::shutdown()
{
    if (!d)
        return;
    {
        QMutexLocker lock(&d->testThread.mutex());
        // A timer may be stopped only from the thread it lives in, so the stop is queued to the
        // worker.
        if (TestServiceThreadImpl *impl = d->testThread.impl())
            QMetaObject::invokeMethod(impl, [impl] { impl->timer().stop(); }, Qt::QueuedConnection);
        d->testThread.setServer(nullptr);
    }
    {
        QMutexLocker lock(&d->m_addressLock);
        d->m_hostAddress = QHostAddress();
    }
    // The private part stays a child until the object goes; only the pointer is dropped.
    ManagedServerImpl *impl = d;
    // Read before d is dropped, because isAnswering() returns true from then on. The signal below
    // is emitted directly because setAnswering() would call defaultPort(), which cannot be called
    // from the destructor.
    const bool wasSilent = !impl->answering;
    d = nullptr;
    impl->retire();
    // No longer waited for: whoever tells the user of the wait hears it now,
    // before a subclass cuts its connections on the way out.
    if (wasSilent)
        emit answeringChanged(true);
}

QHostAddress ManagedServer::hostAddress() const
{
    return d ? d->address() : QHostAddress();
}

// The test runs in its own thread, so false here does not mean failure; a later
// connectionChanged(true) brings the good news. A test already waiting on its timer is not
// hurried, unlike in startTestNow().
bool ManagedServer::connectToServer()
{
    qDebug() << (metaObject()->className() + QStringLiteral("::connectToServer()"));
    if (d)
        d->startTest();
    return isConnected();
}

Version ManagedServer::expectedVersion() const
{
    return d ? d->expectedVersion : Version();
}

void ManagedServer::setMonitoringEnabled(bool) {}

void ManagedServer::setHostAddress(const QHostAddress &address)
{
    if (d)
        d->setHostAddress(QHostAddress(address));
}

bool ManagedServer::isAnswering() const
{
    return !d || d->answering;
}

bool ManagedServer::isConnected() const
{
    // A connection whose handshake is still out is not there yet.
    if (!d || d->socketState != QAbstractSocket::ConnectedState)
        return false;
    QRPC::ClientObject *rpc = const_cast<ManagedServer *>(this)->client();
    // A null client does not count as connecting, so the socket state alone decides then.
    return !(rpc && rpc->isConnecting());
}

void ManagedServer::changeHostAddress(const QHostAddress &address)
{
    // A discovered host that was adopted counts as the current address too: asking for that same
    // host changes nothing, and discovery stays connected.
    if (!d || address == hostAddress())
        return;
    if (QRPC::ClientObject *client = this->client()) {
        client->disconnectFromServer();
        // These calls mirror the client connections made in setHostAddress(); a signal added there
        // needs its counterpart here.
        disconnect(client, &QRPC::ClientObject::stateChanged, d, nullptr);
        disconnect(client, &QRPC::ClientObject::error, d, nullptr);
        disconnect(client, &QRPC::ClientObject::keepAliveTimedOut, d, nullptr);
        disconnect(client, &QRPC::ClientObject::pingUnanswered, d, nullptr);
        disconnect(client, &QRPC::ClientObject::pingAnswered, d, nullptr);
    }
    // Another host is another story.
    if (!d->answering) {
        // Set directly, since setAnswering() would log that the old host answers again, which
        // nobody has heard.
        d->answering = true;
        emit answeringChanged(true);
    }
    // The drop of a connection that was up is announced by the state change of
    // the disconnect above, before the signals are cut.
    disconnect(ServiceMonitor::instance(), &ServiceMonitor::hostAdded, d, nullptr);
    disconnect(ServiceMonitor::instance(), &ServiceMonitor::servicesChanged, d, nullptr);
    // Connects the client signals again and, for a null or "any" address, the monitor's as well;
    // with a fixed address discovery stays cut off.
    d->setHostAddress(address);
}

TestServiceThread *ManagedServer::testThread() const
{
    return d ? &d->testThread : nullptr;
}

void ManagedServer::handleConnectionChanged(bool connected)
{
    qDebug() << "ManagedServer::handleConnectionChanged:" << this << connected;
    // A connection that came up is an answer; one that went down leaves the
    // wait told until the server is back.
    if (connected && d)
        d->setAnswering(true);
    emit connectionChanged(connected);
}
