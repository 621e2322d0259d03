#pragma once

#include "assets/clip.h"
#include "assets/sequence.h"
#include "media/timecode.h"

#include <QList>
#include <QString>

//! One dragged item, handed over by value by the panels that start drags. It
//! stands for a clip when `clip` is set, else a sequence when `sequence` is
//! set, else a multicam clip when `multicamClips` is not empty.
struct NleDragEntry
{
    enum Kind { Nothing, Clip, Sequence, Multicam };

    QString name;
    Kelm::SequencePtr sequence;
    Kelm::ClipPtr clip;
    Kelm::ClipPtrList multicamClips;
    //! A time whose rate is null means no time is set.
    Media::Timecode in;
    Media::Timecode out;
    QString text;

    Kind kind() const
    {
        if (clip)
            return Clip;
        if (sequence)
            return Sequence;
        return multicamClips.isEmpty() ? Nothing : Multicam;
    }
};
