/*
 * Holds one timecode component as values that are set by the constructor and only read afterwards.
 */
#pragma once

#include "media/reader/mxf/key.h"

#include <QUuid>

class QDebug;

namespace Mxf {

class LocalSet;

//! A timecode component set: the start timecode of a sequence in frames.
class TimecodeComponent
{
public:
    explicit TimecodeComponent(const LocalSet &set);

    QUuid instanceUid() const { return m_instanceUid; }
    Key dataDefinition() const { return m_dataDefinition; }
    qint64 duration() const { return m_duration; }
    // Whole frames per second, such as 30 for 29.97 material; 0 when absent, so check it before
    // dividing.
    quint16 roundedTimecodeBase() const { return m_roundedBase; }
    // A frame count: 90000 at base 25 without drop frame is 01:00:00:00.
    qint64 startTimecode() const { return m_startTimecode; }
    bool dropFrame() const { return m_dropFrame; }

private:
    QUuid m_instanceUid;
    Key m_dataDefinition;
    qint64 m_duration = 0;
    quint16 m_roundedBase = 0;
    qint64 m_startTimecode = 0;
    bool m_dropFrame = false;
};

QDebug operator<<(QDebug debug, const TimecodeComponent &component);

} // namespace Mxf
