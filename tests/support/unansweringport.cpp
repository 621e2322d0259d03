/*
 * The constructor listens on a loopback port that the kernel picks and, for DropConnects, opens
 * connections to it until one stays unanswered. These connections are kept open in m_fillers,
 * since the full queue is what makes later connects wait, and the destructor closes them. The port
 * number is stored last, so an early return leaves isValid() false.
 */
#include "support/unansweringport.h"

#include <QDebug>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace TestSupport {

namespace {

// Starts a connection without waiting for it; -1 on failure.
int startConnect(quint16 port)
{
    // Non-blocking, so that connect() returns at once and completed() does the waiting.
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address);
    return fd;
}

// Whether the connection was completed by the kernel within \a ms.
bool completed(int fd, int ms)
{
    pollfd p{ fd, POLLOUT, 0 };
    if (::poll(&p, 1, ms) != 1)
        return false;
    // A refused connection ends the poll too, so readiness alone proves nothing; SO_ERROR tells
    // success from failure.
    int error = 0;
    socklen_t length = sizeof error;
    return ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) == 0 && error == 0;
}

} // namespace

UnansweringPort::UnansweringPort(Mode mode)
{
    m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // sin_port stays 0, so bind() takes a free port, and getsockname() then writes its number into
    // this same address.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (m_listener < 0 || ::bind(m_listener, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0
        || ::listen(m_listener, mode == DropConnects ? 0 : 64) != 0
        || ::getsockname(m_listener, reinterpret_cast<sockaddr *>(&address), &length) != 0) {
        qWarning() << "UnansweringPort: no listening socket";
        return;
    }
    const quint16 port = ntohs(address.sin_port);
    if (mode == DropConnects) {
        // The queue holds a connection or two; once one stays unanswered, every
        // later one does too.
        bool full = false;
        for (int i = 0; i < 16 && !full; ++i) {
            const int fd = startConnect(port);
            if (fd < 0)
                break;
            // Kept before the check, so the connection that stays unanswered is closed by the
            // destructor as well.
            m_fillers.append(fd);
            full = !completed(fd, 300);
        }
        if (!full) {
            qWarning() << "UnansweringPort: the listening queue did not fill";
            return;
        }
    }
    m_port = port;
}

UnansweringPort::~UnansweringPort()
{
    for (int fd : qAsConst(m_fillers))
        ::close(fd);
    if (m_listener >= 0)
        ::close(m_listener);
}

} // namespace TestSupport
