#include "util/asyncqueue.h"

#include "util/asyncfarm.h"
#include "util/asyncthread.h"

#include <QDebug>

namespace Async {

Queue::Queue(QObject *parent) : QObject(parent)
{
    m_farm = new Farm;
    m_farm->setMaxRunning(1);
    m_thread = new Thread(m_farm);
    m_thread->start();
}

Queue::~Queue()
{
    Thread *thread = m_thread;
    m_thread = nullptr;
    m_farm = nullptr;
    if (thread->stop(m_shutdownWaitMs)) {
        delete thread;
        return;
    }
    qWarning() << "\nAsync::Queue - not shutdown";
    QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    if (thread->isFinished()) {
        thread->wait();
        delete thread;
    }
}

void Queue::add(Op *op)
{
    if (!op)
        return;
    op->moveToThread(m_thread);
    connect(op, &Op::opFinished, this, &Queue::onOpFinished);
    connect(op, &Op::opAborted, this, &Queue::onOpAborted);
    m_farm->add(op);
}

void Queue::onOpFinished(Async::Op *) {}

void Queue::onOpAborted(Async::Op *) {}

} // namespace Async
