#pragma once

#include "data/logentrydata.h"

#include <functional>

namespace Media {
class TimecodePeriod;
}

namespace Logging {

//! The records of an import that may be added to a target spanning \a period:
//! times brought to the period's rate and, unless the options' high byte asks
//! for absolute times, counted from its start; records outside the period are
//! dropped, and so are records that \a matchesExisting finds already there
//! unless the low byte asks to replace them. Each dropped one is logged.
QList<Kelm::LogEntryData> filterImported(QList<Kelm::LogEntryData> records, quint16 options,
                                         const Media::TimecodePeriod &period,
                                         const std::function<bool(const Kelm::LogEntryData &)> &matchesExisting);

inline bool replacesMatches(quint16 options)
{
    return (options & 0xff) != 0;
}

} // namespace Logging
