#pragma once

#include "assets/clip.h"
#include "assets/sequence.h"
#include "assets/sequenceentry.h"
#include "media/fourcc.h"
#include "media/timecodeperiod.h"
#include "util/wrappertype.h"

#include <QList>
#include <QSet>

//! A sequence prepared for a drag: copies of its entries trimmed to their
//! clips' media and pointing at the clips that hold the material. The live
//! sequence and the database are never changed. A failed preparation is a
//! null sequence with no entries.
struct DragSequence
{
    Kelm::SequencePtr sequence;
    QList<Kelm::SequenceEntry> entries;
};

//! Whether a sequence can be written for an editing system at all: valid, not
//! empty, and either carrying stored AAF or of one frame rate.
bool doSequenceChecks(const Kelm::SequencePtr &sequence);
DragSequence prepareSequenceForDrag(const Kelm::SequencePtr &sequence);
QSet<Util::WrapperType::Value> sequenceWrapperTypes(const DragSequence &sequence);
//! Copies trimmed to their clips' ends; a copy trimmed to nothing is dropped.
QList<Kelm::SequenceEntry> validSequenceEntries(const QList<Kelm::SequenceEntry> &entries);
Kelm::ClipPtr preferredWrapperClip(Kelm::ClipPtr clip);
//! The clip, or the first of its child clips, online for the whole period.
Kelm::ClipPtr dragClipForPeriod(Kelm::ClipPtr clip, const Media::TimecodePeriod &period);
//! By capture source, code unit by code unit.
void sortClipsBySource(Kelm::ClipPtrList &clips);
void swapFourCC(Media::FourCC &codec, const QString &text, const Media::FourCC &replacement);
bool hasOpAtomMedia(const DragSequence &sequence);
bool hasNoMxfMedia(const DragSequence &sequence);
