#pragma once

#include "media/timecode.h"

#include <QDataStream>
#include <QMetaType>
#include <QStringList>
#include <QUuid>
#include <QVariant>

//! One recording as the capture view lists it: its sources, server, channel, job,
//! capture, clip name and start.
class CaptureDescription
{
public:
    CaptureDescription() = default;
    //! Every key is read, present or not (a missing number reads as 0).
    explicit CaptureDescription(const QVariant &json);

    bool operator==(const CaptureDescription &other) const;
    bool operator!=(const CaptureDescription &other) const { return !(*this == other); }

    QStringList sourceNames;
    QUuid serverId;
    qint32 channel = -1;
    QUuid jobId;
    qint32 captureId = -1;
    QString clipName;
    Media::Timecode start;
};

QDataStream &operator<<(QDataStream &stream, const CaptureDescription &description);
QDataStream &operator>>(QDataStream &stream, CaptureDescription &description);

Q_DECLARE_METATYPE(CaptureDescription)
