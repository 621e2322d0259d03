#pragma once

#include "assets/clip.h"
#include "assets/sequence.h"
#include "media/timecode.h"

#include <QList>
#include <QString>

//! One marked range as a drag or a restore request carries it: a clip with in
//! and out points, or a whole live sequence.
struct ClipMarkInOut
{
    QString name;
    Kelm::SequencePtr sequence;
    Kelm::ClipPtr clip;
    Media::Timecode in;
    Media::Timecode out;
    QString text;
};

//! A folder of marked ranges with its sub-folders, as a project or folder of the
//! project tree gives it.
struct ClipMarkFolder
{
    QString name;
    QList<ClipMarkFolder> folders;
    QList<ClipMarkInOut> marks;

    bool isEmpty() const { return folders.isEmpty() && marks.isEmpty(); }
};
