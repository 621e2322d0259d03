#pragma once

#include <QByteArray>

namespace TestSupport {

//! Redirects one of the process's standard streams (1 or 2) into a temporary
//! file while it lives; text() returns what was written so far. The text is
//! passed on to the stream when the capture ends.
class StdCapture
{
public:
    explicit StdCapture(int fd = 2);
    ~StdCapture();
    StdCapture(const StdCapture &) = delete;
    StdCapture &operator=(const StdCapture &) = delete;

    QByteArray text() const;

private:
    int m_fd;
    int m_saved = -1;
    int m_file = -1;
};

} // namespace TestSupport
