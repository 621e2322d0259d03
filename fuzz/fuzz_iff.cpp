// Walks arbitrary bytes as RIFF and as IFF, descending into every chunk that
// reads as a container, and reads every chunk's data.
#include "util/iff.h"

#include <QBuffer>

#include <cstddef>
#include <cstdint>

namespace {

void walk(Binary::IffContainer container, int depth)
{
    int chunks = 0;
    for (Binary::IffChunk chunk = container.nextChunk(); !chunk.isNull() && chunks < 4096;
         chunk = container.nextChunk(), ++chunks) {
        Binary::Reader data = chunk.reader();
        if (data.position() < container.reader().section().offset()
            || data.section().end() > container.reader().section().end())
            __builtin_trap(); // a chunk must lie inside its (possibly grown) container
        data.readBytes(int(qMin<qint64>(data.size(), 64)));
        if (depth < 4 && (chunk.id() == "LIST" || chunk.id() == "FORM" || chunk.id() == "RIFF"))
            walk(chunk.asContainer(depth % 2 == 0), depth + 1);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *bytes, size_t size)
{
    QByteArray data = QByteArray::fromRawData(reinterpret_cast<const char *>(bytes), int(size));
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    for (bool zeroSizeTakesRest : {false, true}) {
        walk(Binary::Riff(Binary::Reader(&buffer, Binary::Reader::LittleEndian)).topLevelChunk(zeroSizeTakesRest), 0);
        walk(Binary::Iff(Binary::Reader(&buffer, Binary::Reader::BigEndian)).topLevelChunk(zeroSizeTakesRest), 0);
    }
    return 0;
}
