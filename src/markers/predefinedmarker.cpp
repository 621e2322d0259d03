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

// Member names of the stored objects: marked for translation like the rest of
// the program's static texts, but written as they stand.
const char *const colourMember = QT_TRANSLATE_NOOP("QObject", "colour");
const char *const commentMember = QT_TRANSLATE_NOOP("QObject", "comment");
const char *const shortcutMember = QT_TRANSLATE_NOOP("QObject", "shortcut");

Settings::Key storedKey()
{
    return Settings::Key(Settings::Key(predefinedKey, slashKey), descKey);
}

} // namespace

QString predefinedMarkerKey(int position)
{
    return ShortCutsSandbox::predefinedMarkersGroup() + QStringLiteral("/marker_") + QString::number(position);
}

QList<PredefinedMarker> parsePredefinedMarkers(const QString &text)
{
    QList<PredefinedMarker> markers;
    if (text.trimmed().isEmpty())
        return markers;
    const QVariant parsed = Util::JSON::fromString(text);
    if (parsed.userType() != QMetaType::QVariantList)
        return markers;
    for (const QVariant &element : parsed.toList()) {
        const QVariantMap map = element.toMap();
        PredefinedMarker marker;
        const QVariant colour = map.value(QLatin1String(colourMember));
        if (colour.userType() == QMetaType::QString)
            marker.colour = QColor(colour.toString());
        else if (colour.canConvert<QColor>())
            marker.colour = colour.value<QColor>();
        marker.comment = map.value(QLatin1String(commentMember)).toString();
        marker.shortcutKey = map.value(QLatin1String(shortcutMember)).toString();
        markers.append(marker);
    }
    return markers;
}

QList<PredefinedMarker> predefinedMarkers()
{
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

void savePredefinedMarkers(const QList<PredefinedMarker> &markers)
{
    QVariantList list;
    for (int i = 0; i < markers.size(); ++i) {
        QVariantMap map;
        map.insert(QLatin1String(colourMember), markers.at(i).colour.name());
        map.insert(QLatin1String(commentMember), markers.at(i).comment);
        map.insert(QLatin1String(shortcutMember), predefinedMarkerKey(i));
        list.append(map);
    }
    Settings::instance()->setValue(storedKey(), QString::fromUtf8(Util::JSON::toJson(list)), Settings::DatabaseStore,
                                   Settings::Plain);
}

} // namespace Markers
