// The text form of the stored predefined markers (declared in
// predefinedmarker.h), apart from the shortcut registry the rest of them needs.
#include "markers/predefinedmarker.h"

#include "util/json.h"

#include <QVariantMap>

namespace Markers {

namespace {

// Member names of the stored objects: marked for translation like the rest of
// the program's static texts, but written as they stand.
const char *const colourMember = QT_TRANSLATE_NOOP("QObject", "colour");
const char *const commentMember = QT_TRANSLATE_NOOP("QObject", "comment");
const char *const shortcutMember = QT_TRANSLATE_NOOP("QObject", "shortcut");

} // namespace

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

QVariantMap storedPredefinedMarker(const PredefinedMarker &marker, const QString &shortcutKey)
{
    QVariantMap map;
    map.insert(QLatin1String(colourMember), marker.colour.name());
    map.insert(QLatin1String(commentMember), marker.comment);
    map.insert(QLatin1String(shortcutMember), shortcutKey);
    return map;
}

} // namespace Markers
