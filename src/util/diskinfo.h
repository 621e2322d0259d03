#pragma once

#include <QMetaType>
#include <QtGlobal>

class QDataStream;

//! Disk usage of one volume, as the ingest server reports it.
struct DiskInfo
{
    DiskInfo() = default;
    //! Computes free (0 when used exceeds total) and the percentage used (100 for total 0).
    DiskInfo(quint64 total, quint64 used);

    bool isValid() const { return total != 0 && percentUsed >= 0; }

    quint64 total = 0;
    quint64 used = 0;
    quint64 free = 0;
    qint32 percentUsed = 0;
};

//! 28 bytes: total, used and free as signed 64-bit, then the percentage as signed 32-bit.
QDataStream &operator<<(QDataStream &stream, const DiskInfo &info);
QDataStream &operator>>(QDataStream &stream, DiskInfo &info);

Q_DECLARE_METATYPE(DiskInfo)
