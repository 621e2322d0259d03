#pragma once

#include <QApplication>
#include <QByteArray>
#include <QProcess>
#include <QTest>

#include <memory>

namespace TestSupport {

//! A private X server (Xvfb) for tests that need a real display, such as
//! OpenGL views: started by the constructor, which points DISPLAY at it,
//! and ended by the destructor. Make it before the QApplication.
class XvfbDisplay
{
public:
    //! \a screen as Xvfb takes it: width x height x depth.
    explicit XvfbDisplay(const char *screen = "1280x1024x24");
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

//! After the test's last case: when the program has not ended \a seconds
//! later (a destructor or the X server holding it), writes where each of its
//! threads and the server's wait, and ends it with a failure, instead of
//! CTest waiting for its time-out.
void watchExit(int seconds = 60);

//! The main() of a test that needs a real display with OpenGL (Mesa's
//! software renderer): a private Xvfb when none is set, then the test.
template <typename Test>
int runOnDisplay(int argc, char **argv)
{
    std::unique_ptr<XvfbDisplay> display;
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        display.reset(new XvfbDisplay);
    qputenv("QT_QPA_PLATFORM", "xcb");
    qputenv("LIBGL_ALWAYS_SOFTWARE", "1");
    QApplication app(argc, argv);
    Test test;
    const int failed = QTest::qExec(&test, argc, argv);
    watchExit();
    return failed;
}

//! The main() of a test that looks at windows as a logger's screen of that
//! size shows them: always on a private Xvfb of \a screen ("1920x1080x24"),
//! whatever display is set.
template <typename Test>
int runOnScreen(int argc, char **argv, const char *screen)
{
    XvfbDisplay display(screen);
    qputenv("QT_QPA_PLATFORM", "xcb");
    qputenv("LIBGL_ALWAYS_SOFTWARE", "1");
    QApplication app(argc, argv);
    // $KELM_TEST_WINDOW_MANAGER (a program, "openbox" say) manages the screen's
    // windows, for pictures as a desktop shows them; without it the tests give
    // the windows what a window manager would.
    QProcess manager;
    const QString program = qEnvironmentVariable("KELM_TEST_WINDOW_MANAGER");
    if (!program.isEmpty()) {
        manager.start(program, QStringList());
        if (!manager.waitForStarted(10000))
            qWarning("runOnScreen: the window manager %s did not start", qPrintable(program));
    }
    Test test;
    const int failed = QTest::qExec(&test, argc, argv);
    watchExit();
    if (manager.state() != QProcess::NotRunning) {
        manager.terminate();
        if (!manager.waitForFinished(5000))
            manager.kill();
        manager.waitForFinished(5000);
    }
    return failed;
}

} // namespace TestSupport
