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
    if (!m_mutex.tryLock())
        return;
    if (server->isConnected()) {
        m_mutex.unlock();
        return;
    }
    ++m_attempts;
    std::unique_ptr<QRPC::ClientObject> client(server->createClient());
    qDebug() << "try to connect:" << client.get() << address.toString() << ":" << port << "timeout:"
             << QRPC::timeout() << "ms";
    bool succeeded = false;
    try {
        client->setTimeout(QRPC::timeout());
        client->connectToServer(address.toString(), port);
        succeeded = true;
    } catch (const QRPC::ConnectFailedException &e) {
        qWarning() << "[connectToServer] - caught connection exception:" << e.typeName() << e.message();
    } catch (const QRPC::Exception &e) {
        qWarning() << "[connectToServer] - caught exception:" << e.typeName() << e.message();
    }
    client->disconnectFromServer();
    client.reset();
    m_mutex.unlock();
    if (succeeded) {
        qDebug() << "Successfully connected to:" << address.toString() << ":" << port;
        emit connectionSucceeded();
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
