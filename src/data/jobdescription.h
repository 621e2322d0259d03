#pragma once

#include "data/ingestenums.h"

#include <QDataStream>
#include <QList>
#include <QMetaType>
#include <QString>
#include <QUuid>

namespace Ingest {

//! A capture job as an ingest server lists it.
struct JobDescription
{
    QUuid id;
    QList<QUuid> sourceIds;
    qint32 channel = -1;
    QString user;
    JobType type = NoJobType;
    JobState state = JobInvalid;
    qint32 extraNumber = -1; //!< the server's; carried without interpretation

    bool operator==(const JobDescription &o) const
    {
        return id == o.id && sourceIds == o.sourceIds && channel == o.channel && user == o.user && type == o.type
            && state == o.state && extraNumber == o.extraNumber;
    }
};

using JobDescriptionList = QList<JobDescription>;

QDataStream &operator<<(QDataStream &stream, const JobDescription &job);
//! Appends the source ids to the record's list.
QDataStream &operator>>(QDataStream &stream, JobDescription &job);
QDataStream &operator<<(QDataStream &stream, const JobDescriptionList &list);
//! Appends the elements; a count below 1 reads nothing more, one a peer cannot
//! back fails the stream.
QDataStream &operator>>(QDataStream &stream, JobDescriptionList &list);

void registerJobDescriptionMetaTypes();

} // namespace Ingest

Q_DECLARE_METATYPE(Ingest::JobDescription)
Q_DECLARE_METATYPE(Ingest::JobDescriptionList)
