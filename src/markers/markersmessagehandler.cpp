#include "markers/markersmessagehandler.h"

#include "database/databaseutil.h"
#include "markers/markerregister.h"
#include "services/messages/systemmessagehandler.h"
#include "util/variantnumber.h"

#include <QVariantMap>

#include <limits>

namespace {

enum Group { SequenceMarker, CaptureMarker, CaptureLogging };
enum Change { Added, Updated, Deleted };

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
    { "capture:logging:added", CaptureLogging, Added },    { "capture:logging:updated", CaptureLogging, Updated },
    { "capture:logging:deleted", CaptureLogging, Deleted },
};

} // namespace

MarkersMessageHandler::MarkersMessageHandler(QObject *parent) : QObject(parent)
{
    SystemMessageHandler::systemMessages()->registerHandler(this);
}

MarkersMessageHandler::~MarkersMessageHandler()
{
    // A receiver left registered would be called after it is gone.
    SystemMessageHandler::systemMessages()->unregisterHandler(this);
}

int MarkersMessageHandler::idFrom(const QVariant &value)
{
    qint64 number = 0;
    if (!Util::variantToInteger(value, number) || number < std::numeric_limits<int>::min()
        || number > std::numeric_limits<int>::max())
        return 0;
    return int(number);
}

bool MarkersMessageHandler::handleMessage(const QString &key, const QVariant &value)
{
    const MessageKind *kind = nullptr;
    for (const MessageKind &candidate : kinds) {
        if (key == QLatin1String(candidate.key)) {
            kind = &candidate;
            break;
        }
    }
    if (!kind)
        return false;
    const QVariantMap map = value.toMap();
    Markers::MarkerRegister *reg = Markers::MarkerRegister::instance();
    switch (kind->group) {
    case SequenceMarker: {
        const int sequenceId = idFrom(map.value(QStringLiteral("sequence_id")));
        const int markerId = idFrom(map.value(QStringLiteral("sequence_marker_id")));
        if (kind->change == Added && DatabaseUtil::isValidId(sequenceId))
            reg->notifySequenceMarkerAdded(sequenceId, markerId, false);
        else if (kind->change == Updated && DatabaseUtil::isValidId(markerId))
            reg->notifySequenceMarkerUpdated(markerId, false);
        else if (kind->change == Deleted && DatabaseUtil::isValidId(markerId))
            reg->notifySequenceMarkerDeleted(markerId, false);
        break;
    }
    case CaptureMarker: {
        const int captureId = idFrom(map.value(QStringLiteral("capture_id")));
        const int markerId = idFrom(map.value(QStringLiteral("marker_id")));
        if (!DatabaseUtil::isValidId(captureId) || !DatabaseUtil::isValidId(markerId))
            break;
        if (kind->change == Added)
            reg->notifyClipMarkerAdded(captureId, false);
        else if (kind->change == Updated)
            reg->notifyClipMarkerUpdated(markerId, false);
        else
            reg->notifyClipMarkerDeleted(markerId, false);
        break;
    }
    case CaptureLogging: {
        const int captureId = idFrom(map.value(QStringLiteral("capture_id")));
        const int entryId = idFrom(map.value(QStringLiteral("log_entry_id")));
        if (!DatabaseUtil::isValidId(captureId) || !DatabaseUtil::isValidId(entryId))
            break;
        if (kind->change == Added)
            reg->notifyClipLogEntryAdded(captureId, entryId);
        else if (kind->change == Updated)
            reg->notifyClipLogEntryUpdated(captureId, entryId);
        else
            reg->notifyClipLogEntryDeleted(captureId, entryId);
        break;
    }
    }
    return true;
}
