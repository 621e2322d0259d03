#include "util/buildinfo.h"

#include "util/version.h"

// The build may supply its own identity; these are the values of this release.
#ifndef KELM_PROGRAM_VERSION
#define KELM_PROGRAM_VERSION "2023.1"
#endif
#ifndef KELM_BUILD_TIME
#define KELM_BUILD_TIME "12/10/2023-16:45"
#endif
#ifndef KELM_BUILD_ID
#define KELM_BUILD_ID "20231012.163932.65vi442"
#endif
#ifndef KELM_BUILD_KIND
#define KELM_BUILD_KIND "release"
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
    return QStringLiteral(KELM_BUILD_ID);
}

QDateTime buildDateTime()
{
    static const QDateTime when =
        QDateTime::fromString(QStringLiteral(KELM_BUILD_TIME), QStringLiteral("dd/MM/yyyy-hh:mm"));
    return when;
}

QString buildKind()
{
    return QStringLiteral(KELM_BUILD_KIND).replace(QLatin1Char('_'), QLatin1Char(' '));
}

QDate releaseDate()
{
    static const QDate date = QDate::fromString(QStringLiteral(KELM_RELEASE_DATE), QStringLiteral("yyyy.MM.dd"));
    return date;
}

} // namespace BuildInfo
