/*
 * Loads the entry block of a sample table atom into one byte array, once its size is known to fit,
 * and keeps the count at 0 when that fails.
 */
#include "media/reader/mov/tableentries.h"

#include <QDebug>

#include <limits>

namespace Mov {

bool TableEntries::read(Binary::Reader &reader, int entrySize, const char *atomName)
{
    m_entrySize = entrySize;
    m_count = 0;
    m_bytes.clear();
    if (!reader.skipBytes(4))
        return false;
    const Binary::Result<quint32> count = reader.readUInt32();
    if (!count.ok)
        return false;
    if (qint32(count.value) <= 0)
        return true;
    // Multiplied in 64 bits, so a huge count cannot wrap round to a small size and pass the check.
    const qint64 bytes = qint64(count.value) * entrySize;
    if (bytes > reader.bytesLeft() || bytes > std::numeric_limits<int>::max()) {
        qWarning() << "Mov::SampleTable:" << atomName << "entry count" << count.value << "needs" << bytes
                   << "bytes, the atom holds" << reader.bytesLeft();
        return false;
    }
    m_bytes = reader.readBytes(int(bytes));
    if (m_bytes.size() != bytes)
        return false;
    // Set last, so that a short read leaves no entries to index.
    m_count = int(count.value);
    return true;
}

} // namespace Mov
