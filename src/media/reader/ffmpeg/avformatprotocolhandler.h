#pragma once

#include <QUrl>

#include <memory>

class QIODevice;
struct AVIOContext;

namespace Media {

class UrlOpener;

//! Lets FFmpeg read a medium through the program's URL opener: FFmpeg never
//! opens a name itself. The handler owns the opened device and is the opaque
//! pointer of the I/O context it makes; the I/O buffer is FFmpeg's (it may
//! replace it), freed with the context by freeContext.
class AvFormatProtocolHandler
{
public:
    static constexpr int BufferSize = 262144;

    virtual ~AvFormatProtocolHandler();

    //! The opener of every later create (not owned); null falls back on the
    //! process-wide opener.
    static void setUrlOpener(UrlOpener *opener);
    //! An I/O context reading the URL, or null when it cannot be opened.
    static AVIOContext *create(const QUrl &url);
    //! Deletes the handler of the context (the caller frees the context).
    static void destroy(AVIOContext *context);
    //! destroy, then frees the context's buffer and the context; nulls the pointer.
    static void freeContext(AVIOContext *&context);

    //! FFmpeg's read callback: the bytes read, AVERROR_EOF at the end, or a
    //! negative error.
    static int readPacket(void *opaque, uint8_t *buffer, int size);
    //! FFmpeg's seek callback: 0 on success, the size for AVSEEK_SIZE, or a
    //! negative error (the position is then unchanged).
    static int64_t seek(void *opaque, int64_t offset, int whence);

private:
    explicit AvFormatProtocolHandler(std::unique_ptr<QIODevice> device);

    std::unique_ptr<QIODevice> m_device;
};

} // namespace Media
