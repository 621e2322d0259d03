#pragma once

#include <QColor>
#include <QKeySequence>
#include <QList>
#include <QString>
#include <QVariantMap>

namespace Markers {

//! One of the user's ready-made markers: a colour and a comment, reached through
//! the shortcut command `shortcutKey` (whose key sequence is kept by the shortcut
//! registry, not with the marker).
struct PredefinedMarker
{
    QColor colour;
    QString comment;
    QString shortcutKey;
    QKeySequence keySequence;
};

//! The stored predefined markers, each with its command in the shortcut
//! registry (registered, reserved and kept off the toolbars when new).
QList<PredefinedMarker> predefinedMarkers();
//! Stores the list; each marker's command key follows from its position.
void savePredefinedMarkers(const QList<PredefinedMarker> &markers);
//! The list as savePredefinedMarkers stores it: two lists that give the same
//! are the same to every reader.
QVariantList storedPredefinedMarkers(const QList<PredefinedMarker> &markers);
//! The command key of the marker at \a position.
QString predefinedMarkerKey(int position);
//! The list a stored text holds (no registry involved); empty for text that is
//! no JSON array. Members that are missing read as empty values.
QList<PredefinedMarker> parsePredefinedMarkers(const QString &text);
//! One marker as the stored list holds it, under the command key \a shortcutKey.
QVariantMap storedPredefinedMarker(const PredefinedMarker &marker, const QString &shortcutKey);

} // namespace Markers
