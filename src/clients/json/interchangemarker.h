#pragma once

#include <QColor>
#include <QString>
#include <QVariant>

namespace Kelm {

//! A marker that an interchange export places at a frame of the clip.
struct InterchangeMarker
{
    //! The colour as "#rrggbb".
    QVariant toJSON() const;

    qint32 frame = 0;
    QColor color;
    QString text;
};

} // namespace Kelm
