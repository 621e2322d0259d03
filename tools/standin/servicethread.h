#pragma once

#include "standin/adminrpcservice.h"

#include <QMutex>
#include <QThread>
#include <QWaitCondition>

namespace StandIn {

//! The admin stand-in on a thread of its own, so that a client blocking its own
//! thread in an RPC call still gets its answer (the tests run it this way).
class ServiceThread : public QThread
{
    Q_OBJECT

public:
    explicit ServiceThread(const AdminState &state, QObject *parent = nullptr);
    ~ServiceThread() override;

    //! Starts the thread and listens on a free port of 127.0.0.1; false when it
    //! could not listen.
    bool startListening();
    quint16 port() const;
    int logins() const;
    int logouts() const;
    //! Stops answering, as a stopped process does: the system still takes
    //! connections and requests, which wait unread until release().
    void hold();
    void release();

protected:
    void run() override;

private:
    AdminState m_state;
    mutable QMutex m_mutex;
    QWaitCondition m_ready;
    QWaitCondition m_released;
    bool m_started = false;
    bool m_held = false;
    quint16 m_port = 0;
    AdminRpcService *m_service = nullptr;
};

} // namespace StandIn
