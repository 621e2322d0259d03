#pragma once

#include <QtGlobal>

namespace Mxf {

//! One pair of the random index pack: a body SID and a partition's offset.
struct RandomIndexEntry
{
    quint32 bodySid = 0;
    quint64 byteOffset = 0;
};

} // namespace Mxf
