#pragma once

// The editing-system type in force (NLE::currentType) is kept with the palettes.
#include "widgets/markercolours.h"

//! The drag settings the start-up reads once, before any window exists, and
//! everything else only reads (all on the GUI thread).
namespace NLE {

bool isDragGroupEnabled();
void setDragGroupEnabled(bool enabled);
bool fcpDragAnamorphic();
void setFcpDragAnamorphic(bool anamorphic);
//! Drags to editing systems are always on in this program.
bool nleDragEnabled();

} // namespace NLE
