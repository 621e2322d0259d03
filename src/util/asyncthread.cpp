#include "util/asyncthread.h"

#include "util/asyncop.h"

#include <QDebug>

namespace Async {

Thread::Thread(Op *op, QObject *parent) : QThread(parent), m_op(op)
{
    if (m_op)
        m_op->moveToThread(this);
}

Thread::~Thread()
{
    if (isRunning()) {
        quit();
        wait();
    }
    delete m_op;
}

bool Thread::stop(int waitMs)
{
    if (!isRunning())
        return true;
    quit();
    return wait(QDeadlineTimer(waitMs));
}

void Thread::run()
{
    qDebug() << "Async::Thread: starting thread id:" << currentThreadId() << "for" << m_op;
    if (m_op) {
        AsyncThreadQuitter quitter;
        connect(m_op, &Op::opFinished, &quitter, &AsyncThreadQuitter::quit);
        m_op->startOp();
        exec();
        if (m_op->isRunning())
            m_op->abortOp();
        // Handed back so that the owner's destructor, on its own thread, can delete it.
        m_op->moveToThread(thread());
    }
    qDebug() << "Async::Thread: exiting thread id:" << currentThreadId();
}

} // namespace Async

void AsyncThreadQuitter::quit()
{
    thread()->quit();
}
