#pragma once

#include <QString>
#include <QtGlobal>

//! Measures the work done while it lives and logs the time when it goes.
//! With a threshold it stays silent unless the work took longer. A disabled
//! timer reads no clock and logs nothing, so it can stay in hot paths.
class Timer
{
public:
    //! Monotonic nanoseconds; replaceable so that tests need no real waiting.
    using Clock = qint64 (*)();

    Timer(const QString &name, int thresholdMs, bool enable = true);
    explicit Timer(const QString &name = QString(), bool enable = true);
    virtual ~Timer();
    Timer(const Timer &) = delete;
    Timer &operator=(const Timer &) = delete;

    //! Logs the time since the start with a label.
    virtual void interval(const QString &label);
    virtual void interval();
    //! Restarts measuring (or disables); a timer that has reported stays silent.
    virtual void start(bool enable = true);

    //! Milliseconds since the previous lap or the start; -1 when disabled.
    int lap();
    //! Milliseconds since the start; -1 when disabled.
    int elapsedMs() const;
    bool isEnabled() const { return m_enabled; }
    //! The final report (the destructor makes it).
    void log();

    static void setClock(Clock clock);

protected:
    qint64 elapsedNs() const;
    void startClock();

    qint64 m_startNs = -1; // -1: not started
    QString m_name;
    int m_threshold = -1;
    int m_lapMark = 0;
    bool m_reported = false;
    bool m_enabled = false;
};
