#pragma once

// A mount that hangs (a pulled card, a silent share) for the checks that ask
// MountUtils whether a file is there: each check waits until the test lets it
// go, or three times as long as the window may stand still, and then answers
// what the file system says. The file system's own checks come back afterwards.
// A mount may hold only some paths (a clip's file, once its card was walked).

#include "support/eventloopgap.h"
#include "widgets/mountutils.h"

#include <QFileInfo>
#include <QMutex>
#include <QSemaphore>
#include <QSet>
#include <QThread>

#include <atomic>
#include <functional>
#include <memory>

namespace TestSupport {

class HeldMount
{
public:
    //! Holds the checks of the paths \a held takes; every path when none is given.
    explicit HeldMount(std::function<bool(const QString &path)> held = {})
    {
        MountUtils::setExistenceCheck([gate = m_gate, asked = m_asked, held, threads = m_threads](const QString &path) {
            if (held && !held(path))
                return QFileInfo::exists(path);
            threads->note(QThread::currentThread());
            ++*asked;
            if (gate->tryAcquire(1, int(3 * guiStallLimitMs)))
                gate->release();
            return QFileInfo::exists(path);
        });
    }
    ~HeldMount()
    {
        release();
        MountUtils::setExistenceCheck({});
    }
    HeldMount(const HeldMount &) = delete;
    HeldMount &operator=(const HeldMount &) = delete;

    //! How many checks of held paths have begun, released or not.
    int asked() const { return *m_asked; }
    //! Whether a check of a held path ran on \a thread.
    bool askedOn(QThread *thread) const { return m_threads->has(thread); }
    //! Lets every check, held now or to come, answer at once.
    void release() { m_gate->release(); }

private:
    std::shared_ptr<QSemaphore> m_gate = std::make_shared<QSemaphore>();
    std::shared_ptr<std::atomic<int>> m_asked = std::make_shared<std::atomic<int>>(0);
    struct Threads
    {
        void note(QThread *thread)
        {
            QMutexLocker lock(&mutex);
            seen.insert(thread);
        }
        bool has(QThread *thread)
        {
            QMutexLocker lock(&mutex);
            return seen.contains(thread);
        }
        QMutex mutex;
        QSet<QThread *> seen;
    };
    std::shared_ptr<Threads> m_threads = std::make_shared<Threads>();
};

} // namespace TestSupport
