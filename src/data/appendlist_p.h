#pragma once

#include "data/datastreamlist.h"

namespace Kelm::DataStream {

//! The ingest servers' list form: a qint32 count, then the elements, appended to
//! \a list. A count below 1 reads nothing more; a count above maxListCount, or
//! one that needs more bytes than a random-access device still holds, fails the
//! stream with a warning before anything is allocated.
template<typename T>
QDataStream &appendList(QDataStream &stream, QList<T> &list, int minElementSize, const char *who)
{
    qint32 count = 0;
    stream >> count;
    if (stream.status() != QDataStream::Ok || count < 1)
        return stream;
    const QIODevice *device = stream.device();
    const bool fits = count <= maxListCount
        && (!device || device->isSequential() || qint64(count) * minElementSize <= device->bytesAvailable());
    if (!fits) {
        qWarning() << who << "- refused list count from stream:" << count;
        stream.setStatus(QDataStream::ReadCorruptData);
        return stream;
    }
    for (qint32 i = 0; i < count; ++i) {
        T element;
        stream >> element;
        if (stream.status() != QDataStream::Ok)
            break;
        list.append(element);
    }
    return stream;
}

} // namespace Kelm::DataStream
