#pragma once

#include "media/timecode.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariant>

namespace Ingest {

//! An event an ingest server reported for a job (or the client made for it).
class JobEvent
{
public:
    enum Severity : qint32 { None = 0, Info = 1, Warning = 2, Error = 3 };

    JobEvent() = default;
    //! A new event now (UTC) with the unknown message key.
    JobEvent(qint32 severity, const QString &description, const QString &type);

    //! Resets the event, then reads the map; always true.
    bool fromJSON(const QVariant &json);
    QVariant toJSON() const;

    //! A list of events, or one event map as a list of one.
    static QList<JobEvent> listFromJSON(const QVariant &json);
    static QVariantList listToJSON(const QList<JobEvent> &events);

    qint32 severity = None;
    QString messageKey;
    QString description;
    Media::Timecode timecode;
    QDateTime time;
    QString type;
};

} // namespace Ingest
