// Built into the test programs only under ThreadSanitizer (see tests/support/
// CMakeLists.txt). Qt's mutexes, read-write locks and semaphores work inside
// Qt's uninstrumented library, on futexes, so the checker never sees them taken
// and would report every value they guard as a race. A program's own symbols
// come before a library's, so these definitions stand in front of Qt's: each
// calls Qt's own (looked up once with RTLD_NEXT) and tells the checker where
// the lock is taken and left. Calls that Qt makes inside its own library are
// bound there and pass these by; tests/support/tsan-qt.supp names the few
// hand-overs of Qt's own that they leave unseen.
#include <QDeadlineTimer>
#include <QMutex>
#include <QReadWriteLock>
#include <QSemaphore>
#include <QWaitCondition>

#include <dlfcn.h>
#include <sanitizer/tsan_interface.h>

#include <cstdio>
#include <cstdlib>

namespace {

template<typename Function>
Function qtOwn(const char *symbol)
{
    void *address = dlsym(RTLD_NEXT, symbol);
    if (!address) {
        std::fprintf(stderr, "tsanqtsync: Qt has no %s\n", symbol);
        std::abort();
    }
    return reinterpret_cast<Function>(address);
}

// Qt's member functions take the object first, as the platform's C++ ABI does.
#define KELM_QT_OWN(type, symbol) static const auto own = qtOwn<type>(symbol)

} // namespace

void QMutex::lock() QT_MUTEX_LOCK_NOEXCEPT
{
    KELM_QT_OWN(void (*)(QMutex *), "_ZN6QMutex4lockEv");
    own(this);
    __tsan_acquire(this);
}

bool QMutex::tryLock(int timeout) QT_MUTEX_LOCK_NOEXCEPT
{
    KELM_QT_OWN(bool (*)(QMutex *, int), "_ZN6QMutex7tryLockEi");
    const bool locked = own(this, timeout);
    if (locked)
        __tsan_acquire(this);
    return locked;
}

void QMutex::unlock() noexcept
{
    KELM_QT_OWN(void (*)(QMutex *), "_ZN6QMutex6unlockEv");
    __tsan_release(this);
    own(this);
}

// The slow paths of QBasicMutex's inline lock() and unlock(); their fast paths
// are atomics in the caller's own code, which the checker sees.
void QBasicMutex::lockInternal() QT_MUTEX_LOCK_NOEXCEPT
{
    KELM_QT_OWN(void (*)(QBasicMutex *), "_ZN11QBasicMutex12lockInternalEv");
    own(this);
    __tsan_acquire(this);
}

bool QBasicMutex::lockInternal(int timeout) QT_MUTEX_LOCK_NOEXCEPT
{
    KELM_QT_OWN(bool (*)(QBasicMutex *, int), "_ZN11QBasicMutex12lockInternalEi");
    const bool locked = own(this, timeout);
    if (locked)
        __tsan_acquire(this);
    return locked;
}

void QBasicMutex::unlockInternal() noexcept
{
    KELM_QT_OWN(void (*)(QBasicMutex *), "_ZN11QBasicMutex14unlockInternalEv");
    __tsan_release(this);
    own(this);
}

void QReadWriteLock::lockForRead()
{
    KELM_QT_OWN(void (*)(QReadWriteLock *), "_ZN14QReadWriteLock11lockForReadEv");
    own(this);
    __tsan_acquire(this);
}

void QReadWriteLock::lockForWrite()
{
    KELM_QT_OWN(void (*)(QReadWriteLock *), "_ZN14QReadWriteLock12lockForWriteEv");
    own(this);
    __tsan_acquire(this);
}

bool QReadWriteLock::tryLockForRead()
{
    KELM_QT_OWN(bool (*)(QReadWriteLock *), "_ZN14QReadWriteLock14tryLockForReadEv");
    const bool locked = own(this);
    if (locked)
        __tsan_acquire(this);
    return locked;
}

bool QReadWriteLock::tryLockForRead(int timeout)
{
    KELM_QT_OWN(bool (*)(QReadWriteLock *, int), "_ZN14QReadWriteLock14tryLockForReadEi");
    const bool locked = own(this, timeout);
    if (locked)
        __tsan_acquire(this);
    return locked;
}

bool QReadWriteLock::tryLockForWrite()
{
    KELM_QT_OWN(bool (*)(QReadWriteLock *), "_ZN14QReadWriteLock15tryLockForWriteEv");
    const bool locked = own(this);
    if (locked)
        __tsan_acquire(this);
    return locked;
}

bool QReadWriteLock::tryLockForWrite(int timeout)
{
    KELM_QT_OWN(bool (*)(QReadWriteLock *, int), "_ZN14QReadWriteLock15tryLockForWriteEi");
    const bool locked = own(this, timeout);
    if (locked)
        __tsan_acquire(this);
    return locked;
}

void QReadWriteLock::unlock()
{
    KELM_QT_OWN(void (*)(QReadWriteLock *), "_ZN14QReadWriteLock6unlockEv");
    __tsan_release(this);
    own(this);
}

// A wait leaves the lock and takes it again inside Qt.
bool QWaitCondition::wait(QMutex *lock, QDeadlineTimer deadline)
{
    KELM_QT_OWN(bool (*)(QWaitCondition *, QMutex *, QDeadlineTimer), "_ZN14QWaitCondition4waitEP6QMutex14QDeadlineTimer");
    __tsan_release(lock);
    const bool woken = own(this, lock, deadline);
    __tsan_acquire(this);
    __tsan_acquire(lock);
    return woken;
}

bool QWaitCondition::wait(QMutex *lock, unsigned long time)
{
    KELM_QT_OWN(bool (*)(QWaitCondition *, QMutex *, unsigned long), "_ZN14QWaitCondition4waitEP6QMutexm");
    __tsan_release(lock);
    const bool woken = own(this, lock, time);
    __tsan_acquire(this);
    __tsan_acquire(lock);
    return woken;
}

bool QWaitCondition::wait(QReadWriteLock *lock, QDeadlineTimer deadline)
{
    KELM_QT_OWN(bool (*)(QWaitCondition *, QReadWriteLock *, QDeadlineTimer),
                "_ZN14QWaitCondition4waitEP14QReadWriteLock14QDeadlineTimer");
    __tsan_release(lock);
    const bool woken = own(this, lock, deadline);
    __tsan_acquire(this);
    __tsan_acquire(lock);
    return woken;
}

bool QWaitCondition::wait(QReadWriteLock *lock, unsigned long time)
{
    KELM_QT_OWN(bool (*)(QWaitCondition *, QReadWriteLock *, unsigned long),
                "_ZN14QWaitCondition4waitEP14QReadWriteLockm");
    __tsan_release(lock);
    const bool woken = own(this, lock, time);
    __tsan_acquire(this);
    __tsan_acquire(lock);
    return woken;
}

void QWaitCondition::wakeOne()
{
    KELM_QT_OWN(void (*)(QWaitCondition *), "_ZN14QWaitCondition7wakeOneEv");
    __tsan_release(this);
    own(this);
}

void QWaitCondition::wakeAll()
{
    KELM_QT_OWN(void (*)(QWaitCondition *), "_ZN14QWaitCondition7wakeAllEv");
    __tsan_release(this);
    own(this);
}

void QSemaphore::acquire(int n)
{
    KELM_QT_OWN(void (*)(QSemaphore *, int), "_ZN10QSemaphore7acquireEi");
    own(this, n);
    __tsan_acquire(this);
}

bool QSemaphore::tryAcquire(int n)
{
    KELM_QT_OWN(bool (*)(QSemaphore *, int), "_ZN10QSemaphore10tryAcquireEi");
    const bool acquired = own(this, n);
    if (acquired)
        __tsan_acquire(this);
    return acquired;
}

bool QSemaphore::tryAcquire(int n, int timeout)
{
    KELM_QT_OWN(bool (*)(QSemaphore *, int, int), "_ZN10QSemaphore10tryAcquireEii");
    const bool acquired = own(this, n, timeout);
    if (acquired)
        __tsan_acquire(this);
    return acquired;
}

void QSemaphore::release(int n)
{
    KELM_QT_OWN(void (*)(QSemaphore *, int), "_ZN10QSemaphore7releaseEi");
    __tsan_release(this);
    own(this, n);
}
