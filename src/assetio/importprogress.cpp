/*
 * Publishes an import's step and counts through atomics and finds the running import by a
 * per-thread pointer, which nested scopes set and then put back.
 */
#include "assetio/importprogress.h"

namespace AssetIO {

namespace {
thread_local ImportProgress *threadProgress = nullptr;
}

void ImportProgress::setStep(Step step, qint64 total)
{
    m_done.store(0, std::memory_order_relaxed);
    m_total.store(total, std::memory_order_relaxed);
    m_step.store(step, std::memory_order_relaxed);
}

ImportProgress *ImportProgress::current()
{
    return threadProgress;
}

ImportProgress::Scope::Scope(ImportProgress *progress) : m_previous(threadProgress)
{
    threadProgress = progress;
}

ImportProgress::Scope::~Scope()
{
    threadProgress = m_previous;
}

ImportBuffer::ImportBuffer(const QByteArray &bytes)
{
    setData(bytes);
    open(QIODevice::ReadOnly);
    // On a thread with no current progress the buffer still opens and can be read; it just reports
    // nothing.
    if (ImportProgress *progress = ImportProgress::current()) {
        progress->setStep(ImportProgress::ParsingFile, bytes.size());
        setReachedCounter(progress->doneCounter());
    }
}

} // namespace AssetIO
