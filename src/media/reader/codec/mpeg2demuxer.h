#pragma once

#include "media/reader/codec/demuxrecords.h"

#include <QHash>
#include <QSet>
#include <QString>

#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <vector>

struct AVPacket;
struct AVStream;

namespace Media {

class CodecBufStreamBase;
class CodecCallbacks;
class DemuxAvInput;

//! The codec layer's demultiplexer of MPEG-2 program and transport streams
//! and of raw MPEG-1/2 video elementary streams, over libavformat. It reads
//! the file only through the client's file access, describes the file's
//! programs and elementary streams, and writes the
//! access units of the streams a parser was given into their buffer streams,
//! each followed by its presentation time stamp in 27 MHz ticks and its
//! random-access flag. Pictures of MPEG-1/2 video that carry no time stamp of
//! their own (common in program streams) get theirs from the GOP's temporal
//! references. Seeks land on a random-access point of the video stream.
//! A raw elementary stream has no time stamps at all: opening it counts its
//! pictures once, from the start, and keeps the count at each random-access
//! point by byte position, so that reading after a seek counts on from there.
class Mpeg2Demuxer
{
public:
    //! Null without file access functions.
    static std::unique_ptr<Mpeg2Demuxer> create(CodecCallbacks *callbacks, const DemuxFileAccess *io);
    ~Mpeg2Demuxer();
    Mpeg2Demuxer(const Mpeg2Demuxer &) = delete;
    Mpeg2Demuxer &operator=(const Mpeg2Demuxer &) = delete;

    //! 0 when the file could be opened and read as a program or transport
    //! stream or as a raw video elementary stream.
    int open(const QByteArray &name);
    int fileInfo(DemuxFileInfo &info) const;
    int programInfo(DemuxProgramInfo &info, int program) const;
    int streamFormat(DemuxStreamFormat &format, int program, int stream) const;
    //! The id of a new parser, 0 on failure. A demultiplexer serves one parser.
    int createParser();
    //! 0 when the stream's access units will be written into `output` (not owned).
    int addStream(int parserId, const DemuxAddStream &record, CodecBufStreamBase *output);
    //! Writes the next access unit of the parser's streams: 1 when one was
    //! written, 0 at the end of the file, negative on failure.
    int step(int parserId);
    //! 0 when the next access unit of the video stream is the random-access
    //! point at or before the target; see DemuxSeek.
    int seek(DemuxSeek &record);
    //! What reading and seeking asked of libavformat and the file so far.
    DemuxTraffic traffic() const;
    //! Tells every stream of the parser that it is done, and forgets them.
    void freeParser(int parserId);
    void close();

    //! The name of a stream type as messages show it ("Unknown" for others).
    static QString streamTypeName(int type);

private:
    struct Unit
    {
        int stream = -1;
        AVPacket *packet = nullptr;
        bool key = false;
        bool resolved = false;
        qint64 pts = 0;
        qint64 dts = 0;
        bool hasDts = false;
        qint32 temporalReference = -1;
    };
    //! Where a search for a time stamp starts reading.
    struct Landing
    {
        qint64 position = 0;
        //! No further guess would start earlier.
        bool last = false;
    };
    //! The units read from the last random-access point a seek found, kept
    //! so that a seek back to it (the usual next step after a scan for the
    //! GOP index, and each step backwards within a GOP) reads nothing again.
    struct Replay
    {
        bool active = false;
        //! The byte position of the random-access unit; units that begin
        //! before it are left out, as a byte seek there would not give them.
        qint64 position = -1;
        std::vector<Unit> units;
        qint64 bytes = 0;
        //! Per stream: its last PES began at or after `position`.
        QHash<int, bool> afterStart;
    };
    struct VideoTiming
    {
        qint64 frame = 0;
        bool anchored = false;
        bool gopOpen = false;
        //! The current GOP was seen from its header on.
        bool wholeGop = false;
        qint64 base = 0;
        qint32 maxTemporalReference = -1;
    };

    Mpeg2Demuxer(CodecCallbacks *callbacks, const DemuxFileAccess &io);

    AVStream *streamOf(int program, int stream) const;
    std::vector<int> programStreams(int program) const;
    int programCount() const;
    static int streamType(const AVStream *stream);
    qint64 to27MHz(qint64 time, const AVStream *stream) const;
    qint64 from27MHz(qint64 ticks, const AVStream *stream) const;

    //! The next access unit with its time stamp, or false at the end.
    bool nextUnit(Unit &unit);
    bool readOne();
    void addUnit(AVPacket *packet);
    void settle(Unit &unit);
    void closeGop(int stream, bool atGopHeader);
    void resetReading();
    //! Lets go of the unit's packet; its structure is kept for reuse.
    void freeUnit(Unit &unit);
    //! An empty packet: a kept one, or a new one (null when out of memory).
    AVPacket *takePacket();
    bool deliver(Unit &unit);
    bool wanted(int stream) const;
    //! Lets libavformat skip the packets of the streams not read, without
    //! building them: those nobody reads and, while a seek `searching` for
    //! its random-access point, every stream but the video (what comes
    //! before that point is thrown away, and a stream's packet that began
    //! before it is left out, as a seek to its byte position would leave it).
    void updateDiscards(bool searching);
    void measureDurations();
    //! Gives a packet of a raw elementary stream its decoding time: its
    //! place in decoding order, where that is known.
    void countRawPicture(AVPacket *packet);
    //! The stream's first time stamp (0 for a raw elementary stream).
    qint64 startTime(const AVStream *stream) const;
    bool seekToByte(qint64 position);
    void keepForReplay(const Unit &unit);
    void dropReplay();
    //! Puts the kept units from the video stream's random-access unit at
    //! `position` before what is still to be read; false when none are kept.
    bool replay(int stream, qint64 position, qint64 target, qint64 tolerance, qint64 &keyPts);
    //! Where to read from to meet the random-access point before `target`
    //! (stream time base), estimated from the points of the file known so
    //! far; `guess` counts the misses before (each goes further back).
    std::optional<Landing> landingFor(const AVStream *video, qint64 target, int guess) const;

    CodecCallbacks *m_callbacks;
    DemuxFileAccess m_io;
    void *m_handle = nullptr;
    std::unique_ptr<DemuxAvInput> m_input;
    int m_parserId = 0;
    QHash<int, CodecBufStreamBase *> m_outputs;
    int m_seekStream = -1;
    //! The time between the video stream's last two random-access points
    //! seen in one read (stream time base; 0 before).
    qint64 m_keyInterval = 0;
    bool m_scanAll = false;
    bool m_ended = false;
    std::deque<Unit> m_queue;
    std::vector<AVPacket *> m_sparePackets;
    Replay m_replay;
    QHash<int, VideoTiming> m_timing;
    QHash<int, qint64> m_lastPts;
    QHash<int, qint64> m_endPts;
    //! The byte position of each random-access point read, by time stamp.
    QHash<int, std::map<qint64, qint64>> m_keyPositions;
    bool m_warnedTimeStamp = false;
    qint64 m_seeks = 0;
    qint64 m_packetReads = 0;
    qint64 m_replays = 0;
    QSet<int> m_reportedDamage;
    bool m_raw = false;
    bool m_countingRaw = false;
    //! Of a raw elementary stream: the place in decoding order of the
    //! picture at each random-access point's byte position, and of the next
    //! picture read (-1 when not known).
    std::map<qint64, qint64> m_rawKeys;
    qint64 m_rawNext = -1;
};

} // namespace Media
