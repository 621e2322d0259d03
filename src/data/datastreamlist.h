#pragma once

#include <QDataStream>
#include <QDebug>
#include <QIODevice>
#include <QList>

namespace Kelm::DataStream {

//! The most elements any list read from a peer may announce.
constexpr qint32 maxListCount = 1 << 20;

//! Reads a 32-bit element count announced by a peer and checks it before anything
//! is allocated: a negative count, one above maxListCount, or one that needs more
//! bytes than a random-access device still holds (each element taking at least
//! \a minElementSize bytes) sets the stream to ReadCorruptData with a warning.
inline bool readCount(QDataStream &stream, qint32 &count, int minElementSize, const char *who)
{
    count = 0;
    stream >> count;
    if (stream.status() != QDataStream::Ok)
        return false;
    bool fits = count >= 0 && count <= maxListCount;
    const QIODevice *device = stream.device();
    if (fits && device && !device->isSequential() && minElementSize > 0)
        fits = qint64(count) * minElementSize <= device->bytesAvailable();
    if (!fits) {
        qWarning() << who << "- refused list count from stream:" << count;
        stream.setStatus(QDataStream::ReadCorruptData);
        count = 0;
        return false;
    }
    return true;
}

//! Qt's list form (a 32-bit count, then the elements) read with a checked count.
//! The list is replaced; a stream that fails part-way leaves it empty.
template<typename T>
QDataStream &readList(QDataStream &stream, QList<T> &list, int minElementSize, const char *who)
{
    list.clear();
    qint32 count = 0;
    if (!readCount(stream, count, minElementSize, who))
        return stream;
    for (qint32 i = 0; i < count; ++i) {
        T element;
        stream >> element;
        if (stream.status() != QDataStream::Ok) {
            list.clear();
            return stream;
        }
        list.append(element);
    }
    return stream;
}

template<typename T>
QDataStream &writeList(QDataStream &stream, const QList<T> &list)
{
    stream << qint32(list.size());
    for (const T &element : list)
        stream << element;
    return stream;
}

//! An enumeration or flag set as one int32.
template<typename T>
QDataStream &writeInt32(QDataStream &stream, T value)
{
    return stream << qint32(value);
}

template<typename T>
QDataStream &readInt32(QDataStream &stream, T &value)
{
    qint32 number = 0;
    stream >> number;
    value = T(number);
    return stream;
}

} // namespace Kelm::DataStream
