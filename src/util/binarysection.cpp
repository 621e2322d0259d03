/*
 * Narrows a section's length to an int and writes a section as log text with a hexadecimal offset
 * and a decimal length.
 */
#include "util/binarysection.h"

#include <QDebug>

#include <limits>

namespace Binary {

int Section::intSize() const
{
    if (m_length < std::numeric_limits<qint32>::min() || m_length > std::numeric_limits<qint32>::max()) {
        qWarning() << "Binary::Section::intSize - out of range" << m_length;
        return 0;
    }
    return int(m_length);
}

QDebug operator<<(QDebug debug, const Section &section)
{
    // The sign is written apart from the hex digits, so the null section reads "@ 0x-1 bytes 0".
    const QString offset = section.offset() < 0 ? QStringLiteral("-%1").arg(-section.offset(), 0, 16)
                                                : QStringLiteral("%1").arg(section.offset(), 0, 16);
    debug << QStringLiteral("@ 0x%1 bytes %2").arg(offset).arg(section.length());
    return debug;
}

} // namespace Binary
