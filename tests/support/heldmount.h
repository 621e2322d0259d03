#pragma once

// A mount that hangs (a pulled card, a silent share) for the checks that ask
// MountUtils whether a file is there: each check waits until the test lets it
// go, or three times as long as the window may stand still, and then answers
// what the file system says. The file system's own checks come back afterwards.

#include "support/eventloopgap.h"
#include "widgets/mountutils.h"

#include <QFileInfo>
#include <QSemaphore>

#include <atomic>
#include <memory>

namespace TestSupport {

class HeldMount
{
public:
    HeldMount()
    {
        MountUtils::setExistenceCheck([gate = m_gate, asked = m_asked](const QString &path) {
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

    //! How many checks have begun, held or not.
    int asked() const { return *m_asked; }
    //! Lets every check, held now or to come, answer at once.
    void release() { m_gate->release(); }

private:
    std::shared_ptr<QSemaphore> m_gate = std::make_shared<QSemaphore>();
    std::shared_ptr<std::atomic<int>> m_asked = std::make_shared<std::atomic<int>>(0);
};

} // namespace TestSupport
