#pragma once

#include "assets/clip.h"
#include "media/timecode.h"

#include <QFileInfo>
#include <QString>

//! The file of a dragged clip range or log entry: an AAF file built by the
//! metadata server for multi-file MXF media, an FCP clip file otherwise.
//! A log entry id that is not a valid id means a plain subclip.
QFileInfo buildSubClipFile(Kelm::ClipPtr clip, int logEntryId, const Media::Timecode &in, const Media::Timecode &out,
                           const QString &name, const QString &comment);
//! The server-side name of an unnamed subclip: the clip's name and a count
//! that goes up for the whole run.
QString nextSubClipName(const QString &clipName);
