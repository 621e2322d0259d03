#pragma once

#include <QtGlobal>

namespace Media {

//! The program's side of a buffer stream that the codec layer writes into:
//! the demultiplexer hands each elementary stream's bytes to `copyBytes` and
//! what it knows of them to `auxInfo`, and calls `done` when it has finished
//! with the stream. The entries a writer is not expected to call answer 0
//! with a warning.
class CodecBufStreamBase
{
public:
    CodecBufStreamBase();
    virtual ~CodecBufStreamBase();
    CodecBufStreamBase(const CodecBufStreamBase &) = delete;
    CodecBufStreamBase &operator=(const CodecBufStreamBase &) = delete;

    virtual quint32 usableBytes();
    virtual quint32 request();
    virtual quint32 confirm();
    //! Takes a copy of the bytes; returns the count taken.
    virtual quint32 copyBytes(const uchar *data, quint32 size) = 0;
    virtual quint32 chunkSize();
    virtual quint32 auxInfo(quint32 offset, quint32 infoId, const void *info, quint32 infoSize);
    virtual quint32 split();

    //! The writer has finished with the stream; a second call is a warning.
    void done(int abort);
    //! The writer's release: ends the stream (done) and detaches it, so the
    //! destructor knows someone else freed it.
    void release();

    bool isDone() const { return m_done; }
    bool isReleased() const { return m_released; }

private:
    bool m_done = false;
    bool m_released = false;
};

} // namespace Media
