/*
 * Streams acquired sources, singly and as lists, and registers both types with the meta-type
 * system.
 */
#include "data/acquiredsource.h"

#include "data/appendlist_p.h"
#include "media/metatype.h"

namespace Ingest {

// The reading operator below must take the fields in this same order.
QDataStream &operator<<(QDataStream &stream, const AcquiredSource &source)
{
    return stream << source.owner << source.channel << source.sourceId << source.use;
}

QDataStream &operator>>(QDataStream &stream, AcquiredSource &source)
{
    return stream >> source.owner >> source.channel >> source.sourceId >> source.use;
}

QDataStream &operator<<(QDataStream &stream, const AcquiredSourceList &list)
{
    return Kelm::DataStream::writeList(stream, list);
}

// The sizes add up to 28 bytes, so a count of 10 needs 280 bytes left in a random-access device.
QDataStream &operator>>(QDataStream &stream, AcquiredSourceList &list)
{
    // A text, a number, a uuid and a number.
    return Kelm::DataStream::appendList(stream, list, 4 + 4 + 16 + 4, "Ingest::AcquiredSourceList");
}

void registerAcquiredSourceMetaTypes()
{
    Media::registerStreamableType<AcquiredSource>("Ingest::AcquiredSource");
    Media::registerStreamableType<AcquiredSourceList>("Ingest::AcquiredSourceList");
}

namespace {
// Registers at static initialisation; the comma operator supplies the int, since the function
// returns void.
const int kRegistered = (registerAcquiredSourceMetaTypes(), 0);
} // namespace

} // namespace Ingest
