/*
 * Runs queued items one at a time: enqueue() starts the chain, next() takes the first item, and
 * the worker's finished signal applies its result and calls next() again until the queue is empty.
 */
#include "util/serialwork.h"

#include <QPointer>

namespace Util {

SerialWork::SerialWork(QObject *parent) : QObject(parent)
{
    connect(&m_run, &BackgroundWork::finished, this, [this] {
        const std::function<void()> apply = std::move(m_applying);
        // A moved-from std::function has an unspecified state, so it is emptied explicitly.
        m_applying = nullptr;
        // What a result leads to may end the owner, and this with it.
        const QPointer<SerialWork> self(this);
        if (apply)
            apply();
        if (self)
            next();
    });
}

SerialWork::~SerialWork()
{
    m_queue.clear();
    m_run.cancel();
}

void SerialWork::enqueue(std::function<void()> work, std::function<void()> apply)
{
    m_queue.append(Item{ std::move(work), std::move(apply) });
    if (m_busy)
        return;
    // Set before the queued call runs, so that further items only append and a single chain
    // exists.
    m_busy = true;
    QMetaObject::invokeMethod(this, [this] { next(); }, Qt::QueuedConnection);
}

void SerialWork::next()
{
    if (m_queue.isEmpty()) {
        m_busy = false;
        return;
    }
    Item item = m_queue.takeFirst();
    if (!item.work) {
        const QPointer<SerialWork> self(this);
        // m_busy is still true here, so work added by this call waits for next() below.
        if (item.apply)
            item.apply();
        if (self)
            next();
        return;
    }
    m_applying = std::move(item.apply);
    m_run.start(item.work);
}

} // namespace Util
