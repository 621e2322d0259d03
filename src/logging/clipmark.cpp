/*
 * Packs a clip mark for a drag and unpacks it, field by field in the same order.
 */
#include "logging/clipmark.h"

#include <QDataStream>

namespace Logging {

bool ClipMark::read(const QByteArray &payload, ClipMark *mark)
{
    QDataStream in(payload);
    qint32 unused = 0;
    ClipMark read;
    in >> unused >> read.in >> read.out >> read.picture;
    // The stream keeps its first error, so one check covers all the reads.
    if (in.status() != QDataStream::Ok)
        return false;
    *mark = read;
    return true;
}

QByteArray ClipMark::write() const
{
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    stream << qint32(0) << in << out << picture;
    return bytes;
}

} // namespace Logging
