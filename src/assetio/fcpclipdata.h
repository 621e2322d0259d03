#pragma once

#include "media/audioinfo.h"
#include "media/fourcc.h"
#include "media/frameformat.h"
#include "media/timecode.h"

#include <QColor>
#include <QList>
#include <QPair>
#include <QString>
#include <QVariant>

//! A marker of an FCP clip record.
struct FCPMarkerData
{
    Media::Timecode in;
    Media::Timecode out;
    QColor colour;
    QString name;
    QString comment;
};

//! A clip as the FCP interchange readers and writers see it: a plain value.
struct FCPClipData
{
    QString filePath;
    QString fileId;
    QString name;
    QString ownName;
    Media::FourCC codec;
    Media::FrameFormat frameFormat;
    Media::AudioInfo audio;
    Media::Timecode start;
    Media::Timecode end;
    Media::Timecode in;
    Media::Timecode out;
    bool isMasterClip = false;
    bool anamorphic = true;
    QString comment;
    QString scene;
    QString take;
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
    QString spareText;
    QString reel;
    bool nleTypeFlag = false;
    bool singleFileMxf = false;
    QList<FCPMarkerData> markers;
    QList<QPair<QString, QVariant>> customValues;
    qint32 clipId = 1;
};
