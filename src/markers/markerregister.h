#pragma once

#include <QObject>

namespace Markers {

//! Carries the servers' marker and log-entry announcements to the views that
//! show them. `local` says whether this client made the change; every emission
//! passes false, so receivers treat each signal as a change made elsewhere.
class MarkerRegister : public QObject
{
    Q_OBJECT

public:
    static MarkerRegister *instance();

    void notifySequenceMarkerAdded(int sequenceId, int sequenceMarkerId, bool local);
    void notifySequenceMarkerUpdated(int sequenceMarkerId, bool local);
    void notifySequenceMarkerDeleted(int sequenceMarkerId, bool local);
    void notifyClipMarkerAdded(int captureId, bool local);
    void notifyClipMarkerUpdated(int captureMarkerId, bool local);
    void notifyClipMarkerDeleted(int captureMarkerId, bool local);
    void notifyClipLogEntryAdded(int captureId, int logId);
    void notifyClipLogEntryUpdated(int captureId, int logId);
    void notifyClipLogEntryDeleted(int captureId, int logId);

signals:
    void sequenceMarkerAdded(int sequence_id, int sequence_marker_id, bool local);
    void sequenceMarkerUpdated(int sequence_marker_id, bool local);
    void sequenceMarkerDeleted(int sequence_marker_id, bool local);
    void clipMarkerAdded(int capture_id, bool local);
    void clipMarkerUpdated(int capture_marker_id, bool local);
    void clipMarkerDeleted(int capture_marker_id, bool local);
    void clipLogEntryAdded(int capture_id, int log_id);
    void clipLogEntryUpdated(int capture_id, int log_id);
    void clipLogEntryDeleted(int capture_id, int log_id);

private:
    MarkerRegister() = default;
};

} // namespace Markers
