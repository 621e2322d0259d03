#pragma once

#include "util/binaryreader.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QMap>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

class QIODevice;

namespace Mov {

class AudioTrack;
class CaptionTrack;
class MovieHeader;
class TimecodeTrack;
class Track;
class UserData;
class VideoTrack;

//! The structure of a QuickTime or MP4 file, read once in the constructor:
//! the movie header, every track with its complete sample tables, the user
//! data texts, an XML metadata block, the compressed movie header of older
//! files and the fragments of fragmented files, merged into their tracks.
//! Afterwards it holds parsed data only and no reference to the device.
//!
//! Besides the QuickTime container, the players use it as the byte index of
//! a proxy file: open the URL as a device, build a Reader over it, delete the
//! device and keep the Reader. For every frame and audio packet the tracks
//! give its byte range in the file (Track::rangeOfFrame, rangeOfFrames,
//! AudioTrack::rangeOfAudioFrame), which is all that is needed to fetch it
//! from the remote file later. A built Reader is only read, so several
//! threads may use it.
class Reader
{
public:
    //! Reads everything from the device (open for reading). A file that cannot
    //! be read yields a reader with fewer tracks, or none.
    explicit Reader(QIODevice *device);
    virtual ~Reader();
    Reader(const Reader &) = delete;
    Reader &operator=(const Reader &) = delete;

    //! The tracks of each kind in file order; the reader keeps them.
    QList<VideoTrack *> videoTracks() const { return m_videoTracks; }
    QList<AudioTrack *> audioTracks() const { return m_audioTracks; }
    QList<TimecodeTrack *> timecodeTracks() const { return m_timecodeTracks; }
    QList<CaptionTrack *> captionTracks() const { return m_captionTracks; }

    const MovieHeader *movieHeader() const { return m_movieHeader.get(); }
    //! The file showed a fault no real file has (atoms nested past any
    //! writer's); its tracks are not to be trusted, and the file is refused.
    bool refused() const { return m_refused; }
    QDateTime creationTime() const;
    QDateTime modificationTime() const;
    QByteArray xml() const { return m_xml; }
    //! The user data texts 0xA9 "nam", 0xA9 "cmt" and 0xA9 "trk"; null without them.
    QString title() const;
    QString comment() const;
    QString trackText() const;
    const UserData *userData() const { return m_userData.get(); }
    //! The compression of a compressed movie header ("zlib"); empty without one.
    QByteArray compressionType() const { return m_compressionType; }

    //! The most bytes a compressed movie header may unpack to.
    static constexpr qint64 MaxMovieHeaderBytes = 64 * 1024 * 1024;

private:
    //! What a fragment's samples take when their run does not say: the
    //! movie's "trex" defaults, overridden per fragment by "tfhd".
    struct TrackDefaults
    {
        std::optional<quint32> duration;
        std::optional<quint32> size;
        std::optional<quint32> flags;
    };
    //! Where the data of a fragment's runs lies when they do not say.
    struct FragmentState
    {
        qint64 moofStart = 0;
        // The end of the data of the last track fragment read.
        std::optional<qint64> dataEnd;
    };
    //! The data position of the runs of one track fragment.
    struct RunState
    {
        qint64 base = 0;
        // The end of the data of the last run read, where the next one starts.
        std::optional<qint64> runEnd;
    };

    void read(QIODevice *device, int depth);
    void readMovie(Binary::Reader &reader, int depth);
    void readMovieHeader(Binary::Reader &reader);
    void readTrack(Binary::Reader &reader, int index);
    void readXml(Binary::Reader &reader);
    void readCompressedMovie(Binary::Reader &reader, int depth);
    void readTrackExtends(Binary::Reader &reader);
    void readFragment(Binary::Reader &reader, qint64 moofStart);
    void readTrackFragment(Binary::Reader &reader, int index, FragmentState &state);
    void readRun(Binary::Reader &reader, Track *track, const TrackDefaults &defaults, RunState &state);
    //! Settles the tracks that fragments filled or that waited for them; drops
    //! those that stay unusable.
    void finishTracks();

    QByteArray m_compressionType;
    std::unique_ptr<MovieHeader> m_movieHeader;
    std::vector<std::unique_ptr<Track>> m_tracks;
    QList<VideoTrack *> m_videoTracks;
    QList<AudioTrack *> m_audioTracks;
    QList<TimecodeTrack *> m_timecodeTracks;
    QList<CaptionTrack *> m_captionTracks;
    // The track of each "trak" by its index in its "moov".
    QMap<int, Track *> m_tracksByIndex;
    QMap<quint32, TrackDefaults> m_trackDefaults;
    std::unique_ptr<UserData> m_userData;
    QByteArray m_xml;
    qint64 m_fileSize = 0;
    // The file's bytes not yet taken by fragment samples that no field of
    // their run carries (each takes its default size, at least one byte).
    qint64 m_unlistedSampleBytes = 0;
    bool m_refused = false;
};

} // namespace Mov
