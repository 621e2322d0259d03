#pragma once

#include <QDataStream>
#include <QMetaType>

//! The state of a scan service's work job, carried in variants and streams.
class WorkJobState
{
public:
    virtual ~WorkJobState();
    qint32 state = 0;
};

QDataStream &operator<<(QDataStream &stream, const WorkJobState &state);
QDataStream &operator>>(QDataStream &stream, WorkJobState &state);

Q_DECLARE_METATYPE(WorkJobState)
