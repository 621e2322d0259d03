#pragma once

#include "markers/markerlistentry.h"
#include "widgets/kelmcmd.h"

//! Removes a marker through the markers panel; undo brings it back under its
//! local id with the values it had.
class KelmCmdRemoveSequenceMarker : public KelmCmd
{
public:
    explicit KelmCmdRemoveSequenceMarker(int id);

protected:
    void doUndo() override;
    void doRedo() override;

private:
    Markers::MarkerListEntry m_entry;
};
