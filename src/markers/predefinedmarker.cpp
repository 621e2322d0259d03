/*
 * Bridges the stored text of the predefined markers and the shortcut registry. Reading parses the
 * text, makes each marker's command key lie in the markers' group, then takes the key sequence
 * from the registry, adding commands it does not hold yet. Writing goes the other way, but leaves
 * key sequences out and derives every command key from the marker's place in the list.
 */
#include "markers/predefinedmarker.h"

#include "shortcuts/shortcuts.h"
#include "shortcuts/shortcutssandbox.h"
#include "util/json.h"
#include "util/settings.h"

#include <QAction>
#include <QCoreApplication>

namespace Markers {

namespace {

const Settings::Key predefinedKey("predefined_marks");
const Settings::Key descKey("desc");
const Settings::Key slashKey("/");

Settings::Key storedKey()
{
    return Settings::Key(Settings::Key(predefinedKey, slashKey), descKey);
}

} // namespace

QString predefinedMarkerKey(int position)
{
    return ShortCutsSandbox::predefinedMarkersGroup() + QStringLiteral("/marker_") + QString::number(position);
}

QList<PredefinedMarker> predefinedMarkers()
{
    // A missing setting reads as an empty string, which parses to an empty list.
    const QString text = Settings::instance()->value(storedKey(), QString(), Settings::DatabaseStore).toString();
    QList<PredefinedMarker> markers = parsePredefinedMarkers(text);
    ShortCuts *registry = ShortCuts::instance();
    int number = 0;
    for (int i = 0; i < markers.size(); ++i) {
        PredefinedMarker &marker = markers[i];
        // A stored key outside the predefined markers' own group would hand a
        // marker another command's keys.
        if (marker.shortcutKey.section(QLatin1Char('/'), 0, 1) != ShortCutsSandbox::predefinedMarkersGroup())
            marker.shortcutKey = predefinedMarkerKey(i);
        // A command already registered keeps its keys, and the marker only copies them. A new one
        // starts without keys, and if the registry refuses it the marker's sequence stays empty.
        const ShortCutAction existing = registry->shortCut(marker.shortcutKey);
        if (existing.isValid()) {
            marker.keySequence = existing.action->shortcut();
            continue;
        }
        const QString title = QCoreApplication::translate("QObject", "Predefined marker ") + QString::number(number++);
        if (registry->addShortCut(marker.shortcutKey, title, marker.comment, QIcon(), QKeySequence())) {
            registry->setReserved(marker.shortcutKey, true);
            registry->setToolbarAllowed(marker.shortcutKey, false);
            marker.keySequence = registry->shortCut(marker.shortcutKey).action->shortcut();
        }
    }
    return markers;
}

QVariantList storedPredefinedMarkers(const QList<PredefinedMarker> &markers)
{
    QVariantList list;
    // The marker's own shortcutKey is ignored here: after a reorder, the third marker is stored
    // under the key ending in marker_2, whatever key it had before.
    for (int i = 0; i < markers.size(); ++i)
        list.append(storedPredefinedMarker(markers.at(i), predefinedMarkerKey(i)));
    return list;
}

void savePredefinedMarkers(const QList<PredefinedMarker> &markers)
{
    Settings::instance()->setValue(storedKey(), QString::fromUtf8(Util::JSON::toJson(storedPredefinedMarkers(markers))),
                                   Settings::DatabaseStore, Settings::Plain);
}

} // namespace Markers
