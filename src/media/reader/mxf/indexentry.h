#pragma once

#include <QList>

namespace Mxf {

//! One element of an index table segment's index entry array.
//! Position-table values are not read.
struct IndexEntry
{
    qint32 temporalOffset = 0;
    qint32 keyFrameOffset = 0;
    quint8 flags = 0;
    qint64 streamOffset = 0;
    //! Offsets of slices 1 and later from the entry's stream offset.
    QList<quint32> sliceOffsets;

    //! 0 for slice 0, else the slice's offset; 0 for a slice the entry lacks.
    quint32 sliceOffset(int slice) const;
    //! Halves both offsets of an entry of a segment that indexes every field
    //! (two entries per edit unit); odd offsets stay, with a warning.
    void adjustForDoubledEntries();
};

} // namespace Mxf
