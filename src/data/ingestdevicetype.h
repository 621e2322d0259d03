#pragma once

#include <QDataStream>
#include <QFlags>
#include <QMetaType>

namespace Ingest {

//! The kind of device an ingest channel drives; the values are the ingest
//! server's and travel as one int32.
enum DeviceType : qint32 {
    NoDevice = 0,
};
Q_DECLARE_FLAGS(DeviceTypes, DeviceType)

QDataStream &operator<<(QDataStream &stream, DeviceType type);
QDataStream &operator>>(QDataStream &stream, DeviceType &type);
QDataStream &operator<<(QDataStream &stream, DeviceTypes types);
QDataStream &operator>>(QDataStream &stream, DeviceTypes &types);

} // namespace Ingest

Q_DECLARE_OPERATORS_FOR_FLAGS(Ingest::DeviceTypes)
Q_DECLARE_METATYPE(Ingest::DeviceType)
Q_DECLARE_METATYPE(Ingest::DeviceTypes)
