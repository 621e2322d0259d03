/*
 * Computes a volume's free space and percentage used, and streams the four values in one order
 * that both operators must share.
 */
#include "util/diskinfo.h"

#include <QDataStream>

namespace {
// Runs at static initialisation; the stream operators are registered as well so that a QVariant
// holding a DiskInfo can be streamed.
const int metaType = [] {
    const int id = qRegisterMetaType<DiskInfo>("DiskInfo");
    qRegisterMetaTypeStreamOperators<DiskInfo>("DiskInfo");
    return id;
}();
} // namespace

// The percentage is rounded down: 2 used of 3 gives 66.
DiskInfo::DiskInfo(quint64 total, quint64 used)
    : total(total), used(used), free(used > total ? 0 : total - used),
      percentUsed(total == 0 ? 100 : qint32((unsigned __int128)used * 100 / total)) // no overflow for huge volumes
{
}

QDataStream &operator<<(QDataStream &stream, const DiskInfo &info)
{
    return stream << qint64(info.total) << qint64(info.used) << qint64(info.free) << info.percentUsed;
}

QDataStream &operator>>(QDataStream &stream, DiskInfo &info)
{
    qint64 total = 0;
    qint64 used = 0;
    qint64 free = 0;
    stream >> total >> used >> free >> info.percentUsed;
    info.total = quint64(total);
    info.used = quint64(used);
    info.free = quint64(free);
    return stream;
}
