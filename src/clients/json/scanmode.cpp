#include "clients/json/scanmode.h"

#include <QDebug>

namespace {

const char *const names[] = { "normal", "quick", "full" };

} // namespace

ScanMode::Value ScanMode::fromDatabaseValue(const QString &text)
{
    for (int i = 0; i < 3; ++i) {
        if (text == QLatin1String(names[i]))
            return Value(i);
    }
    qWarning() << "ScanMode::fromDatabaseValue bad value" << text;
    return Normal;
}

QString ScanMode::toDatabaseValue(int value)
{
    return value >= 0 && value < 3 ? QString::fromLatin1(names[value]) : QString();
}
