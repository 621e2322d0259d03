#pragma once

#include "util/timeinterval.h"

#include <QDate>
#include <QVariant>

namespace Ingest {

//! When a scheduled ingest job starts and how it repeats.
class JobSchedule
{
public:
    //! Always true; "start_date" is always read.
    bool fromJSON(const QVariant &json);
    QVariant toJSON() const;
    bool isValid() const { return startDate.isValid(); }

    //! Carried, never sent.
    qint32 first = 0;
    qint32 second = 0;
    TimeInterval repeatInterval;
    qint32 repeatCount = 0;
    qint32 repeatCurrent = 0;
    QDate startDate;
};

} // namespace Ingest
