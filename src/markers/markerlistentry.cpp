/*
 * Builds the entries that stand for markers outside the model; those made from a time or a record
 * take ids from a counter separate from Marker's.
 */
#include "markers/markerlistentry.h"

#include "data/markerdata.h"

#include <atomic>

namespace Markers {

namespace {

std::atomic<int> g_lastEntryId{ 0 };

// Registers both types during static initialisation, under the names MarkerList's signals spell
// out, as queued connections need.
const int registered = (qRegisterMetaType<MarkerListEntry>("Markers::MarkerListEntry"),
                        qRegisterMetaType<MarkerListEntryList>("Markers::MarkerListEntryList"), 0);

} // namespace

MarkerListEntry::MarkerListEntry(int id) : id(id)
{
    Q_UNUSED(registered)
}

MarkerListEntry::MarkerListEntry(const Media::Timecode &time, const QString &comment, const QColor &colour)
    : comment(comment), time(time), colour(colour), id(++g_lastEntryId)
{
}

MarkerListEntry::MarkerListEntry(const Kelm::BaseMarker &marker)
    : comment(marker.comment()), time(marker.time()), colour(marker.color()), id(++g_lastEntryId),
      m_customValues(marker.custom())
{
}

} // namespace Markers
