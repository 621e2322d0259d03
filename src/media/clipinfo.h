#pragma once

#include "media/framerate.h"
#include "media/trackinfo.h"

#include <QDateTime>
#include <QImage>
#include <QList>
#include <QMap>

#include <optional>

namespace Media {

//! What a reader or a card scanner knows of one clip: name, timing, thumbnail
//! and its tracks.
struct ClipInfo
{
    bool hasTracks() const { return !videoTracks.isEmpty() || !audioTracks.isEmpty(); }

    QImage thumbnail;
    qint32 start = -1;
    qint32 duration = -1;
    FrameRate rate;
    QList<AudioTrackInfo> audioTracks;
    QList<DataTrackInfo> dataTracks;
    QList<VideoTrackInfo> videoTracks;
    std::optional<QString> clipName;
    std::optional<QString> comment;
    std::optional<QString> project;
    std::optional<QString> scene;
    std::optional<QString> take;
    std::optional<QString> tapeName;
    QDateTime created;
    QDateTime modified;
    QMap<QString, QVariant> values;
    //! What the reader refused or left out of the file, in the user's words:
    //! with no tracks, why the clip cannot be used; with tracks, what it
    //! plays without. Empty when the file was read whole.
    QString problem;
};

} // namespace Media
