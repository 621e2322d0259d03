/*
 * Converts field orders to text and back and sorts them into progressive and interlaced; undefined
 * is neither. The functions take plain ints, so numbers outside the enum are accepted too.
 */
#include "media/fielddominance.h"

#include <QDebug>

namespace Media {

QString fieldDominanceName(int dominance)
{
    switch (dominance) {
    case DominanceUndefined:
        return QStringLiteral("undefined");
    case DominanceProgressive:
        return QStringLiteral("progressive");
    case DominanceTopFieldFirst:
        return QStringLiteral("top field first");
    case DominanceBottomFieldFirst:
        return QStringLiteral("bottom field first");
    // DominanceProgressiveUnnamed (2) ends here as well, although isProgressiveDominance() accepts
    // it.
    default:
        return QStringLiteral("error");
    }
}

FieldDominance fieldDominanceFromName(const QString &name)
{
    if (name == QLatin1String("progressive"))
        return DominanceProgressive;
    if (name == QLatin1String("top field first"))
        return DominanceTopFieldFirst;
    if (name == QLatin1String("bottom field first"))
        return DominanceBottomFieldFirst;
    // "error" gives undefined too, so 2 turned into text and back becomes 0.
    return DominanceUndefined;
}

bool isProgressiveDominance(int dominance)
{
    return dominance == DominanceProgressive || dominance == DominanceProgressiveUnnamed;
}

bool isInterlacedDominance(int dominance)
{
    return dominance == DominanceTopFieldFirst || dominance == DominanceBottomFieldFirst;
}

QDebug operator<<(QDebug debug, FieldDominance dominance)
{
    // Undoes noquote() on return, so the caller's stream keeps its quoting.
    QDebugStateSaver saver(debug);
    debug.noquote() << fieldDominanceName(dominance);
    return debug;
}

} // namespace Media
