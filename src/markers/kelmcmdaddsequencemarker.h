#pragma once

#include "markers/markerlistentry.h"
#include "widgets/kelmcmd.h"

//! Adds a marker through the markers panel; undo removes it again.
class KelmCmdAddSequenceMarker : public KelmCmd
{
public:
    explicit KelmCmdAddSequenceMarker(const Markers::MarkerListEntry &entry);

protected:
    void doUndo() override;
    void doRedo() override;

private:
    Markers::MarkerListEntry m_entry;
};
