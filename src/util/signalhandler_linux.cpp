#include "util/signalhandler_p.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <iterator>
#include <unistd.h>

namespace Util {
namespace SignalSource {

namespace {

int g_pipe[2] = {-1, -1};

const int userSet[] = {SIGUSR1, SIGUSR2};
// These end the program: the application quits its event loop, which closes
// the log on the way out.
const int killSet[] = {SIGINT, SIGTERM, SIGHUP};

void onSignal(int number)
{
    const int saved = errno;
    const unsigned char byte = static_cast<unsigned char>(number);
    // Async-signal-safe: one write to a non-blocking pipe.
    [[maybe_unused]] const ssize_t written = ::write(g_pipe[1], &byte, 1);
    // A second kill signal while the first is being handled ends the process at once.
    for (int kill : killSet) {
        if (kill == number)
            ::signal(number, SIG_DFL);
    }
    errno = saved;
}

int install()
{
    if (::pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return -1;
    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int number : userSet)
        ::sigaction(number, &action, nullptr);
    for (int number : killSet) {
        // A kill signal the parent set to be ignored stays ignored: a client
        // started under nohup (or in the background by a shell) must outlive the
        // hang-up or interrupt it was started to survive.
        struct sigaction current = {};
        if (::sigaction(number, nullptr, &current) == 0 && current.sa_handler == SIG_IGN)
            continue;
        ::sigaction(number, &action, nullptr);
    }
    return g_pipe[0];
}

} // namespace

int descriptor()
{
    static const int fd = install();
    return fd;
}

QList<int> take(int fd)
{
    QList<int> numbers;
    unsigned char buffer[64];
    for (;;) {
        const ssize_t count = ::read(fd, buffer, sizeof buffer);
        if (count <= 0)
            break;
        for (ssize_t i = 0; i < count; ++i)
            numbers << buffer[i];
    }
    return numbers;
}

QSet<int> userSignals()
{
    return QSet<int>(std::begin(userSet), std::end(userSet));
}

QSet<int> killSignals()
{
    return QSet<int>(std::begin(killSet), std::end(killSet));
}

QSet<int> errorSignals()
{
    return {};
}

} // namespace SignalSource
} // namespace Util
