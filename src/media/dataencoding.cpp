/*
 * Serves data encodings by id or as a list from a map that the first lookup fills under a mutex;
 * afterwards the map is only read, so callers use the returned reference without the lock.
 */
#include "media/dataencoding.h"

#include <QMap>
#include <QMutex>
#include <QMutexLocker>

namespace Media {

namespace {

QMutex registryMutex;
QMap<int, DataEncoding> registry;

const QMap<int, DataEncoding> &builtRegistry()
{
    QMutexLocker lock(&registryMutex);
    if (registry.isEmpty()) {
        struct Row { int id; int bits; const char *name; };
        static const Row rows[] = {
            {1, 0, "unknown"},          {2, 8, "rawVbi8bit"},         {3, 10, "rawVbi10bit"},
            {4, 10, "rawAnc10bit"},     {100, 8, "qtClosedCaptions"}, {101, 8, "qtCcCEA608"},
            {102, 8, "qtCcCEA708"},     {200, 10, "matroxRaw10bit"},  {201, 16, "matroxAnc16bit"},
            {300, 8, "mxfData"},
        };
        for (const Row &row : rows)
            registry.insert(row.id, DataEncoding(row.id, row.bits, QString::fromLatin1(row.name)));
    }
    return registry;
}

} // namespace

DataEncoding DataEncoding::fromId(int id)
{
    // An id without a row, such as 5, falls back to a default-constructed DataEncoding with id 0.
    return builtRegistry().value(id);
}

QList<DataEncoding> DataEncoding::all()
{
    return builtRegistry().values();
}

} // namespace Media
