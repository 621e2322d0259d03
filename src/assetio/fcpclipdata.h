#pragma once

#include "media/audioinfo.h"
#include "media/fourcc.h"
#include "media/frameformat.h"
#include "media/timecode.h"
#include "assetio/fcpmarkerdata.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QVariant>

namespace NLE::FCP {

//! One clip as the FCP interchange sees it: what the drag export hands to the
//! writers and what the FCP 7 reader brings back from a file.
//!
//! Every timecode names a frame that belongs to the clip: `end` is the last
//! frame of the media and `out` the last used frame, so a length always counts
//! both ends. The xmeml and fcpxml writers share this one convention.
struct FCPClipData
{
    QString path;
    QString fileName;
    QString name;
    QString sourceName;
    Media::FourCC fourCC;
    Media::FrameFormat format;
    Media::AudioInfo audio;
    Media::Timecode start;
    Media::Timecode end;
    Media::Timecode in;
    Media::Timecode out;
    bool wholeClip = false;
    //! The file's own "ismasterclip" flag as read; the writers decide from
    //! `wholeClip`.
    bool isMasterClip = false;
    bool anamorphic = true;
    QString description;
    QString scene;
    QString shotTake;
    QString logNote;
    bool goodSet = false;
    bool good = false;
    QString label2;
    QString masterComment1;
    QString masterComment2;
    QString masterComment3;
    QString masterComment4;
    QString clipCommentA;
    QString clipCommentB;
    QString angle;
    QString reel;
    bool premiereStyle = false;
    QList<quint32> audioChannelSources;
    QList<FCPMarkerData> markers;
    QList<QPair<QString, QVariant>> customValues;
    qint32 id = 1;

    Media::Timecode inPoint() const { return wholeClip ? start : in; }
    Media::Timecode outPoint() const { return wholeClip ? end : out; }
    //! The used part, in and out frames both counted, at the in point's rate.
    Media::Timecode duration() const;
    //! The whole media, start and end frames both counted.
    Media::Timecode sourceDuration() const;
    //! Frames from the in point to the out point, both counted.
    qint64 usedFrameCount() const;
    //! Frames from start to end, both counted.
    qint64 mediaFrameCount() const;
    bool isSubclip() const;
    bool hasUsableTimecodes() const;
    QString displayName() const { return name.isEmpty() ? sourceName : name; }
};

} // namespace NLE::FCP
