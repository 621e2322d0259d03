/*
 * Looks up slice offsets in an index entry and halves its two picture offsets when a segment
 * stores entries in pairs.
 */
#include "media/reader/mxf/indexentry.h"

#include <QDebug>

namespace Mxf {

quint32 IndexEntry::sliceOffset(int slice) const
{
    if (slice <= 0 || slice > sliceOffsets.size())
        return 0;
    // Slice 0 is not stored, so slice 1 is element 0.
    return sliceOffsets.at(slice - 1);
}

void IndexEntry::adjustForDoubledEntries()
{
    if (temporalOffset % 2 != 0 || keyFrameOffset % 2 != 0) {
        qWarning() << "IndexEntry::adjustForDoubledEntries: not multiple of 2";
        return;
    }
    temporalOffset /= 2;
    keyFrameOffset /= 2;
}

} // namespace Mxf
