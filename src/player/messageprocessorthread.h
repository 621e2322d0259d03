#pragma once

#include "player/threadmessage.h"

#include <QDebug>
#include <QList>
#include <QMutex>
#include <QMutexLocker>
#include <QThread>
#include <QWaitCondition>

namespace Thread {

//! A thread that owns one target object (a MessageProcessor) and runs on it the
//! calls other threads post, in order; while no call comes it ticks the
//! target. Destroying the thread object runs every call posted before, then
//! deletes the target on its own thread.
template <typename T>
class MessageProcessorThread : public QThread
{
public:
    //! Takes ownership of the target and moves it to the new thread.
    explicit MessageProcessorThread(T *target) : m_target(target)
    {
        m_target->moveToThread(this);
    }

    ~MessageProcessorThread() override
    {
        {
            QMutexLocker locker(&m_queue.mutex);
            // A null message is the order to end.
            m_queue.messages.append(nullptr);
            m_queue.condition.wakeOne();
        }
        wait();
        if (!m_queue.ended) {
            // Never started: the loop never took the target.
            delete m_target;
            m_target = nullptr;
        }
    }

    MessageProcessorThread(const MessageProcessorThread &) = delete;
    MessageProcessorThread &operator=(const MessageProcessorThread &) = delete;

    //! Takes ownership of the message.
    void post(Message<T> *message)
    {
        if (!message)
            return;
        QMutexLocker locker(&m_queue.mutex);
        m_queue.messages.append(message);
        m_queue.condition.wakeOne();
    }

    void post(void (T::*function)())
    {
        post(new Message0<T>(function));
    }

    template <typename A>
    void post(void (T::*function)(const A &), const A &argument)
    {
        post(new Message1<T, A>(function, argument));
    }

    //! The target; only its own thread may call it while the thread runs.
    T *target() const { return m_target; }

protected:
    void run() override
    {
        for (;;) {
            const int interval = qMax(1, m_target->tickInterval());
            QMutexLocker locker(&m_queue.mutex);
            if (m_queue.messages.isEmpty()) {
                if (!m_queue.condition.wait(&m_queue.mutex, ulong(interval)) && m_queue.messages.isEmpty()) {
                    locker.unlock();
                    m_target->tick();
                }
                continue;
            }
            Message<T> *message = m_queue.messages.takeFirst();
            locker.unlock();
            if (!message) {
                delete m_target;
                m_target = nullptr;
                m_queue.ended = true;
                return;
            }
            message->execute(*m_target);
            delete message;
        }
    }

private:
    struct Queue
    {
        ~Queue()
        {
            int pending = 0;
            for (Message<T> *message : messages) {
                if (message)
                    ++pending;
                delete message;
            }
            if (pending > 0)
                qDebug() << "~Queue: abandoning" << pending << "entries";
        }

        QMutex mutex;
        QWaitCondition condition;
        QList<Message<T> *> messages;
        bool ended = false;
    };

    Queue m_queue;
    T *m_target;
};

} // namespace Thread
