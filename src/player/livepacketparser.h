#pragma once

#include "media/timecode.h"

#include <QByteArray>

//! One video part of a live frame stream packet, as sent.
struct LiveVideoPart
{
    qint8 compression = 0; // 0 none, 1 qCompress, 2 JPEG
    qint8 layout = 0;      // 1 serialised (big-endian), other: raw (little-endian)
    Media::Timecode timecode;
    qint32 width = 0;
    qint32 height = 0;
    QByteArray payload;
};

//! One audio part; `hasSound` false for a frame sent without sound.
struct LiveAudioPart
{
    qint8 compression = 0;
    qint8 layout = 0;
    Media::Timecode timecode;
    bool hasSound = false;
    QByteArray payload;
    qint32 channels = 0;
    qint32 sampleCount = 0;
    qint32 sampleRate = 0;
};

struct LivePacket
{
    quint8 flags = 0;
    bool hasVideo = false;
    bool hasAudio = false;
    LiveVideoPart video;
    LiveAudioPart audio;
};

//! Reads the packets of an ingest server's raw-socket frame streams. Every
//! field is read by its declared size and every size is checked against a cap
//! before anything is taken, so a broken or hostile stream costs at most one
//! packet's worth of memory.
class LivePacketParser
{
public:
    enum Result { Incomplete, Complete, Malformed };

    //! Largest picture the stream carries.
    static constexpr int MaxWidth = 1920;
    static constexpr int MaxHeight = 1080;
    //! Uncompressed 4:2:2 at the largest size; a payload of a compressed
    //! picture may be larger than its picture by zlib's few bytes only.
    static constexpr int MaxPictureBytes = MaxWidth * MaxHeight * 2;
    static constexpr int MaxVideoPayload = MaxPictureBytes + 64 * 1024;
    static constexpr int MaxChannels = 32;
    //! One second at 192 kHz is more than any frame carries.
    static constexpr int MaxSampleCount = 192000;
    static constexpr int MaxAudioBytes = MaxSampleCount * MaxChannels * 2;
    //! The reset marker a server puts between packets, or after the part of a
    //! packet it gave up.
    static const QByteArray ClearMarker;

    //! Parses one packet at the start of \a data. Complete: \a used bytes
    //! made the packet (a flags byte with neither part is a packet of one
    //! byte). Incomplete: more bytes are needed. Malformed: the bytes cannot
    //! be a packet (a size beyond its cap, a negative size). The payloads are
    //! not copied: they refer into \a data and are valid while it is.
    static Result parse(const char *data, int size, LivePacket *packet, int *used);

    enum Plausibility { Implausible, Plausible, NeedMore };
    //! Whether the bytes could begin a packet or a reset marker, judged by the
    //! fields a server always sends sane (flags, compression, layout, frame
    //! rate, timecode). Used only to decide where a reset marker met inside a
    //! packet belongs.
    static Plausibility plausibleStart(const char *data, int size);

    //! The payload unpacked, never past its declared size nor \a maxBytes;
    //! null for anything larger or broken.
    static QByteArray uncompress(const QByteArray &compressed, int maxBytes);
};
