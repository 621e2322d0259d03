#include "nle/aafprogress.h"

#include <QStringList>

AafProgress AafProgress::parse(const QString &value)
{
    AafProgress progress;
    const QStringList parts = value.split(QLatin1Char(':'));
    bool ok = false;
    const int percent = parts.value(0).trimmed().toInt(&ok, 10);
    progress.percent = ok ? qBound(0, percent, 100) : 0;
    progress.message = parts.value(1);
    progress.file = parts.mid(2).join(QLatin1Char(':'));
    return progress;
}
