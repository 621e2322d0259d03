#pragma once

#include <QByteArray>
#include <QString>

namespace Kelm {

//! What an interchange export gives back: a file name, the AAF file's bytes and a
//! further text the exports leave empty. All empty after a failure.
struct InterchangeResult
{
    QString fileName;
    QByteArray data;
    QString text;
};

} // namespace Kelm
