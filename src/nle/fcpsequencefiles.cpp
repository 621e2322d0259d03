/*
 * Turns dragged sequences, clip lists and folders into FCP records and has the larger ones written
 * to temporary files. The Data functions only fill records; the File functions build on them, hand
 * the result to the writers of fcpinterchange and give an empty QFileInfo when there is nothing to
 * write or no path comes back. Folder items go through the same Data functions, so a sequence or
 * multiclip is filled alike whether it is dragged alone or inside a folder.
 */
#include "nle/fcpsequencefiles.h"

#include "database/sqlcapture.h"
#include "nle/dragdata.h"
#include "nle/fcpclipbuilder.h"
#include "nle/fcpinterchange.h"

#include <QDebug>
#include <QSet>

namespace NLE::FCP {

FCPSequenceData createFCPSequenceData(const DragSequence &sequence)
{
    FCPSequenceData data;
    if (!sequence.sequence)
        return data;
    for (const Kelm::SequenceEntry &entry : sequence.entries) {
        // The record starts from the entry's clip; the entry's name, times and comment then
        // replace the clip's own. Clearing wholeClip marks it as a part of its media.
        FCPClipData clip = createFCPClipDataForClip(entry.clip());
        clip.name = entry.name();
        clip.in = entry.inTimecode();
        clip.out = entry.outTimecode();
        clip.logNote = entry.record().comment();
        clip.wholeClip = false;
        data.clips.append(clip);
    }
    data.name = sequence.sequence->sequenceName();
    data.start = sequence.sequence->startTimecode();
    // The marker call fills two lists, and the FCP document needs just the second.
    QList<Kelm::InterchangeMarker> unused;
    sequenceMarkersForDrag(sequence.sequence, unused, data.markers);
    return data;
}

QList<FCPClipData> createFCPSequenceMasterClips(const DragSequence &sequence)
{
    QList<FCPClipData> clips;
    QSet<int> seen;
    for (const Kelm::SequenceEntry &entry : sequence.entries) {
        const Kelm::ClipPtr clip = entry.clip();
        // Clips are told apart by id, so entries using clips 4, 9 and 4 give two masters. Entries
        // without a clip are passed over.
        if (!clip || seen.contains(clip->id()))
            continue;
        seen.insert(clip->id());
        FCPClipData data = createFCPClipDataForClip(clip);
        data.name = entry.name();
        // A master spans its clip from start to end, not the range that the entry uses.
        data.in = clip->startTimecode();
        data.out = clip->endTimecode();
        data.wholeClip = true;
        data.isMasterClip = true;
        clips.append(data);
    }
    return clips;
}

QFileInfo createSequenceFileFcp(const DragSequence &sequence)
{
    if (!sequence.sequence)
        return QFileInfo();
    FCPSequenceData data = createFCPSequenceData(sequence);
    data.premiereStyle = true;
    FCPFolderData project;
    project.name = data.name;
    // The project writer takes one record from an item, trying the sequence before the clip, so
    // the sequence and each master need items of their own.
    FCPFolderItemData item;
    item.sequence = data;
    project.items.append(item);
    for (const FCPClipData &clip : createFCPSequenceMasterClips(sequence)) {
        FCPFolderItemData master;
        master.clip = clip;
        project.items.append(master);
    }
    const QString path = writeProjectFile(project);
    if (path.isEmpty())
        return QFileInfo();
    qDebug() << "createSequenceFile: created an fcp interchange format file:" << path;
    return QFileInfo(path);
}

FCPMultiClipData createFCPMultiClipData(const Kelm::ClipPtrList &clips)
{
    FCPMultiClipData data;
    if (clips.isEmpty())
        return data;
    // The name comes from the first clip, which is also the active angle, so the order of the list
    // matters to the caller.
    data.name = clips.first()->displayName(0) + QLatin1String(" - multi");
    for (Kelm::ClipPtr clip : clips) {
        // The loop variable is a copy of the pointer, so replacing it leaves the caller's list as
        // it was.
        clip = dragClipForPeriod(clip, clip->period());
        FCPClipData angle = createFCPClipDataForClip(clip);
        angle.name = clip->displayName(0);
        // A clip without a display name is named after its media file less the last suffix:
        // "a.b.mov" gives "a.b".
        if (angle.name.isEmpty())
            angle.name = QFileInfo(clip->mediaFileName()).completeBaseName();
        // Without both a valid in and a valid out, the angle stands for its whole media and is its
        // own master.
        angle.wholeClip = !(angle.in.isValid() && angle.out.isValid());
        angle.isMasterClip = angle.wholeClip;
        data.clips.append(angle);
    }
    return data;
}

QFileInfo createFCPMulticamFile(const Kelm::ClipPtrList &clips)
{
    if (clips.isEmpty())
        return QFileInfo();
    const QString path = writeMulticlipFile(createFCPMultiClipData(clips));
    return path.isEmpty() ? QFileInfo() : QFileInfo(path);
}

Kelm::ClipPtrList anglesWithEntryClipFirst(const Kelm::ClipPtr &entryClip, const Kelm::ClipPtrList &clips)
{
    Kelm::ClipPtrList ordered;
    for (const Kelm::ClipPtr &clip : clips) {
        // Null clips drop out here. The entry clip is matched by id, not by pointer: entry clip 7
        // with the list 5, 7, 9 gives 7, 5, 9.
        if (!clip)
            continue;
        if (entryClip && clip->id() == entryClip->id())
            ordered.prepend(clip);
        else
            ordered.append(clip);
    }
    return ordered;
}

QFileInfo createFCPSequenceGroupFile(const DragSequence &prepared)
{
    qDebug() << "createFCPSequenceGroupFile";
    if (!prepared.sequence || prepared.entries.isEmpty())
        return QFileInfo();
    FCPMultiClipSequenceData data;
    data.name = prepared.sequence->sequenceName() + QLatin1String(" - multi");
    data.premiereStyle = true;
    data.start = prepared.sequence->startTimecode();
    for (const Kelm::SequenceEntry &entry : prepared.entries) {
        const Kelm::ClipPtr clip = entry.clip();
        const QList<int> ids = SQL::Capture::clipIdsForChunkGroup(clip->captureData());
        qDebug() << "\nclip:" << clip->id() << "name:" << clip->name() << "in:"
                 << clip->metadataTimecodeIn().toString() << "out:" << clip->metadataTimecodeOut().toString()
                 << "start:" << clip->startTimecode().toString() << "end:" << clip->endTimecode().toString()
                 << "seq start:" << entry.inTimecode().toString() << "seq.end:" << entry.outTimecode().toString();
        qDebug() << "clips in same position:" << ids;
        Kelm::ClipPtrList angles;
        for (int id : ids)
            angles.append(Kelm::Clip::get(id, Kelm::Clip::Synchronous));
        // The first angle is the active one and fills the timeline, so the entry's own clip has to
        // lead.
        angles = anglesWithEntryClipFirst(clip, angles);
        // A capture without a chunk group still gives its own clip as the angle.
        if (angles.isEmpty())
            angles.append(clip);
        FCPMultiClipData multiclip = createFCPMultiClipData(angles);
        // All angles are cut to the entry's range. This also undoes the whole-media and master
        // marks that createFCPMultiClipData() may have set.
        for (FCPClipData &angle : multiclip.clips) {
            angle.in = entry.inTimecode();
            angle.out = entry.outTimecode();
            angle.description = entry.record().comment();
            angle.wholeClip = false;
            angle.isMasterClip = false;
        }
        multiclip.name = entry.name() + QLatin1String(" - multi");
        data.entries.append(multiclip);
    }
    QList<Kelm::InterchangeMarker> unused;
    sequenceMarkersForDrag(prepared.sequence, unused, data.markers);
    const QString path = writeMulticlipSequenceFile(data);
    if (path.isEmpty()) {
        qDebug() << "createFCPSequenceGroupFile: failed";
        return QFileInfo();
    }
    qDebug() << "createFCPSequenceGroupFile: created an fcp interchange format file:" << path;
    return QFileInfo(path);
}

// Calls itself for each child folder, so the record mirrors the nesting of the drag; an empty
// folder still gives a record with its name.
FCPFolderData createFCPFolderData(const NleDragFolder &folder)
{
    qDebug() << "folder:" << folder.entries.size() << folder.folders.size();
    FCPFolderData data;
    data.name = folder.name;
    for (const NleDragEntry &entry : folder.entries)
        data.items.append(createFCPFolderItemData(entry));
    for (const NleDragFolder &child : folder.folders)
        data.folders.append(createFCPFolderData(child));
    return data;
}

// Fills at most one record of the item, chosen by the entry's kind. The others stay empty, which
// is how the project writer tells what the item holds.
FCPFolderItemData createFCPFolderItemData(const NleDragEntry &entry)
{
    FCPFolderItemData item;
    switch (entry.kind()) {
    case NleDragEntry::Clip:
        item.clip = createFCPClipDataForEntry(entry);
        break;
    case NleDragEntry::Sequence: {
        const DragSequence prepared = prepareSequenceForDrag(entry.sequence);
        // A sequence that cannot be prepared (mixed media) stays an empty item.
        if (!prepared.sequence)
            break;
        item.sequence = createFCPSequenceData(prepared);
        // A name on the entry wins over the one createFCPSequenceData() took from the sequence.
        if (!entry.name.isEmpty())
            item.sequence.name = entry.name;
        break;
    }
    case NleDragEntry::Multicam: {
        item.multiclip = createFCPMultiClipData(entry.multicamClips);
        if (!entry.name.isEmpty())
            item.multiclip.name = entry.name;
        break;
    }
    case NleDragEntry::Nothing:
        qWarning() << "createFCPFolderItemData - missing clip or sequence";
        break;
    }
    return item;
}

} // namespace NLE::FCP
