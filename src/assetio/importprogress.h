#pragma once

#include "util/stoppabledevice.h"

#include <QBuffer>

#include <atomic>

namespace AssetIO {

//! How far a metadata import has come, for the window that shows it while the
//! import runs on a worker thread: the step it is at and how much of that step
//! is done. The import's thread writes it, the window's reads it.
class ImportProgress
{
public:
    enum Step { ReadingFile, ParsingFile, ReadingAssets };

    //! Starts \a step, of \a total bytes or assets, with nothing done yet.
    void setStep(Step step, qint64 total);
    void setDone(qint64 done) { m_done.store(done, std::memory_order_relaxed); }
    std::atomic<qint64> *doneCounter() { return &m_done; }

    Step step() const { return Step(m_step.load(std::memory_order_relaxed)); }
    qint64 done() const { return m_done.load(std::memory_order_relaxed); }
    qint64 total() const { return m_total.load(std::memory_order_relaxed); }

    //! The progress of the import the calling thread runs, or null: the readers
    //! deep in an import report to it without each call passing it on.
    static ImportProgress *current();

    //! Makes a progress the calling thread's current one while it lives.
    class Scope
    {
    public:
        explicit Scope(ImportProgress *progress);
        ~Scope();
        Scope(const Scope &) = delete;
        Scope &operator=(const Scope &) = delete;

    private:
        ImportProgress *m_previous;
    };

private:
    std::atomic<int> m_step{ReadingFile};
    std::atomic<qint64> m_done{0};
    std::atomic<qint64> m_total{0};
};

//! The metadata file's bytes as a device for a parser: its reads end once the
//! import is stopped, and its reading is the thread's parsing step.
class ImportBuffer : public Util::StoppableDevice<QBuffer>
{
public:
    explicit ImportBuffer(const QByteArray &bytes);
};

} // namespace AssetIO
