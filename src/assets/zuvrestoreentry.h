#pragma once

#include "assets/clip.h"
#include "media/timecode.h"

#include <QList>
#include <QString>

namespace Zuv {

//! A piece of a clip to restore, as a list of clips with in and out points
//! hands it over: the clip, its in and out points and an optional name.
struct ZuvRestoreEntry
{
    Kelm::ClipPtr clip;
    Media::Timecode in;
    Media::Timecode out;
    QString name;
};

using ZuvRestoreEntryList = QList<ZuvRestoreEntry>;

} // namespace Zuv
