#pragma once

#include "data/ingestenums.h"

#include <QDataStream>
#include <QList>
#include <QMetaType>
#include <QString>
#include <QUuid>

namespace Ingest {

//! Which channel holds which source of an ingest server, and in which role.
struct AcquiredSource
{
    QString owner;
    qint32 channel = -1;
    QUuid sourceId;
    SourceUse use = SourceNotInUse;

    bool operator==(const AcquiredSource &o) const
    {
        return owner == o.owner && channel == o.channel && sourceId == o.sourceId && use == o.use;
    }
};

using AcquiredSourceList = QList<AcquiredSource>;

QDataStream &operator<<(QDataStream &stream, const AcquiredSource &source);
QDataStream &operator>>(QDataStream &stream, AcquiredSource &source);
//! A qint32 count and the elements; a count below 1 reads nothing more.
QDataStream &operator<<(QDataStream &stream, const AcquiredSourceList &list);
//! Appends the elements; a count a peer cannot back fails the stream.
QDataStream &operator>>(QDataStream &stream, AcquiredSourceList &list);

void registerAcquiredSourceMetaTypes();

} // namespace Ingest

Q_DECLARE_METATYPE(Ingest::AcquiredSource)
Q_DECLARE_METATYPE(Ingest::AcquiredSourceList)
