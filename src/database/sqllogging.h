#pragma once

#include <QString>

namespace Kelm {
class OldCaptureMarker;
}

namespace SQL::Logging {
//! The condition text for a set of log-entry source flags; empty for none.
QString sourceFilter(int sources);
//! Log entries of a capture, of the given sources when not 0; -1 on failure.
int logEntryCount(int chainId, int sources);
bool moveLogEntriesBetweenCaptures(int fromChainId, int toChainId);
} // namespace SQL::Logging

namespace SQL::Markers {
int markerCount(int chainId);
bool moveMarkersBetweenCaptures(int fromChainId, int toChainId);
} // namespace SQL::Markers

namespace Kelm::Marker {
//! Stores a new capture marker with its custom values; the record gets its id
//! and uuid.
bool addCaptureMarker(Kelm::OldCaptureMarker &marker);
} // namespace Kelm::Marker
