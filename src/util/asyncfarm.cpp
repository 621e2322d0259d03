#include "util/asyncfarm.h"

#include <QDebug>

namespace Async {

Farm::Farm(QObject *parent) : Op(parent) {}

Farm::~Farm()
{
    shutdownOp();
    QMutexLocker lock(&m_mutex);
    qDeleteAll(m_pending);
    m_pending.clear();
}

void Farm::postNextThing()
{
    QMetaObject::invokeMethod(this, &Farm::doNextThing, Qt::QueuedConnection);
}

void Farm::add(Op *op)
{
    if (!op)
        return;
    QMutexLocker lock(&m_mutex);
    m_pending.append(op);
    if (isRunning())
        postNextThing();
}

void Farm::setMaxRunning(int count)
{
    {
        QMutexLocker lock(&m_mutex);
        m_maxRunning = count;
    }
    if (isRunning())
        postNextThing();
}

int Farm::maxRunning() const
{
    QMutexLocker lock(&m_mutex);
    return m_maxRunning;
}

int Farm::pendingCount() const
{
    QMutexLocker lock(&m_mutex);
    return m_pending.size();
}

int Farm::runningCount() const
{
    QMutexLocker lock(&m_mutex);
    return m_running.size();
}

void Farm::run()
{
    postNextThing();
}

void Farm::doNextThing()
{
    if (!isRunning())
        return;
    for (;;) {
        Op *op = nullptr;
        {
            QMutexLocker lock(&m_mutex);
            if (m_running.size() >= m_maxRunning || m_pending.isEmpty())
                break;
            op = m_pending.takeFirst();
            op->setParent(this);
            connect(op, &Op::opFinished, this, &Farm::onOpFinished);
            connect(op, &Op::opAborted, this, &Farm::onOpFinished);
            m_running.append(op);
        }
        op->startOp();
    }
}

void Farm::onOpFinished(Async::Op *op)
{
    {
        QMutexLocker lock(&m_mutex);
        if (!m_running.contains(op)) {
            qWarning() << "Async::Farm::onOpFinished unexpected from" << op;
            return;
        }
        m_running.removeAll(op);
    }
    op->deleteLater();
    postNextThing();
}

void Farm::abort()
{
    for (;;) {
        Op *op = nullptr;
        {
            QMutexLocker lock(&m_mutex);
            if (m_running.isEmpty())
                break;
            op = m_running.takeFirst();
            op->disconnect(this);
        }
        op->abortOp();
        delete op;
    }
    QList<Op *> pending;
    {
        QMutexLocker lock(&m_mutex);
        pending.swap(m_pending);
    }
    qDeleteAll(pending);
}

} // namespace Async
