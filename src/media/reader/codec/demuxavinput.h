#pragma once

#include <QByteArray>
#include <QtGlobal>

struct AVFormatContext;
struct AVIOContext;

namespace Media {

class CodecCallbacks;

//! A libavformat reader of MPEG-2 program, transport and raw video streams over the
//! program's read and seek functions: libavformat never opens a name or a
//! protocol itself, and only the MPEG program, transport and raw video
//! demuxers may read the bytes.
class DemuxAvInput
{
public:
    using ReadFunction = qint64 (*)(void *context, void *handle, uchar *buffer, qint64 count);
    using SeekFunction = int (*)(void *context, void *handle, qint64 position);

    DemuxAvInput(ReadFunction read, SeekFunction seek, void *context, void *handle, qint64 size);
    ~DemuxAvInput();
    DemuxAvInput(const DemuxAvInput &) = delete;
    DemuxAvInput &operator=(const DemuxAvInput &) = delete;

    //! Opens the demuxer and reads the streams' parameters; false (with
    //! libavformat's error text in a warning naming `owner`) when the bytes
    //! are not a program or transport stream. libavformat's messages go to
    //! `callbacks` when given.
    bool open(const char *owner, CodecCallbacks *callbacks);
    AVFormatContext *context() const { return m_format; }
    qint64 size() const { return m_size; }
    //! Moves of the file to another position, and bytes read, since construction.
    qint64 fileMoves() const { return m_fileMoves; }
    qint64 bytesRead() const { return m_bytesRead; }

private:
    static int readPacket(void *opaque, uint8_t *buffer, int size);
    static int64_t seekTo(void *opaque, int64_t offset, int whence);

    ReadFunction m_read;
    SeekFunction m_seek;
    void *m_context;
    void *m_handle;
    qint64 m_size;
    qint64 m_position = 0;
    qint64 m_fileMoves = 0;
    qint64 m_bytesRead = 0;
    AVIOContext *m_io = nullptr;
    AVFormatContext *m_format = nullptr;
};

} // namespace Media
