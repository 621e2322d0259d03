#pragma once

#include <QDateTime>

namespace Mov {

//! The movie header ("mvhd"): creation and modification times (invalid when
//! the file gives 0), the movie time scale and duration.
class MovieHeader
{
public:
    MovieHeader(const QDateTime &created, const QDateTime &modified, quint32 timeScale, quint64 duration)
        : m_created(created), m_modified(modified), m_timeScale(timeScale), m_duration(duration)
    {
    }
    virtual ~MovieHeader() = default;

    //! Seconds since 1904-01-01 00:00:00 UTC; 0 gives an invalid date-time.
    static QDateTime timeFromFile(quint64 seconds);

    const QDateTime &creationTime() const { return m_created; }
    const QDateTime &modificationTime() const { return m_modified; }
    quint32 timeScale() const { return m_timeScale; }
    quint64 duration() const { return m_duration; }

private:
    QDateTime m_created;
    QDateTime m_modified;
    quint32 m_timeScale = 0;
    quint64 m_duration = 0;
};

} // namespace Mov
