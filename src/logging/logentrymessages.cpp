/*
 * Turns a system message into one of three signals, or into none. parse() only reads the key and
 * the value; handleMessage() emits from its result and returns true only when a signal went out.
 */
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
    // The range is checked in 64 bits before narrowing, so 2147483648 is refused instead of
    // turning into another number. A refused value leaves *id untouched, which for parse() means
    // the 0 it started with.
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

LogEntryMessages::Message LogEntryMessages::parse(const QString &key, const QVariant &value)
{
    static const struct
    {
        const char *key;
        Message::Change change;
    } keys[] = { { "capture:logging:added", Message::Added },
                 { "capture:logging:updated", Message::Updated },
                 { "capture:logging:deleted", Message::Deleted } };
    Message message;
    for (const auto &known : keys) {
        if (key == QLatin1String(known.key))
            message.change = known.change;
    }
    if (message.change == Message::None)
        return message;
    // A value that is no map converts to an empty one, so both ids stay 0 and hasIds() fails. One
    // bad id does not stop the other from being read.
    const QVariantMap map = value.toMap();
    idFrom(map.value(QStringLiteral("capture_id")), &message.captureId);
    idFrom(map.value(QStringLiteral("log_entry_id")), &message.logEntryId);
    return message;
}

bool LogEntryMessages::handleMessage(const QString &key, const QVariant &value)
{
    const Message message = parse(key, value);
    if (message.change == Message::None)
        return false;
    if (!message.hasIds()) {
        qWarning() << "LogEntryMessages::handleMessage: no ids in" << key;
        return false;
    }
    if (message.change == Message::Added)
        emit clipLogEntryAdded(message.captureId, message.logEntryId);
    else if (message.change == Message::Updated)
        emit clipLogEntryUpdated(message.captureId, message.logEntryId);
    else
        emit clipLogEntryDeleted(message.captureId, message.logEntryId);
    return true;
}

} // namespace Logging
