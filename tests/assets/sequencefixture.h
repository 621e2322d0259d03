#pragma once

// Clips and sequences of the sequence tests: clips of known frame rate, file type
// and media space, and database sequences built from clip ranges.

#include "assets/sequence.h"
#include "assets/sequenceentry.h"
#include "assetsfixture.h"
#include "data/filelocationdata.h"

#include <QImage>
#include <QStringList>
#include <QUuid>

namespace {

//! A clip record with one video essence running from 10:00:00:00 for ten
//! seconds; its file is of \a type, and lies in the media space \a space (with an
//! online copy) when one is given.
inline Kelm::ClipData clipOf(int id, const QString &name, const Util::FileType &type,
                             const Media::FrameRate &rate = pal, const QUuid &space = QUuid())
{
    Kelm::ClipData record = clipRecord(id, name);
    Kelm::VideoEssenceData video;
    video.setFrameRate(rate);
    video.setTimecodeStart(Media::Timecode(10, 0, 0, 0, rate));
    video.setTimecodeEnd(Media::Timecode(10, 0, 10, 0, rate) - 1);
    Kelm::FileLocationData location(Kelm::FileData{});
    location.fileData().setType(type);
    if (!space.isNull())
        location.locations() << Kelm::LocationData(id + 500, 1, QStringLiteral("space"), space, QString(), QString(),
                                                   false, QDateTime(), QVariant());
    video.setFile(location);
    record.setVideo({ video });
    record.clearModified();
    return record;
}

//! The live clip of \a frames frames from \a start, at its rate: a camera
//! clip, possibly recorded over midnight.
inline Kelm::ClipPtr clipFrom(int id, const QString &name, const Media::Timecode &start, int frames)
{
    Kelm::ClipData record = clipOf(id, name, Util::FileType::mov(), start.frameRate());
    record.video().first().setTimecodeStart(start);
    record.video().first().setTimecodeEnd(start + (frames - 1));
    record.clearModified();
    return Kelm::Clip::fromData(record);
}

//! The time \a frames frames after 10:00:00:00 at 25 frames per second.
inline Media::Timecode clipTime(int frames)
{
    return Media::Timecode::fromFrames(Media::Timecode(10, 0, 0, 0, pal).frames() + frames, pal);
}

//! The time \a frames frames after 00:00:00:00: a position on a database
//! sequence's timeline.
inline Media::Timecode seqTime(int frames)
{
    return Media::Timecode::fromFrames(frames, pal);
}

inline Media::TimecodePeriod seqFrames(int first, int last)
{
    return Media::TimecodePeriod(seqTime(first), seqTime(last));
}

//! A database sequence not stored yet, with one entry per length; entry i starts
//! 10 i frames into \a clip.
inline Kelm::SequencePtr databaseSequence(const Kelm::ClipPtr &clip, const QList<int> &lengths)
{
    Kelm::SequencePtr sequence(new Kelm::Sequence(Kelm::Sequence::SEQUENCE_DATABASE, -1));
    for (int i = 0; i < lengths.size(); ++i)
        sequence->addEntry(clip, clipTime(i * 10), clipTime(i * 10 + lengths.at(i) - 1), -1);
    return sequence;
}

//! A database sequence not stored yet, with one entry of ten frames per name,
//! entry i starting 10 i frames into \a clip and named after \a names.
inline Kelm::SequencePtr namedSequence(const Kelm::ClipPtr &clip, const QStringList &names)
{
    Kelm::SequencePtr sequence(new Kelm::Sequence(Kelm::Sequence::SEQUENCE_DATABASE, -1));
    for (int i = 0; i < names.size(); ++i)
        sequence->insertEntry(Kelm::SequenceEntry(clip, clipTime(i * 10), clipTime(i * 10 + 9), names.at(i), QImage(),
                                                  QString()),
                              -1);
    return sequence;
}

} // namespace
