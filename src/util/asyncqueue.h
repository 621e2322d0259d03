#pragma once

#include <QObject>

namespace Async {

class Farm;
class Op;
class Thread;

//! Runs the operations added to it one after another on a thread of its own.
class Queue : public QObject
{
    Q_OBJECT

public:
    explicit Queue(QObject *parent = nullptr);
    //! Aborts the running operation, deletes the pending ones and waits for the
    //! worker thread, at most shutdownWait() ms: an operation blocked inside its own
    //! work must not hang the owner (at exit, say). Such a thread is left to end on
    //! its own, with a warning.
    ~Queue() override;

    //! Takes an operation without a parent that lives in the calling thread; a null
    //! pointer is ignored.
    void add(Op *op);

    void setShutdownWait(int ms) { m_shutdownWaitMs = ms; }
    int shutdownWait() const { return m_shutdownWaitMs; }

private slots:
    void onOpFinished(Async::Op *op);
    void onOpAborted(Async::Op *op);

private:
    Thread *m_thread = nullptr;
    Farm *m_farm = nullptr;
    int m_shutdownWaitMs = 10000;
};

} // namespace Async
