#pragma once

#include <QString>
#include <QVariant>

namespace Kelm {

//! One name and value that an interchange export writes into the AAF file.
struct InterchangeField
{
    QVariant toJSON() const;

    QString name;
    QString value;
};

} // namespace Kelm
