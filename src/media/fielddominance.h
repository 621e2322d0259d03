#pragma once

#include <QPair>
#include <QString>

class QDebug;

namespace Media {

//! Field order of a picture. The numbers are stored in records and streams.
enum FieldDominance : qint32 {
    DominanceUndefined = 0,
    DominanceProgressive = 1,
    //! Counts as progressive but has no name.
    DominanceProgressiveUnnamed = 2,
    DominanceTopFieldFirst = 3,
    DominanceBottomFieldFirst = 4,
};

//! "undefined", "progressive", "top field first", "bottom field first", else "error".
QString fieldDominanceName(int dominance);
//! The inverse for the three real orders; any other text gives undefined.
FieldDominance fieldDominanceFromName(const QString &name);
bool isProgressiveDominance(int dominance);
bool isInterlacedDominance(int dominance);
//! The dominance a decoder gives its pictures from its encoding's (known,
//! value): undefined where the scan is not known, so that the view shows a
//! tall picture of unknown scan as one field, as an interlaced one; taking
//! it as progressive blended the two fields of an interlaced one.
inline int pictureDominance(const QPair<bool, qint32> &known)
{
    return known.first ? known.second : DominanceUndefined;
}

QDebug operator<<(QDebug debug, FieldDominance dominance);

} // namespace Media
