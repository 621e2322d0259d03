#include "util/buildinfo.h"

#include "util/buildinfo_p.h"
#include "util/version.h"

// The version and release date are those of this release; the build id, time
// and kind come from the build itself (util/buildinfo_p.h).
#ifndef KELM_PROGRAM_VERSION
#define KELM_PROGRAM_VERSION "2023.1"
#endif
#ifndef KELM_RELEASE_DATE
#define KELM_RELEASE_DATE "2023.03.06"
#endif

namespace BuildInfo {

QString applicationVersion()
{
    return QStringLiteral("%1 - %2")
        .arg(Version::current().toString(), buildDateTime().toString(Qt::TextDate));
}

QString programVersionText()
{
    return QStringLiteral(KELM_PROGRAM_VERSION);
}

QString buildId()
{
    return QString::fromLatin1(Stamp::buildId);
}

QDateTime buildDateTime()
{
    static const QDateTime when =
        QDateTime::fromString(QString::fromLatin1(Stamp::buildTime), QStringLiteral("dd/MM/yyyy-hh:mm"));
    return when;
}

QString buildKind()
{
    return QString::fromLatin1(Stamp::buildKind).replace(QLatin1Char('_'), QLatin1Char(' '));
}

QDate releaseDate()
{
    static const QDate date = QDate::fromString(QStringLiteral(KELM_RELEASE_DATE), QStringLiteral("yyyy.MM.dd"));
    return date;
}

} // namespace BuildInfo
