#include "markers/markerlist.h"

namespace Markers {

namespace {

// Read and written on the GUI thread only.
QColor g_newMarkerColour(Qt::green);
QString g_newMarkerComment;

} // namespace

QColor MarkerList::newMarkerColour()
{
    return g_newMarkerColour;
}

void MarkerList::setNewMarkerColour(const QColor &colour)
{
    g_newMarkerColour = colour.isValid() ? colour : QColor(Qt::green);
}

QString MarkerList::newMarkerComment()
{
    return g_newMarkerComment;
}

void MarkerList::setNewMarkerComment(const QString &comment)
{
    g_newMarkerComment = comment;
}

} // namespace Markers
