#pragma once

#include <QtGlobal>

namespace Mov {

//! The time scale and duration of a track's media ("mdhd").
class MediaHeader
{
public:
    MediaHeader(quint32 timeScale, quint64 duration) : m_timeScale(timeScale), m_duration(duration) {}
    virtual ~MediaHeader() = default;

    quint32 timeScale() const { return m_timeScale; }
    quint64 duration() const { return m_duration; }

private:
    quint32 m_timeScale = 0;
    quint64 m_duration = 0;
};

} // namespace Mov
