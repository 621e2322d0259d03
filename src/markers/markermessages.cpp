/*
 * Maps system-message keys to notifications on MarkerRegister. handle() tries its own table of
 * marker messages first and gives other keys to the log-entry parser. Its result tells whether the
 * key is known, not whether something was emitted, so a message with bad ids still counts as
 * handled.
 */
#include "markers/markermessages.h"

#include "logging/logentrymessages.h"
#include "markers/markerregister.h"
#include "util/variantnumber.h"

#include <QVariantMap>

namespace Markers {

namespace MarkerMessages {

namespace {

enum Group { SequenceMarker, CaptureMarker };
enum Change { Added, Updated, Deleted };

// One row of the lookup table: the exact key with the kind of marker and the change it stands for,
// so that handle() can branch on values and not on strings.
struct MessageKind
{
    const char *key;
    Group group;
    Change change;
};

const MessageKind kinds[] = {
    { "sequence:marker:added", SequenceMarker, Added },   { "sequence:marker:updated", SequenceMarker, Updated },
    { "sequence:marker:deleted", SequenceMarker, Deleted }, { "capture:marker:added", CaptureMarker, Added },
    { "capture:marker:updated", CaptureMarker, Updated },  { "capture:marker:deleted", CaptureMarker, Deleted },
};

//! The log-entry messages, read as the logging model's own receiver reads them.
void notifyLogEntryChange(const Logging::LogEntryMessages::Message &message)
{
    using Message = Logging::LogEntryMessages::Message;
    if (!message.hasIds())
        return;
    Markers::MarkerRegister *reg = Markers::MarkerRegister::instance();
    // handle() has already turned away None, so the final branch takes what is neither Added nor
    // Updated.
    if (message.change == Message::Added)
        reg->notifyClipLogEntryAdded(message.captureId, message.logEntryId);
    else if (message.change == Message::Updated)
        reg->notifyClipLogEntryUpdated(message.captureId, message.logEntryId);
    else
        reg->notifyClipLogEntryDeleted(message.captureId, message.logEntryId);
}

//! Ids are whole numbers from 1, as the database gives them.
bool isId(int id)
{
    return id > 0;
}

} // namespace

// Zero can stand for failure because isId() rejects everything below 1; a negative number is
// returned as it is and fails the same test.
int idFrom(const QVariant &value)
{
    int number = 0;
    return Util::variantToInt(value, number) ? number : 0;
}

bool handle(const QString &key, const QVariant &value)
{
    const MessageKind *kind = nullptr;
    for (const MessageKind &candidate : kinds) {
        if (key == QLatin1String(candidate.key)) {
            kind = &candidate;
            break;
        }
    }
    if (!kind) {
        const Logging::LogEntryMessages::Message logEntry = Logging::LogEntryMessages::parse(key, value);
        if (logEntry.change == Logging::LogEntryMessages::Message::None)
            return false;
        notifyLogEntryChange(logEntry);
        return true;
    }
    // A value that is not a map yields an empty one, so the ids below read as 0 and nothing is
    // emitted.
    const QVariantMap map = value.toMap();
    Markers::MarkerRegister *reg = Markers::MarkerRegister::instance();
    switch (kind->group) {
    case SequenceMarker: {
        const int sequenceId = idFrom(map.value(QStringLiteral("sequence_id")));
        const int markerId = idFrom(map.value(QStringLiteral("sequence_marker_id")));
        // An addition needs just the sequence id, since MarkersModel answers it by resyncing the
        // whole sequence; markerId may be 0 here. Updates and deletions name one marker and need
        // its id.
        if (kind->change == Added && isId(sequenceId))
            reg->notifySequenceMarkerAdded(sequenceId, markerId, false);
        else if (kind->change == Updated && isId(markerId))
            reg->notifySequenceMarkerUpdated(markerId, false);
        else if (kind->change == Deleted && isId(markerId))
            reg->notifySequenceMarkerDeleted(markerId, false);
        break;
    }
    case CaptureMarker: {
        const int captureId = idFrom(map.value(QStringLiteral("capture_id")));
        const int markerId = idFrom(map.value(QStringLiteral("marker_id")));
        // Both ids must be valid although the signals carry one of them: capture 7 without a
        // marker id emits nothing, even for an addition.
        if (!isId(captureId) || !isId(markerId))
            break;
        if (kind->change == Added)
            reg->notifyClipMarkerAdded(captureId, false);
        else if (kind->change == Updated)
            reg->notifyClipMarkerUpdated(markerId, false);
        else
            reg->notifyClipMarkerDeleted(markerId, false);
        break;
    }
    }
    return true;
}

} // namespace MarkerMessages

} // namespace Markers
