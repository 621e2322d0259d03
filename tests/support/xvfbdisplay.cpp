#include "support/xvfbdisplay.h"

#include <QtGlobal>

#include <QElapsedTimer>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

namespace TestSupport {

namespace {

// How long the server has to write its display number, and to end on TERM.
constexpr int startMs = 30000;
constexpr int endMs = 5000;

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
    m_display = ":" + number;
    qputenv("DISPLAY", m_display);
}

XvfbDisplay::~XvfbDisplay()
{
    if (m_pid <= 0)
        return;
    endServer(pid_t(m_pid));
}

} // namespace TestSupport
