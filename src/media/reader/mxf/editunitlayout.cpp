#include "media/reader/mxf/editunitlayout.h"

#include "media/reader/mxf/file.h"

namespace Mxf {

EditUnitLayout::~EditUnitLayout() = default;

ParsedEditUnitLayout::ParsedEditUnitLayout(File *file, qint64 start, qint64 end)
{
    // Fill inside the unit counts as a component of its own.
    for (KlvPacket packet = file->packetAtSkippingFill(start); !packet.isNull(); packet = file->nextPacket()) {
        if (packet.keyOffset() >= end)
            break;
        m_offsets << packet.keyOffset() - start;
    }
}

} // namespace Mxf
