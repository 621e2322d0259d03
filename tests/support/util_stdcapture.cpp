/*
 * Swaps a standard stream's descriptor for an unlinked temporary file and copies that file back to
 * the stream at the end.
 */
#include "support/util_stdcapture.h"

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace TestSupport {

StdCapture::StdCapture(int fd) : m_fd(fd)
{
    // Text still in the stdio buffer belongs to the old target and must go there before the swap.
    std::fflush(fd == 1 ? stdout : stderr);
    char name[] = "/tmp/kelm-capture.XXXXXX";
    m_file = ::mkstemp(name);
    ::unlink(name);
    m_saved = ::dup(fd);
    ::dup2(m_file, fd);
}

StdCapture::~StdCapture()
{
    const QByteArray captured = text();
    ::dup2(m_saved, m_fd);
    // Pass on what was caught, so test output written meanwhile is not lost.
    [[maybe_unused]] const ssize_t written = ::write(m_fd, captured.constData(), size_t(captured.size()));
    ::close(m_saved);
    ::close(m_file);
}

QByteArray StdCapture::text() const
{
    std::fflush(m_fd == 1 ? stdout : stderr);
    QByteArray result;
    char buffer[4096];
    // pread() leaves the shared file offset alone, so later writes still continue at the end.
    for (off_t offset = 0;;) {
        const ssize_t count = ::pread(m_file, buffer, sizeof buffer, offset);
        if (count <= 0)
            break;
        result.append(buffer, int(count));
        offset += count;
    }
    return result;
}

} // namespace TestSupport
