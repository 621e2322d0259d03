#include "nle/aafprogress.h"

#include <QStringList>

AafProgress AafProgress::parse(const QString &value)
{
    AafProgress progress;
    // Cut at the first two colons only: the file's name keeps its own, and a
    // text of a great many colons is not split into as many parts.
    const int first = value.indexOf(QLatin1Char(':'));
    const int second = first < 0 ? -1 : value.indexOf(QLatin1Char(':'), first + 1);
    bool ok = false;
    const int percent = value.leftRef(first).trimmed().toInt(&ok, 10);
    progress.percent = ok ? qBound(0, percent, 100) : 0;
    if (first >= 0)
        progress.message = second < 0 ? value.mid(first + 1) : value.mid(first + 1, second - first - 1);
    if (second >= 0)
        progress.file = value.mid(second + 1);
    return progress;
}
