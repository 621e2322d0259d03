#pragma once

#include "util/asyncop.h"

#include <QList>
#include <QMutex>

namespace Async {

//! Runs the operations handed to it, at most maxRunning at a time, in the order added.
//! An added operation belongs to the farm; it is released after its end signal.
class Farm : public Op
{
    Q_OBJECT

public:
    explicit Farm(QObject *parent = nullptr);
    ~Farm() override;

    void add(Op *op);
    void setMaxRunning(int count);
    int maxRunning() const;
    int pendingCount() const;
    int runningCount() const;

protected:
    void run() override;
    void abort() override;

private slots:
    void doNextThing();
    void onOpFinished(Async::Op *op);

private:
    void postNextThing();

    int m_maxRunning = 1;
    QList<Op *> m_pending;
    QList<Op *> m_running;
    mutable QMutex m_mutex;
};

} // namespace Async
