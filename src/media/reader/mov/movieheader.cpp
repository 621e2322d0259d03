#include "media/reader/mov/movieheader.h"

#include <QTimeZone>

namespace Mov {

QDateTime MovieHeader::timeFromFile(quint64 seconds)
{
    if (seconds == 0)
        return QDateTime();
    // Beyond the year 9999 no date-time is valid; such a stamp is damage.
    if (seconds > quint64(255) * 365 * 24 * 3600 * 32)
        return QDateTime();
    static const QDateTime epoch(QDate(1904, 1, 1), QTime(0, 0), Qt::UTC);
    return epoch.addSecs(qint64(seconds));
}

} // namespace Mov
