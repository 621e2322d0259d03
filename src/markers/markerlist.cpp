#include "markers/markerlist.h"

#include "logging/loggingmodel.h"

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
    // New log entries start as new markers do.
    Logging::LoggingModel::setNewEntryDefaults(g_newMarkerColour, g_newMarkerComment);
}

QString MarkerList::newMarkerComment()
{
    return g_newMarkerComment;
}

void MarkerList::setNewMarkerComment(const QString &comment)
{
    g_newMarkerComment = comment;
    Logging::LoggingModel::setNewEntryDefaults(g_newMarkerColour, g_newMarkerComment);
}

} // namespace Markers
