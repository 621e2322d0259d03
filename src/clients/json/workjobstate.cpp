/*
 * Streams a work job's state as one bare qint32, without a version.
 */
#include "clients/json/workjobstate.h"

WorkJobState::~WorkJobState() = default;

QDataStream &operator<<(QDataStream &stream, const WorkJobState &state)
{
    return stream << state.state;
}

QDataStream &operator>>(QDataStream &stream, WorkJobState &state)
{
    return stream >> state.state;
}
