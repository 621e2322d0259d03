#pragma once

#include <QtGlobal>

namespace Mxf {

//! One element of an index table segment's delta entry array: where a
//! component of an edit unit sits within its slice.
struct DeltaEntry
{
    qint32 positionTableIndex = 0;
    qint32 slice = 0;
    quint32 elementDelta = 0;
};

} // namespace Mxf
