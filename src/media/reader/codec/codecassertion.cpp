/*
 * Builds one line of text from a message, a line number and a source path, logs it as a warning
 * and, in the two raising forms, throws the same text as a KelmError.
 */
#include "media/reader/codec/codecassertion.h"

#include "util/kelmerror.h"

#include <QDebug>

namespace Media {

void raiseAssertion(int line, const char *path)
{
    const QString text = QStringLiteral("Kelm Assertion at: %1%2").arg(line).arg(QLatin1String(path));
    qWarning().noquote() << text;
    throw Exceptions::KelmError(text);
}

void raiseAssertion(const QString &message, int line, const char *path)
{
    const QString text = QStringLiteral("%1 at: %2%3").arg(message).arg(line).arg(QLatin1String(path));
    qWarning().noquote() << text;
    throw Exceptions::KelmError(text);
}

void warnAssertion(const QString &message, int line, const char *path)
{
    qWarning().noquote() << QStringLiteral("%1 at: %2%3").arg(message).arg(line).arg(QLatin1String(path));
}

} // namespace Media
