#pragma once

#include <QByteArray>

namespace TestSupport {

//! A private X server (Xvfb) for tests that need a real display, such as
//! OpenGL views: started by the constructor, which points DISPLAY at it,
//! and ended by the destructor. Make it before the QApplication.
class XvfbDisplay
{
public:
    XvfbDisplay();
    ~XvfbDisplay();
    XvfbDisplay(const XvfbDisplay &) = delete;
    XvfbDisplay &operator=(const XvfbDisplay &) = delete;

    bool isRunning() const { return m_pid > 0; }
    //! ":N", empty when the server did not start.
    QByteArray display() const { return m_display; }

private:
    long m_pid = -1;
    QByteArray m_display;
};

} // namespace TestSupport
