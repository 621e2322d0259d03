/*
 * Bridges FFmpeg's I/O callbacks to a QIODevice. create opens the device, hands it to a handler
 * and stores that handler as the context's opaque pointer, which readPacket and seek cast back on
 * each call. The device's own position is the only read state, so a seek decides where the next
 * read starts. A context from create is released with freeContext, which deletes the handler and
 * closes the device with it.
 */
#include "media/reader/ffmpeg/avformatprotocolhandler.h"

#include "media/reader/urlopener.h"

#include <QDebug>
#include <QIODevice>

#include <atomic>
#include <limits>

extern "C" {
#include <libavformat/avio.h>
#include <libavutil/error.h>
#include <libavutil/mem.h>
}

namespace Media {

namespace {

// Atomic, so the opener can be replaced while another thread is in create; contexts already made
// keep the device they opened.
std::atomic<UrlOpener *> s_opener{nullptr};

} // namespace

AvFormatProtocolHandler::AvFormatProtocolHandler(std::unique_ptr<QIODevice> device)
    : m_device(std::move(device))
{
}

AvFormatProtocolHandler::~AvFormatProtocolHandler() = default;

void AvFormatProtocolHandler::setUrlOpener(UrlOpener *opener)
{
    s_opener = opener;
}

AVIOContext *AvFormatProtocolHandler::create(const QUrl &url)
{
    // Loaded once, so the null test and the call see the same opener even if it is replaced in
    // between.
    UrlOpener *opener = s_opener.load();
    if (!opener)
        opener = UrlOpener::avInstance();
    std::unique_ptr<QIODevice> device = opener ? opener->open(url) : UrlOpener::openUrl(url);
    if (!device)
        return nullptr;
    auto *handler = new AvFormatProtocolHandler(std::move(device));
    auto *buffer = static_cast<unsigned char *>(av_malloc(BufferSize));
    AVIOContext *context =
        buffer ? avio_alloc_context(buffer, BufferSize, 0, handler, &AvFormatProtocolHandler::readPacket, nullptr,
                                    &AvFormatProtocolHandler::seek)
               : nullptr;
    // Without a context nothing else owns the buffer or the handler, so both are released here;
    // av_free accepts the null buffer of a failed av_malloc.
    if (!context) {
        av_free(buffer);
        delete handler;
        qWarning() << "AvFormatProtocolHandler::create: out of memory for" << url.toString(QUrl::RemoveUserInfo);
        return nullptr;
    }
    return context;
}

void AvFormatProtocolHandler::destroy(AVIOContext *context)
{
    if (!context)
        return;
    delete static_cast<AvFormatProtocolHandler *>(context->opaque);
    context->opaque = nullptr;
}

void AvFormatProtocolHandler::freeContext(AVIOContext *&context)
{
    if (!context)
        return;
    // The handler is reached through the context, so it goes first. The buffer is taken from the
    // context, not remembered from create, and must be freed separately because avio_context_free
    // leaves it alone.
    destroy(context);
    av_freep(&context->buffer);
    avio_context_free(&context);
}

int AvFormatProtocolHandler::readPacket(void *opaque, uint8_t *buffer, int size)
{
    auto *handler = static_cast<AvFormatProtocolHandler *>(opaque);
    if (!handler || !buffer || size <= 0)
        return AVERROR(EINVAL);
    const qint64 read = handler->m_device->read(reinterpret_cast<char *>(buffer), size);
    if (read < 0)
        return AVERROR(EIO);
    // The end of the medium is an end of file, not an I/O error: FFmpeg
    // then finishes the last packets instead of failing the read.
    if (read == 0)
        return AVERROR_EOF;
    return int(read);
}

int64_t AvFormatProtocolHandler::seek(void *opaque, int64_t offset, int whence)
{
    auto *handler = static_cast<AvFormatProtocolHandler *>(opaque);
    if (!handler)
        return AVERROR(EINVAL);
    QIODevice *device = handler->m_device.get();
    const qint64 size = device->size();
    qint64 base = 0;
    switch (whence) {
    // A query only: the device does not move.
    case AVSEEK_SIZE: return size;
    case SEEK_SET: base = 0; break;
    case SEEK_CUR: base = device->pos(); break;
    case SEEK_END: base = size; break;
    default:
        qWarning() << "AvFormatProtocolHandler::seek unexpected whence" << whence;
        return AVERROR(EIO);
    }
    // Offsets come from the file through the demuxer: no signed overflow.
    if ((offset > 0 && base > std::numeric_limits<qint64>::max() - offset)
        || (offset < 0 && base < std::numeric_limits<qint64>::min() - offset)) {
        qWarning() << "AvFormatProtocolHandler::seek out of range" << base << offset;
        return AVERROR(EIO);
    }
    // With a size of 1000, SEEK_END and -100 give 900. A target of 1000 is accepted, and the next
    // read there reports the end of file; 1001 is refused before the device is touched.
    const qint64 target = base + offset;
    if (target < 0 || target > size) {
        qWarning() << "AvFormatProtocolHandler::seek out of range" << target;
        return AVERROR(EIO);
    }
    return device->seek(target) ? 0 : AVERROR(EIO);
}

} // namespace Media
