// The names of the block cache's files, read back at every start from a
// folder anything may have written into, and the stamps beside them: a name
// the reader accepts describes one block (offset not negative) and is written
// again to a name that reads back the same; a stamp is either refused or valid.
// fuzz-sources: player/cachefilelayer.cpp player/cachefilestamp.cpp player/cachelayer.cpp player/cachelrulayer.cpp
#include "player/cachefilelayer.h"
#include "player/cachefilestamp.h"

#include <QString>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > 4096)
        return 0;
    const QByteArray bytes(reinterpret_cast<const char *>(data), int(size));
    const QString name = QString::fromUtf8(bytes);
    Cache::FileLayer::BlockFileName fields;
    if (Cache::FileLayer::parseBlockFileName(name, &fields)) {
        if (fields.offset < 0 || fields.size < 0 || fields.age < 0)
            abort();
        const QString again = Cache::FileLayer::blockFileName(fields.age, fields.fileId, fields.offset, fields.size);
        Cache::FileLayer::BlockFileName back;
        if (!Cache::FileLayer::parseBlockFileName(again, &back) || back.age != fields.age
            || back.fileId != fields.fileId || back.offset != fields.offset || back.size != fields.size
            || again.compare(name, Qt::CaseInsensitive) != 0)
            abort();
    }
    const Cache::FileStamp stamp = Cache::FileStamp::fromJson(bytes);
    if (stamp.isValid() && Cache::FileStamp::fromJson(stamp.toJson()) != stamp)
        abort();
    if (!stamp.isValid() && stamp.size >= 0 && !stamp.server.isEmpty())
        abort();
    return 0;
}
