#pragma once

#include <QColor>
#include <QString>

//! The words by which log-entry and marker documents name colours. The table
//! holds every colour of the marker palettes (widgets/markercolours.h), so a
//! colour a user can pick always has a word.
namespace AssetIO {

//! The word of the colour (exact colour equality), or an empty text with a warning.
QString markerColourName(const QColor &colour);
//! The word of Avid's eight-colour marker lists; magenta and dark magenta both
//! give "magenta"; any other colour an empty text with a warning.
QString avidMarkerColourName(const QColor &colour);
//! The colour of a word (any case, trimmed), or of a colour text that names a
//! colour of the table; an invalid colour otherwise.
QColor markerColourFromName(const QString &name);

} // namespace AssetIO
