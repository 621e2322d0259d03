#pragma once

#include "markers/markerlistentry.h"
#include "widgets/kelmcmd.h"

//! Changes a marker's time, colour and comment through the markers panel. A
//! command that changes nothing is invalid; following time changes of one
//! marker merge into one step.
class KelmCmdUpdateSequenceMarker : public KelmCmd
{
public:
    KelmCmdUpdateSequenceMarker(int id, const Media::Timecode &time, const QColor &colour, const QString &comment);

    bool mergeWith(const QUndoCommand *other) override;

protected:
    void doUndo() override;
    void doRedo() override;

private:
    void apply(const Media::Timecode &time, const QColor &colour, const QString &comment);

    Markers::MarkerListEntry m_old;
    Media::Timecode m_time;
    QColor m_colour;
    QString m_comment;
};
