#pragma once

#include <QString>
#include <QVariant>

namespace DeviceControl {

//! One crosspoint of a router to set: which input feeds which output, on which levels.
struct Crosspoint
{
    //! Exactly "output-id", "input-id" and "levels".
    QVariant toJSON() const;

    qint32 outputId = -1;
    qint32 inputId = -1;
    QString levels;
};

} // namespace DeviceControl
