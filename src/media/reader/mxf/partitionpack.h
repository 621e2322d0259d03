#pragma once

#include <QtGlobal>

namespace Mxf {

//! The fixed fields of a partition pack's value; packSize is the whole pack
//! packet, key to end of value. All zero until read.
struct PartitionPack
{
    quint16 majorVersion = 0;
    quint16 minorVersion = 0;
    quint32 kagSize = 0;
    quint64 thisPartition = 0;
    quint64 previousPartition = 0;
    quint64 footerPartition = 0;
    quint64 headerByteCount = 0;
    quint64 indexByteCount = 0;
    quint32 indexSid = 0;
    quint64 bodyOffset = 0;
    quint32 bodySid = 0;
    quint32 packSize = 0;
};

} // namespace Mxf
