#include "logging/logentrymessages.h"

#include "util/variantnumber.h"

#include <QDebug>
#include <QVariantMap>

#include <limits>

namespace Logging {

namespace {

//! An id as the message carries it: a whole number from 1 within 32 bits.
bool idFrom(const QVariant &value, int *id)
{
    qint64 number = 0;
    if (!Util::variantToInteger(value, number) || number < 1 || number > std::numeric_limits<qint32>::max())
        return false;
    *id = int(number);
    return true;
}

} // namespace

LogEntryMessages::LogEntryMessages(QObject *parent) : QObject(parent)
{
}

LogEntryMessages::~LogEntryMessages() = default;

bool LogEntryMessages::handleMessage(const QString &key, const QVariant &value)
{
    static const QString prefix = QStringLiteral("capture:logging:");
    if (!key.startsWith(prefix))
        return false;
    const QString change = key.mid(prefix.size());
    if (change != QLatin1String("added") && change != QLatin1String("updated") && change != QLatin1String("deleted"))
        return false;
    const QVariantMap map = value.toMap();
    int captureId = 0;
    int dbId = 0;
    if (!idFrom(map.value(QStringLiteral("capture_id")), &captureId)
        || !idFrom(map.value(QStringLiteral("log_entry_id")), &dbId)) {
        qWarning() << "LogEntryMessages::handleMessage: no ids in" << key;
        return false;
    }
    if (change == QLatin1String("added"))
        emit clipLogEntryAdded(captureId, dbId);
    else if (change == QLatin1String("updated"))
        emit clipLogEntryUpdated(captureId, dbId);
    else
        emit clipLogEntryDeleted(captureId, dbId);
    return true;
}

} // namespace Logging
