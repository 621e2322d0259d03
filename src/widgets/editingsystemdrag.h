#pragma once

#include "media/timecode.h"

#include <QString>

#include <functional>

//! How panels below the editing-system export ask it for the file of a dragged
//! range: the export registers the maker at start-up; until then drags carry
//! no such file.
namespace EditingSystemDrag {

//! The path of the file made for the clip's range (a log entry's when its id
//! is valid, else a plain subclip); empty when none was made.
using RangeFile = std::function<QString(int clipId, int logEntryId, const Media::Timecode &in,
                                        const Media::Timecode &out, const QString &name, const QString &comment)>;

//! An empty function removes the registered one.
void setRangeFile(const RangeFile &make);
QString rangeFile(int clipId, int logEntryId, const Media::Timecode &in, const Media::Timecode &out,
                  const QString &name, const QString &comment);

} // namespace EditingSystemDrag
