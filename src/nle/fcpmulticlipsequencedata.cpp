/*
 * Reduces a sequence of multiclips to its active angles, the first clip of each entry, either
 * summing their used frames or copying them into a plain sequence; one entry without angles voids
 * the whole result.
 */
#include "nle/fcpmulticlipsequencedata.h"

#include <QDebug>

namespace NLE::FCP {

Media::Timecode FCPMultiClipSequenceData::duration() const
{
    if (entries.isEmpty()) {
        qDebug() << "FCPMultiClipSequenceData::duration() - no clips in sequence";
        return Media::Timecode();
    }
    qint64 sum = 0;
    for (const FCPMultiClipData &entry : entries) {
        if (entry.clips.isEmpty()) {
            qDebug() << "FCPMultiClipSequenceData::duration() - empty clip in sequence";
            return Media::Timecode();
        }
        sum += entry.clips.first().usedFrameCount();
    }
    // The first entry's rate stands for the whole sum: 50 and 30 used frames at 25 fps give 80
    // frames, or 3 seconds and 5 frames.
    return Media::Timecode::fromFrames(sum, entries.first().clips.first().start.frameRate());
}

FCPSequenceData FCPMultiClipSequenceData::flatten() const
{
    FCPSequenceData sequence;
    for (const FCPMultiClipData &entry : entries) {
        if (entry.clips.isEmpty()) {
            qDebug() << "FCPMultiClipSequenceData::flatten() - empty clip in sequence";
            return FCPSequenceData();
        }
        sequence.clips.append(entry.clips.first());
    }
    sequence.name = name;
    sequence.premiereStyle = premiereStyle;
    sequence.start = start;
    return sequence;
}

} // namespace NLE::FCP
