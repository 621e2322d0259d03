/*
 * Process-wide hub that turns a notify call into the Qt signal of the matching name with its
 * arguments unchanged. It keeps no state and filters nothing, so MarkerMessages checks ids
 * beforehand and receivers such as MarkersModel decide whether a change concerns them.
 */
#include "markers/markerregister.h"

namespace Markers {

MarkerRegister *MarkerRegister::instance()
{
    // Created on first use, once even if threads race for it, and never deleted, so calls made
    // late during shutdown still find a live object.
    static MarkerRegister *reg = new MarkerRegister;
    return reg;
}

void MarkerRegister::notifySequenceMarkerAdded(int sequenceId, int sequenceMarkerId, bool local)
{
    emit sequenceMarkerAdded(sequenceId, sequenceMarkerId, local);
}

void MarkerRegister::notifySequenceMarkerUpdated(int sequenceMarkerId, bool local)
{
    emit sequenceMarkerUpdated(sequenceMarkerId, local);
}

void MarkerRegister::notifySequenceMarkerDeleted(int sequenceMarkerId, bool local)
{
    emit sequenceMarkerDeleted(sequenceMarkerId, local);
}

void MarkerRegister::notifyClipMarkerAdded(int captureId, bool local)
{
    emit clipMarkerAdded(captureId, local);
}

void MarkerRegister::notifyClipMarkerUpdated(int captureMarkerId, bool local)
{
    emit clipMarkerUpdated(captureMarkerId, local);
}

void MarkerRegister::notifyClipMarkerDeleted(int captureMarkerId, bool local)
{
    emit clipMarkerDeleted(captureMarkerId, local);
}

void MarkerRegister::notifyClipLogEntryAdded(int captureId, int logId)
{
    emit clipLogEntryAdded(captureId, logId);
}

void MarkerRegister::notifyClipLogEntryUpdated(int captureId, int logId)
{
    emit clipLogEntryUpdated(captureId, logId);
}

void MarkerRegister::notifyClipLogEntryDeleted(int captureId, int logId)
{
    emit clipLogEntryDeleted(captureId, logId);
}

} // namespace Markers
