#include "session/testservicethread.h"

#include "clients/rpc/clientobject.h"
#include "clients/rpc/exception.h"
#include "clients/rpc/rpcsettings.h"
#include "session/managedserver.h"

#include <QCoreApplication>
#include <QDebug>
#include <QTimerEvent>

#include <memory>

TestServiceThreadImpl::TestServiceThreadImpl(QObject *parent) : QObject(parent) {}

TestServiceThreadImpl::~TestServiceThreadImpl() = default;

void TestServiceThreadImpl::setServer(ManagedServer *server)
{
    if (server == m_server.data())
        return;
    const bool hadServer = !m_server.isNull();
    m_server = server;
    if (!hadServer && m_timer.isActive())
        QCoreApplication::postEvent(this, new QTimerEvent(m_timer.timerId()));
}

void TestServiceThreadImpl::timerEvent(QTimerEvent *event)
{
    if (event->timerId() != m_timer.timerId())
        return;
    QPointer<ManagedServer> server = m_server;
    if (!server)
        return;
    const QHostAddress address = server->hostAddress();
    if (address.isNull())
        return;
    const quint16 port = server->defaultPort();
    // One attempt at a time; a tick while one waits leaves it be.
    if (m_attempt || server->isConnected())
        return;
    ++m_attempts;
    m_attempt.reset(server->createClient());
    QRPC::ClientObject *client = m_attempt.get();
    qDebug() << "try to connect:" << client << address.toString() << ":" << port << "timeout:"
             << QRPC::timeout() << "ms";
    // Not waited for: the thread's event loop runs meanwhile, so the end of the
    // run stops this thread at once instead of after a silent server's time-out.
    try {
        client->setTimeout(QRPC::timeout());
        client->connectLater(address.toString(), port, this, [this, client, address, port](const QRPC::CallFailure *failure) {
            if (client != m_attempt.get())
                return;
            if (failure) {
                qWarning() << "[connectToServer] - caught connection exception:" << failure->typeName
                           << failure->message;
            }
            client->disconnectFromServer();
            // Later: the answer comes from one of the client's own handlers.
            m_attempt.release()->deleteLater();
            if (!failure) {
                qDebug() << "Successfully connected to:" << address.toString() << ":" << port;
                emit connectionSucceeded();
            }
        });
    } catch (const QRPC::Exception &e) {
        qWarning() << "[connectToServer] - caught exception:" << e.typeName() << e.message();
        m_attempt.reset();
    }
}

TestServiceThread::TestServiceThread(QObject *parent) : QThread(parent) {}

TestServiceThread::~TestServiceThread()
{
    qDebug() << "TestServiceThread >> DTOR";
    quit();
    wait();
    qDebug() << "TestServiceThread << DTOR";
    if (isRunning() || !isFinished())
        qDebug() << "\nTestServiceThread - not shutdown";
}

void TestServiceThread::run()
{
    QObject parent;
    auto *impl = new TestServiceThreadImpl(&parent);
    impl->timer().start(QRPC::connectionTestInterval(), impl);
    ManagedServer *server;
    {
        QMutexLocker lock(&m_mutex);
        m_impl = impl;
        server = m_server;
    }
    qDebug() << "connecting";
    connect(impl, &TestServiceThreadImpl::connectionSucceeded, this, &TestServiceThread::connectionSucceeded);
    impl->setServer(server);
    exec();
    impl->timer().stop();
    QMutexLocker lock(&m_mutex);
    m_impl = nullptr;
}
