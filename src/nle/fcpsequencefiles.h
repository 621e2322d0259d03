#pragma once

#include "nle/dragsequence.h"
#include "nle/fcpfolderdata.h"
#include "nle/fcpmulticlipdata.h"
#include "nle/fcpmulticlipsequencedata.h"
#include "nle/fcpsequencedata.h"
#include "nle/nledragfolder.h"

#include <QFileInfo>

//! The larger FCP documents of a drag: a sequence with its master clips, a
//! multiclip, a sequence of multiclips and a project of folders.

namespace NLE::FCP {

//! One clip per entry at the entry's times; markers from the sequence.
FCPSequenceData createFCPSequenceData(const DragSequence &sequence);
//! One master clip per clip the entries use, named after its first entry.
QList<FCPClipData> createFCPSequenceMasterClips(const DragSequence &sequence);
//! The sequence and its master clips as one project.
QFileInfo createSequenceFileFcp(const DragSequence &sequence);
FCPMultiClipData createFCPMultiClipData(const Kelm::ClipPtrList &clips);
QFileInfo createFCPMulticamFile(const Kelm::ClipPtrList &clips);
//! Every entry of the prepared sequence as a multiclip of the angles
//! recorded with its clip.
QFileInfo createFCPSequenceGroupFile(const DragSequence &prepared);
FCPFolderData createFCPFolderData(const NleDragFolder &folder);
FCPFolderItemData createFCPFolderItemData(const NleDragEntry &entry);
//! The entry clip first, then the others in their order.
Kelm::ClipPtrList anglesWithEntryClipFirst(const Kelm::ClipPtr &entryClip, const Kelm::ClipPtrList &clips);

} // namespace NLE::FCP
