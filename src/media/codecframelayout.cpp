/*
 * Decodes a codec's layout record from little-endian bytes on a host of either byte order.
 */
#include "media/codecframelayout.h"

#include <QtEndian>

namespace Media {

CodecFrameLayout CodecFrameLayout::fromBytes(const QByteArray &bytes)
{
    CodecFrameLayout layout;
    // Extra bytes are ignored and missing fields stay 0: 10 bytes fill two fields.
    const int n = qMin(int(FieldCount), bytes.size() / 4);
    for (int i = 0; i < n; ++i)
        layout.fields[i] = qFromLittleEndian<quint32>(bytes.constData() + 4 * i);
    return layout;
}

} // namespace Media
