#include "clients/json/scantypes.h"

#include <QDebug>

QDataStream &operator<<(QDataStream &stream, ScanType type)
{
    return stream << qint32(type);
}

QDataStream &operator>>(QDataStream &stream, ScanType &type)
{
    qint32 value = 0;
    stream >> value;
    type = ScanType(value);
    return stream;
}

QDataStream &operator<<(QDataStream &stream, ScanRepeat repeat)
{
    return stream << qint32(repeat);
}

QDataStream &operator>>(QDataStream &stream, ScanRepeat &repeat)
{
    qint32 value = 0;
    stream >> value;
    if (value > 4) {
        qWarning() << "bad value for ScanRepeat from int" << value;
        value = 0;
    }
    repeat = ScanRepeat(value);
    return stream;
}
