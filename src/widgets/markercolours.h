#pragma once

#include <QColor>
#include <QList>

//! The editing-system type the client prepares its exports and colours for, and
//! the marker colours such systems can show. Plain data: every colour chooser
//! of the client takes its choices from here.
namespace NLE {

//! Always 0: nothing in the client changes the type.
int currentType();
//! The palette of the current type.
QList<QColor> markerColours();
//! The palette of a type; every type but 1, 2 and 8 has the default palette.
QList<QColor> markerColoursForType(int type);
//! Every colour any palette holds, each once.
QList<QColor> allMarkerColours();
//! The number of a marker colour in an xmeml "pproColor" element; 0 writes none.
quint32 markerColourNumber(const QColor &colour);

} // namespace NLE
