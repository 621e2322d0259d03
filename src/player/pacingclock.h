#pragma once

#include <QElapsedTimer>

//! The frame clock of the pacing thread and the way it waits. Tests put in
//! one that only counts, so pacing is checked without waiting.
class PacingClock
{
public:
    virtual ~PacingClock();
    virtual void restart();
    //! Milliseconds since the last restart.
    virtual qint64 elapsed() const;
    virtual void sleep(int milliseconds);

private:
    QElapsedTimer m_timer;
};
