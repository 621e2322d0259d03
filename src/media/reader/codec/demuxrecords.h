#pragma once

#include <QByteArray>
#include <QtGlobal>

namespace Media {

//! How the demultiplexer and the import probe reach a file: the program's
//! functions, called with `context`. The demultiplexer never opens a file by
//! name itself.
struct DemuxFileAccess
{
    //! 0 and a handle when the file is open, 1 when it cannot be opened.
    int (*open)(void *context, const char *name, void **handle) = nullptr;
    //! Writing is never supported: 1.
    int (*openForWriting)(void *context, const char *name, void **handle) = nullptr;
    //! 0 when the file moved to the absolute position, 1 otherwise.
    int (*seek)(void *context, void *handle, qint64 position) = nullptr;
    //! Bytes read into the buffer (0 at the end, negative on a read error).
    qint64 (*read)(void *context, void *handle, uchar *buffer, qint64 count) = nullptr;
    void (*close)(void *context, void *handle) = nullptr;
    qint64 fileSize = 0;
    void *context = nullptr;
};

//! Stream types as the demultiplexer reports them.
enum DemuxStreamType : qint32 {
    DemuxUnknownType = 0,
    DemuxMinVideoType = 1,
    DemuxMpeg1Video = 2,
    DemuxMpeg2Video = 3,
    DemuxMpeg4Video = 4,
    DemuxH263 = 5,
    DemuxH264 = 10,
    DemuxVc1 = 15,
    DemuxDv = 20,
    DemuxJ2k = 25,
    DemuxVc3 = 30,
    DemuxMaxVideoType = 128,
    DemuxMinAudioType = 130,
    DemuxMpeg1Audio = 131,
    DemuxMpeg2Audio = 132,
    DemuxAacLatm = 142,
    DemuxAacAdts = 143,
    DemuxAc3 = 150,
    DemuxAc3DdPlus = 151,
    DemuxDts = 172,
    DemuxDvdLpcm = 202,
    DemuxHdmvLpcm = 203,
    DemuxAes3_302m = 210,
    DemuxMaxPcmType = 259,
    DemuxDvbTeletext = 269,
    DemuxPrivateBinary = 270,
    DemuxDvdSubtitles = 280,
};

struct DemuxFileInfo
{
    qint32 programCount = 0;
};

struct DemuxProgramInfo
{
    qint32 streamCount = 0;
};

struct DemuxVideoFormat
{
    //! Time of one frame in 100 ns units.
    qint64 frameTime = 0;
    qint32 width = 0;
    qint32 height = 0;
};

struct DemuxAudioFormat
{
    //! MPEG audio layer (1 to 3); 0 for other codings.
    quint16 layer = 0;
    quint16 channelCount = 0;
    qint32 sampleRate = 0;
    quint32 bitsPerSample = 0;
};

//! One elementary stream of a program. Time stamps and durations are in 27 MHz ticks.
struct DemuxStreamFormat
{
    qint32 streamType = DemuxUnknownType;
    DemuxVideoFormat video;
    DemuxAudioFormat audio;
    qint64 startPts = 0;
    qint64 duration = 0;
};

struct DemuxAddStream
{
    qint32 programIndex = 0;
    qint32 streamIndex = 0;
};

//! A seek by presentation time stamp (27 MHz ticks). The demultiplexer moves
//! `target` to the time stamp it seeks to when that is close to the one asked
//! for, and writes the time stamp of the first access unit it will deliver
//! (always a random-access point of the video stream) into `reached`.
struct DemuxSeek
{
    qint32 parserId = 0;
    qint32 programIndex = 0;
    qint32 streamIndex = 0;
    qint64 target = 0;
    qint64 reached = 0;
    qint32 flags = 0x10000;
    //! The byte position of the random-access unit at `target` when an
    //! earlier read saw it (-1 when not known): the seek then goes there
    //! directly, and by time stamp only when the unit is not found there.
    qint64 position = -1;
};

//! What a demultiplexer asked of libavformat and of the file since it was
//! opened: the measure of what a seek costs, beside what a plain read needs.
struct DemuxTraffic
{
    //! Seeks asked of libavformat (by time stamp or by byte).
    qint64 seeks = 0;
    //! Packets asked of libavformat.
    qint64 packetReads = 0;
    //! Moves of the file to another position (libavformat's own searches included).
    qint64 fileMoves = 0;
    qint64 bytesRead = 0;
    //! Seeks served from what was read since the seek before, without libavformat.
    qint64 replays = 0;
};

//! What the demultiplexer tells a buffer stream after the bytes of one access unit.
struct DemuxAccessUnitInfo
{
    static constexpr quint32 Id = 0xD1000;
    static constexpr quint32 RandomAccess = 0x8;

    quint32 size = 0;
    quint32 flags = 0;
    //! Presentation time stamp in 27 MHz ticks.
    qint64 pts = 0;
    //! Where the unit starts in the file (-1 when not known).
    qint64 position = -1;
};

//! The import probe's record: the file it reads (through the functions when
//! `useFunctions` is set) and what it found of the first video stream.
struct ImportProbeRecord
{
    QByteArray fileName;
    qint64 fileSize = 0;
    void *(*open)(void *context) = nullptr;
    int (*seek)(void *context, void *handle, qint64 position) = nullptr;
    qint64 (*read)(void *context, void *handle, uchar *buffer, qint64 count) = nullptr;
    void (*close)(void *context, void *handle) = nullptr;
    qint32 useFunctions = 0;
    void *context = nullptr;
    //! Set to also find the field order (costs decoding a picture).
    qint32 probeFieldOrder = 0;

    // Found by a run.
    qint32 width = 0;
    qint32 height = 0;
    //! 1 for progressive pictures.
    qint32 progressive = 0;
    //! 1 when every picture is a random-access point.
    qint32 intraOnly = 0;
};

} // namespace Media
