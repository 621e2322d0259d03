#pragma once

#include "assets/clip.h"
#include "assets/sequence.h"
#include "media/timecode.h"
#include "nle/nledragfolder.h"

#include <QFileInfo>

//! The files an editing system receives when clips, ranges, log entries,
//! sequences, multicam groups or folders are dragged out of the program. Each
//! writes one file into the run's private drag folder and gives it; an empty
//! QFileInfo means no file. Everything runs on the GUI thread.
namespace NLE {

QFileInfo createMasterClipFile(Kelm::ClipPtr clip);
bool canCreateMasterClipFile(Kelm::ClipPtr clip);
QFileInfo createSubClipFile(Kelm::ClipPtr clip, Media::Timecode in, Media::Timecode out, QString name, QString text);
QFileInfo createLogClipFile(Kelm::ClipPtr clip, int logEntryId, Media::Timecode in, Media::Timecode out, QString name,
                            QString text);
QFileInfo createSequenceFile(Kelm::SequencePtr sequence);
QFileInfo createSequenceGroupFile(Kelm::SequencePtr sequence);
//! The angles must share one start; multi-file MXF angles go to the server.
QFileInfo createMulticamFile(Kelm::ClipPtrList clips);
QFileInfo createProjectFile(NleDragFolder folder);
//! Removes every file the drags of this run wrote; called once the event loop
//! has returned.
void removeNleExportFiles();

} // namespace NLE
