/*
 * Keeps two drag settings in unlocked process-wide variables: until a setter runs, group dragging
 * is off and anamorphic is on.
 */
#include "nle/dragflags.h"

namespace NLE {

namespace {

bool s_dragGroup = false;
bool s_anamorphic = true;

} // namespace

bool isDragGroupEnabled() { return s_dragGroup; }
void setDragGroupEnabled(bool enabled) { s_dragGroup = enabled; }
bool fcpDragAnamorphic() { return s_anamorphic; }
void setFcpDragAnamorphic(bool anamorphic) { s_anamorphic = anamorphic; }
bool nleDragEnabled() { return true; }

} // namespace NLE
