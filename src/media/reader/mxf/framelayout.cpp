/*
 * Keeps a layout value of 0 to 4 and turns others into a full frame.
 */
#include "media/reader/mxf/framelayout.h"

#include <QDebug>

namespace Mxf {

FrameLayout::FrameLayout(qint64 value)
{
    if (value < 0 || value > SegmentedFrame) {
        qWarning() << "Mxf::FrameLayout value out of range:" << value;
        return;
    }
    m_value = qint32(value);
}

} // namespace Mxf
