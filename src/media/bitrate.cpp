#include "media/bitrate.h"

#include <climits>
#include <cmath>

namespace Media {

qint32 Bitrate::toBitsPerSecond() const
{
    const double bits = std::trunc(m_megabits * 1000000.0);
    // A conversion of a double outside the int range is undefined.
    if (!(bits > double(INT_MIN)))
        return bits < 0 ? INT_MIN : 0;
    if (bits > double(INT_MAX))
        return INT_MAX;
    return qint32(bits);
}

} // namespace Media
