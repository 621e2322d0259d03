#pragma once

#include <QBasicTimer>
#include <QMutex>
#include <QObject>
#include <QPointer>
#include <QThread>

#include <memory>

class ManagedServer;
namespace QRPC {
class ClientObject;
}

//! Lives on the connection test thread: every QRPC::connectionTestInterval() ms
//! (10 s unless set), and at once when asked,
//! it tries a throw-away RPC connection to its server's host and port.
class TestServiceThreadImpl : public QObject
{
    Q_OBJECT

public:
    explicit TestServiceThreadImpl(QObject *parent = nullptr);
    ~TestServiceThreadImpl() override;

    //! A first server makes an attempt at once.
    void setServer(ManagedServer *server);
    QBasicTimer &timer() { return m_timer; }
    //! How many attempts reached the connect call (for the tests).
    int attempts() const { return m_attempts; }

signals:
    void connectionSucceeded();

protected:
    void timerEvent(QTimerEvent *event) override;

private:
    QPointer<ManagedServer> m_server;
    QBasicTimer m_timer;
    std::unique_ptr<QRPC::ClientObject> m_attempt;
    int m_attempts = 0;
};

//! The thread that tests whether a managed server answers, so that a slow or
//! absent server never blocks the thread that owns the connection. Only when a
//! test connection succeeds does the server open its real connection.
class TestServiceThread : public QThread
{
    Q_OBJECT

public:
    explicit TestServiceThread(QObject *parent = nullptr);
    ~TestServiceThread() override;

    //! Guards impl and server; the server's side takes it only without waiting.
    QMutex &mutex() { return m_mutex; }
    TestServiceThreadImpl *impl() const { return m_impl; }
    ManagedServer *server() const { return m_server; }
    void setServer(ManagedServer *server) { m_server = server; }

signals:
    void connectionSucceeded();

protected:
    void run() override;

private:
    QMutex m_mutex;
    TestServiceThreadImpl *m_impl = nullptr;
    ManagedServer *m_server = nullptr;
};
