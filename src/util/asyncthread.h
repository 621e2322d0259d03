#pragma once

#include <QThread>

namespace Async {

class Op;

//! A thread whose body starts one operation and runs an event loop until that
//! operation finishes. The thread owns the operation.
class Thread : public QThread
{
    Q_OBJECT

public:
    explicit Thread(Op *op, QObject *parent = nullptr);
    ~Thread() override;

    Op *op() const { return m_op; }

    //! Ends the event loop and waits up to waitMs for the thread body to return;
    //! false when it is still running afterwards.
    bool stop(int waitMs);

protected:
    void run() override;

private:
    Op *m_op;
};

} // namespace Async

//! Lives in a worker thread and ends that thread's event loop when told to.
class AsyncThreadQuitter : public QObject
{
    Q_OBJECT

public slots:
    void quit();
};
