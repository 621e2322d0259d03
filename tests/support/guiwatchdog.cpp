/*
 * Two threads work together here. The watched thread stamps the time from a timer, and a second
 * thread samples that stamp and the kernel's scheduling figures. Once the stamp is old and the
 * time not spent on or queueing for a processor passes the limit, the second thread signals the
 * watched one for its backtrace and stores a report under a lock. The watched thread's next beat
 * picks the report up and fails the running test.
 */
#include "support/guiwatchdog.h"

#include "support/eventloopgap.h"

#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QTest>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cxxabi.h>
#include <dlfcn.h>
#include <execinfo.h>
#include <mutex>
#include <pthread.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>

namespace TestSupport {

namespace {

// Below this gap between two beats the thread counts as running its events.
constexpr qint64 freshBeatMs = 100;
constexpr int beatMs = 20;
constexpr int sampleMs = 50;
// How long the watch waits for the thread to take its backtrace.
constexpr int backtraceWaitMs = 1000;
constexpr int maxFrames = 64;

// Kept per process and not per watchdog, so a Pause needs no watchdog to refer to, and nested ones
// simply add up.
std::atomic<int> g_pauses{ 0 };

// Written by the signal handler on the watched thread, read by the watch.
void *g_frames[maxFrames];
// -1 means the handler has not answered yet. The count is stored after the frames are written, so
// a reader that sees 0 or more can read g_frames.
std::atomic<int> g_frameCount{ -1 };

extern "C" void takeBacktrace(int)
{
    // The signal can land between a failed call and the code that reads its errno, so the value is
    // put back.
    const int saved = errno;
    g_frameCount.store(backtrace(g_frames, maxFrames));
    errno = saved;
}

int backtraceSignal()
{
    // SIGRTMIN is looked up at run time in glibc, so this cannot be a constant.
    return SIGRTMIN + 6;
}

qint64 nowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

//! The thread's time on a processor and waiting for one, in ns (the kernel's
//! schedstat); false when it cannot be read.
bool schedTimes(pid_t tid, qint64 *running, qint64 *runnable)
{
    QFile file(QStringLiteral("/proc/self/task/%1/schedstat").arg(tid));
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QList<QByteArray> fields = file.readLine(256).trimmed().split(' ');
    if (fields.size() < 2)
        return false;
    bool ok1 = false;
    bool ok2 = false;
    *running = fields.at(0).toLongLong(&ok1);
    *runnable = fields.at(1).toLongLong(&ok2);
    return ok1 && ok2;
}

QByteArray firstLine(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray("?");
    return file.readLine(512).trimmed();
}

QString demangled(const char *name)
{
    if (!name)
        return QStringLiteral("?");
    int status = 0;
    // The demangler allocates its result with malloc, hence free() below. A plain C name fails to
    // demangle and is returned as it is.
    char *text = abi::__cxa_demangle(name, nullptr, nullptr, &status);
    const QString result = status == 0 && text ? QString::fromLatin1(text) : QString::fromLatin1(name);
    std::free(text);
    return result;
}

//! The frames as text: functions of this program by addr2line (its symbol
//! table), those of shared libraries by their exported names.
QStringList describeFrames(void *const *frames, int count)
{
    // The load address of the module holding this function tells the program's own frames from
    // those of shared libraries.
    Dl_info own{};
    dladdr(reinterpret_cast<void *>(&describeFrames), &own);
    QStringList lines;
    QStringList offsets;
    QList<int> ownIndexes;
    for (int i = 0; i < count; ++i) {
        // A return address points past its call.
        const auto address = reinterpret_cast<quintptr>(frames[i]) - (i > 0 ? 1 : 0);
        Dl_info info{};
        if (!dladdr(reinterpret_cast<void *>(address), &info) || !info.dli_fname) {
            lines << QStringLiteral("0x%1").arg(address, 0, 16);
            continue;
        }
        // Loaded at 0x555555554000, the address 0x555555555234 gives the offset 0x1234.
        const quintptr offset = address - reinterpret_cast<quintptr>(info.dli_fbase);
        const QString object = QString::fromLocal8Bit(info.dli_fname).section(QLatin1Char('/'), -1);
        if (info.dli_fbase == own.dli_fbase) {
            offsets << QStringLiteral("0x%1").arg(offset, 0, 16);
            // Taken before the line is appended, so it is the index that line will get.
            ownIndexes << lines.size();
        }
        lines << QStringLiteral("%1 (%2+0x%3)").arg(demangled(info.dli_sname), object).arg(offset, 0, 16);
    }
    if (!offsets.isEmpty()) {
        QProcess addr2line;
        // The process number is spelled out because /proc/self would mean addr2line itself in the
        // child. One run takes all offsets; if it fails, the lines keep their exported names.
        addr2line.start(QStringLiteral("addr2line"),
                        QStringList{ QStringLiteral("-f"), QStringLiteral("-C"), QStringLiteral("-e"),
                                     QStringLiteral("/proc/%1/exe").arg(getpid()) }
                            + offsets);
        if (addr2line.waitForFinished(20000)) {
            const QStringList out = QString::fromLocal8Bit(addr2line.readAllStandardOutput()).split(QLatin1Char('\n'));
            for (int i = 0; i < ownIndexes.size() && 2 * i < out.size(); ++i) {
                if (out.at(2 * i) != QLatin1String("??"))
                    lines[ownIndexes.at(i)] = out.at(2 * i) + QStringLiteral("  ") + lines.at(ownIndexes.at(i));
            }
        }
    }
    return lines;
}

} // namespace

struct GuiWatchdog::Shared
{
    // These initializers run on the thread that constructs Shared, which makes that thread the
    // watched one.
    pthread_t thread = pthread_self();
    pid_t tid = pid_t(syscall(SYS_gettid));
    std::atomic<qint64> lastBeat{ nowMs() };
    std::atomic<qint64> longest{ 0 };
    std::atomic<bool> stop{ false };
    std::mutex lock;
    std::condition_variable stopped;
    QStringList reports; // guarded by lock
    std::thread watch;

    void run();
    QString report(qint64 waitedMs);
};

// Runs on the watch thread without the lock, as it can take seconds.
QString GuiWatchdog::Shared::report(qint64 waitedMs)
{
    // The kernel's view is read before the signal is sent, since the handler would disturb the
    // wait it describes.
    const QString task = QStringLiteral("/proc/self/task/%1").arg(tid);
    QString text = QStringLiteral("GuiWatchdog: the GUI thread has waited %1 ms (more than %2 ms) without running "
                                  "its events; it waits in %3, system call %4, at:")
                       .arg(waitedMs)
                       .arg(guiStallLimitMs)
                       .arg(QString::fromLatin1(firstLine(task + QStringLiteral("/wchan"))),
                            QString::fromLatin1(firstLine(task + QStringLiteral("/syscall")).split(' ').value(0)));
    // Reset first, or the count from an earlier stall would pass for the answer to this signal.
    g_frameCount.store(-1);
    if (pthread_kill(thread, backtraceSignal()) == 0) {
        const qint64 asked = nowMs();
        while (g_frameCount.load() < 0 && nowMs() - asked < backtraceWaitMs)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    const int count = g_frameCount.load();
    if (count <= 0)
        return text + QStringLiteral("\n  (the thread did not give its backtrace)");
    void *frames[maxFrames];
    std::copy(g_frames, g_frames + count, frames);
    // The handler's own frame and the signal's return are no part of the wait.
    const QStringList lines = describeFrames(frames + 2, qMax(0, count - 2));
    for (int i = 0; i < lines.size(); ++i)
        text += QStringLiteral("\n  #%1 %2").arg(i).arg(lines.at(i));
    return text;
}

void GuiWatchdog::Shared::run()
{
    qint64 baseTime = nowMs();
    qint64 baseRunning = 0;
    qint64 baseRunnable = 0;
    schedTimes(tid, &baseRunning, &baseRunnable);
    bool reported = false;
    std::unique_lock<std::mutex> guard(lock);
    // A timeout returns false and takes a sample; stop ends the loop. The lock is given up during
    // sampling and reporting, so beat() and stalls() are not held up, and each path takes it again
    // before the next wait.
    while (!stopped.wait_for(guard, std::chrono::milliseconds(sampleMs), [this] { return stop.load(); })) {
        guard.unlock();
        qint64 running = 0;
        qint64 runnable = 0;
        const bool known = schedTimes(tid, &running, &runnable);
        const qint64 now = nowMs();
        // A fresh beat or a Pause moves the base to this sample, so a wait is measured from the
        // last sample at which the thread was running or paused.
        if (now - lastBeat.load() < freshBeatMs || g_pauses.load() > 0) {
            baseTime = now;
            baseRunning = running;
            baseRunnable = runnable;
            reported = false;
            guard.lock();
            continue;
        }
        // Time on a processor or in its queue is the machine's load, not a wait.
        const qint64 busy = known ? (running - baseRunning + runnable - baseRunnable) / 1000000 : 0;
        // With 2600 ms since the base, 300 ms running and 200 ms queued, waited is 2100 and passes
        // the limit of 2000. Without scheduling figures busy is 0 and all the time counts.
        const qint64 waited = qMax<qint64>(0, now - baseTime - busy);
        longest.store(qMax(longest.load(), waited));
        // One report per stall: the flag is cleared only by a fresh beat or a Pause.
        if (waited > guiStallLimitMs && !reported) {
            reported = true;
            const QString text = report(waited);
            // Written while the wait still lasts, so a test that never comes back leaves its place
            // behind.
            std::fprintf(stderr, "%s\n", qPrintable(text));
            std::fflush(stderr);
            guard.lock();
            reports << text;
            continue;
        }
        guard.lock();
    }
}

GuiWatchdog::GuiWatchdog() : m_shared(std::make_shared<Shared>())
{
    // The first backtrace loads the unwinder: here, not inside the handler.
    void *warm[4];
    backtrace(warm, 4);
    struct sigaction action = {};
    action.sa_handler = takeBacktrace;
    // Lets the kernel restart many of the system calls the signal interrupts, instead of failing
    // them with EINTR.
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    // The handler must be in place before the watch starts, because an unhandled real-time signal
    // ends the process.
    sigaction(backtraceSignal(), &action, nullptr);
    m_beat.setInterval(beatMs);
    connect(&m_beat, &QTimer::timeout, this, &GuiWatchdog::beat);
    m_beat.start();
    // A plain pointer is enough, as the destructor joins the thread before m_shared goes.
    Shared *shared = m_shared.get();
    m_shared->watch = std::thread([shared] { shared->run(); });
}

GuiWatchdog::~GuiWatchdog()
{
    {
        std::lock_guard<std::mutex> guard(m_shared->lock);
        // Set under the lock, so the change cannot fall between the watch's check of stop and its
        // going to sleep, where the wake-up would be lost.
        m_shared->stop = true;
    }
    m_shared->stopped.notify_all();
    m_shared->watch.join();
    // Hands over a report that came after the last timer shot; after the join no more can follow.
    beat();
}

void GuiWatchdog::beat()
{
    m_shared->lastBeat.store(nowMs());
    if (!m_failing)
        return;
    QStringList fresh;
    {
        std::lock_guard<std::mutex> guard(m_shared->lock);
        // m_failed counts the reports already taken: with 3 reports and m_failed at 2, only the
        // third is fresh.
        fresh = m_shared->reports.mid(m_failed);
        m_failed = m_shared->reports.size();
    }
    // Reports taken outside a test function fail nothing, but stalls() still lists them.
    if (fresh.isEmpty() || !QTest::currentTestFunction())
        return;
    for (const QString &text : qAsConst(fresh))
        QTest::qFail(qPrintable(text), __FILE__, __LINE__);
}

QStringList GuiWatchdog::stalls() const
{
    std::lock_guard<std::mutex> guard(m_shared->lock);
    return m_shared->reports;
}

qint64 GuiWatchdog::longestWaitMs() const
{
    return m_shared->longest.load();
}

GuiWatchdog::Pause::Pause()
{
    ++g_pauses;
}

GuiWatchdog::Pause::~Pause()
{
    --g_pauses;
}

} // namespace TestSupport
