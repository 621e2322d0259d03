/*
 * Copies the items of a timecode component set into fields once, at construction, and prints them
 * for debugging. Missing numbers read as 0 and a missing drop-frame flag as false, so a rounded
 * base of 0 has to be expected.
 */
#include "media/reader/mxf/timecodecomponent.h"

#include "media/reader/mxf/localset.h"
#include "media/reader/mxf/localtags.h"

#include <QDebug>

namespace Mxf {

TimecodeComponent::TimecodeComponent(const LocalSet &set)
    : m_instanceUid(set.uuidValue(Tags::InstanceUid))
    , m_dataDefinition(set.keyValue(Tags::DataDefinition))
    , m_duration(set.value<qint64>(Tags::Duration).value_or(0))
    , m_roundedBase(set.value<quint16>(Tags::RoundedTimecodeBase).value_or(0))
    , m_startTimecode(set.value<qint64>(Tags::StartTimecode).value_or(0))
    , m_dropFrame(set.value<bool>(Tags::DropFrame).value_or(false))
{
}

QDebug operator<<(QDebug debug, const TimecodeComponent &component)
{
    // Restores the caller's stream settings when the function returns.
    QDebugStateSaver saver(debug);
    debug << "timecode component:"
          << "instance uid" << component.instanceUid() << "data def" << component.dataDefinition() << "duration"
          << component.duration() << "rounded base" << component.roundedTimecodeBase() << "start"
          << component.startTimecode() << "drop frame" << component.dropFrame();
    return debug;
}

} // namespace Mxf
