#pragma once

#include <QObject>
#include <QStringList>
#include <QTimer>

#include <memory>

namespace TestSupport {

//! Watches the thread that makes it (the GUI thread) for a wait longer than
//! guiStallLimitMs (eventloopgap.h): a call that waits for a server, a database
//! or a lock while the window can do nothing. What counts is the time the thread
//! was neither on a processor nor waiting for one (the kernel's own figures for
//! the thread), so a busy machine that slows the thread down is no stall, and a
//! call that sleeps in the kernel is one, however loaded the machine. On such a
//! wait, while it lasts, the thread is asked where it is (a signal whose handler
//! takes its backtrace), and the place is written to standard error with the
//! kernel's view (the function it sleeps in, the system call). When the thread
//! runs again inside a test function, that test fails with the place.
//!
//! One at a time per process; the test's own blocking waits (a child program,
//! a thread pool drained) are left out with Pause.
class GuiWatchdog : public QObject
{
    Q_OBJECT

public:
    GuiWatchdog();
    ~GuiWatchdog() override;

    //! The stalls seen so far, each as the text that was written.
    QStringList stalls() const;
    //! The longest wait of the watched thread so far (a stall or not), in ms.
    qint64 longestWaitMs() const;
    //! The stalls fail the test function under way (the default) or are only
    //! written and listed.
    void setFailing(bool failing) { m_failing = failing; }

    //! While one lives, the watched thread's waits are the test's own and not
    //! counted (nested ones too; no watchdog: nothing happens).
    class Pause
    {
    public:
        Pause();
        ~Pause();
        Pause(const Pause &) = delete;
        Pause &operator=(const Pause &) = delete;
    };

    struct Shared;

private:
    void beat();

    std::shared_ptr<Shared> m_shared;
    QTimer m_beat;
    bool m_failing = true;
    int m_failed = 0;
};

} // namespace TestSupport
