/*
 * Prints a tag in hexadecimal and leaves the caller's stream formatting as it was.
 */
#include "media/reader/mxf/localtag.h"

#include <QDebug>

namespace Mxf {

QDebug operator<<(QDebug debug, const LocalTag &tag)
{
    // Undoes noquote() on return.
    QDebugStateSaver saver(debug);
    debug.noquote() << QStringLiteral("0x%1").arg(tag.value(), 4, 16, QLatin1Char('0'));
    return debug;
}

} // namespace Mxf
