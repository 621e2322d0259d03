/*
 * Reads the connection settings over the defaults held in the struct's member initialisers, and
 * completes a semicolon-separated option string with the client time-outs it lacks.
 */
#include "database/connectionsettings.h"

#include "util/settings.h"

#include <QPair>
#include <QStringList>

namespace Database {

namespace {
const Settings::Key connectOptionsKey("database/connect-options");
const Settings::Key retryKey("database/retry-connect");
} // namespace

ConnectionSettings ConnectionSettings::read()
{
    ConnectionSettings s;
    Settings *settings = Settings::instance();
    s.connectOptions = settings->value(connectOptionsKey, s.connectOptions).toString();
    s.retry = settings->value(retryKey, s.retry).toBool();
    return s;
}

// Options already named in the string win: with "MYSQL_OPT_READ_TIMEOUT=5" in it, only the connect
// (3) and write (30) time-outs are appended. An empty string yields just the three time-outs,
// since empty parts are skipped.
QString ConnectionSettings::withTimeouts(const QString &options)
{
    QStringList parts = options.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    auto named = [&parts](const QString &name) {
        for (const QString &part : qAsConst(parts)) {
            // Only the trimmed text before the first "=" is compared, so spaces around an option's
            // name do not hide it.
            if (part.section(QLatin1Char('='), 0, 0).trimmed() == name)
                return true;
        }
        return false;
    };
    const QPair<const char *, int> timeouts[] = {
        { "MYSQL_OPT_CONNECT_TIMEOUT", connectTimeoutSeconds },
        { "MYSQL_OPT_READ_TIMEOUT", readWriteTimeoutSeconds },
        { "MYSQL_OPT_WRITE_TIMEOUT", readWriteTimeoutSeconds },
    };
    for (const auto &timeout : timeouts) {
        const QString name = QLatin1String(timeout.first);
        if (!named(name))
            parts.append(QStringLiteral("%1=%2").arg(name).arg(timeout.second));
    }
    return parts.join(QLatin1Char(';'));
}

} // namespace Database
