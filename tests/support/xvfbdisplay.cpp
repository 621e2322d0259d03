#include "support/xvfbdisplay.h"

#include <QtGlobal>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <atomic>
#include <chrono>
#include <poll.h>
#include <thread>
#include <sys/prctl.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

namespace TestSupport {

namespace {

// How long the server has to write its display number, and to end on TERM.
constexpr int startMs = 30000;
constexpr int endMs = 5000;

// The server of the display made last, for the exit watch.
std::atomic<long> g_serverPid{ -1 };

QByteArray firstLine(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray("?");
    return file.readLine(512).trimmed();
}

//! Where a process or thread waits: its state and the kernel function.
void describe(const QString &folder, const char *what)
{
    const QByteArray stat = firstLine(folder + QStringLiteral("/stat"));
    const int close = stat.lastIndexOf(')');
    const QByteArray state = close > 0 ? stat.mid(close + 2, 1) : QByteArray("?");
    const QByteArray call = firstLine(folder + QStringLiteral("/syscall")).split(' ').value(0);
    std::fprintf(stderr, "  %s %s (%s): state %s, waits in %s, system call %s\n", what,
                 qPrintable(QFileInfo(folder).fileName()), firstLine(folder + QStringLiteral("/comm")).constData(),
                 state.constData(), firstLine(folder + QStringLiteral("/wchan")).constData(),
                 call.constData());
}

//! Ends the server: TERM, and KILL when it has not ended within endMs. The
//! server holds the test's output open, so a server left behind would keep
//! CTest waiting for the test until its time-out.
void endServer(pid_t pid)
{
    kill(pid, SIGTERM);
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        const pid_t ended = waitpid(pid, nullptr, WNOHANG);
        if (ended == pid || (ended < 0 && errno != EINTR))
            return;
        if (clock.elapsed() >= endMs)
            break;
        usleep(10000);
    }
    std::fprintf(stderr, "XvfbDisplay: Xvfb did not end within %d ms of TERM; killed\n", endMs);
    kill(pid, SIGKILL);
    while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
}

} // namespace

void watchExit(int seconds)
{
    std::thread([seconds] {
        std::this_thread::sleep_for(std::chrono::seconds(seconds));
        std::fprintf(stderr, "watchExit: the program has not ended %d s after its last test\n", seconds);
        const QDir tasks(QStringLiteral("/proc/self/task"));
        for (const QString &task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot))
            describe(tasks.filePath(task), "thread");
        const long server = g_serverPid.load();
        if (server > 0)
            describe(QStringLiteral("/proc/%1").arg(server), "X server");
        std::fflush(stderr);
        _exit(3);
    }).detach();
}

XvfbDisplay::XvfbDisplay(const char *screen)
{
    int fds[2];
    if (pipe(fds) != 0)
        return;
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid < 0) {
        close(fds[0]);
        close(fds[1]);
        return;
    }
    if (pid == 0) {
        close(fds[0]);
        // A test that crashes never reaches the destructor: the server must not
        // outlive it, or it keeps the test's output open and CTest waits for
        // it until the time-out.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (getppid() != parent)
            _exit(1);
        char fd[16];
        std::snprintf(fd, sizeof fd, "%d", fds[1]);
        execlp("Xvfb", "Xvfb", "-displayfd", fd, "-screen", "0", screen, "-nolisten", "tcp", "-noreset",
               static_cast<char *>(nullptr));
        _exit(127);
    }
    close(fds[1]);
    // The server writes its display number once it accepts connections.
    QByteArray number;
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        pollfd readable{ fds[0], POLLIN, 0 };
        const int left = int(qMax<qint64>(0, startMs - clock.elapsed()));
        const int ready = poll(&readable, 1, left);
        if (ready < 0 && errno == EINTR)
            continue;
        char c = 0;
        if (ready <= 0 || read(fds[0], &c, 1) != 1 || c == '\n' || number.size() > 16)
            break;
        number.append(c);
    }
    close(fds[0]);
    if (number.isEmpty()) {
        endServer(pid);
        qWarning("XvfbDisplay: Xvfb did not start within %d ms", startMs);
        return;
    }
    m_pid = pid;
    g_serverPid = pid;
    m_display = ":" + number;
    qputenv("DISPLAY", m_display);
}

XvfbDisplay::~XvfbDisplay()
{
    if (m_pid <= 0)
        return;
    endServer(pid_t(m_pid));
    long mine = m_pid;
    g_serverPid.compare_exchange_strong(mine, -1);
}

} // namespace TestSupport
