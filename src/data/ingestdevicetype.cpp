/*
 * Streams a single device type and a set of them through the same int32 helpers, so changing one
 * operator of a pair without the other would break reading.
 */
#include "data/ingestdevicetype.h"

#include "data/datastreamlist.h"

namespace Ingest {

using Kelm::DataStream::readInt32;
using Kelm::DataStream::writeInt32;

QDataStream &operator<<(QDataStream &stream, DeviceType type) { return writeInt32(stream, type); }
QDataStream &operator>>(QDataStream &stream, DeviceType &type) { return readInt32(stream, type); }
QDataStream &operator<<(QDataStream &stream, DeviceTypes types) { return writeInt32(stream, int(types)); }
QDataStream &operator>>(QDataStream &stream, DeviceTypes &types) { return readInt32(stream, types); }

} // namespace Ingest
