#include "media/audiopacking.h"

#include <QDebug>

namespace Media {

QDebug operator<<(QDebug debug, const AudioPacking &packing)
{
    QDebugStateSaver saver(debug);
    QString text = QLatin1String(packing.bigEndian() == 1 ? "be " : "le ") + QString::number(packing.bits());
    if (packing.containerBits() != packing.bits())
        text += QStringLiteral(" in %1").arg(packing.containerBits());
    if (packing.isFloat() == 1)
        text += QLatin1String(" float");
    debug.noquote() << text;
    return debug;
}

} // namespace Media
