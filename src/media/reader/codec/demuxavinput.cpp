/*
 * Lets libavformat read an MPEG stream through two plain callback functions in place of a file
 * name. Opening builds an I/O context and a format context on top of it; from then on libavformat
 * calls the static read and seek functions, which find their object through the opaque pointer.
 * Both keep the current position in step with the file, because relative seeks are worked out from
 * it.
 */
#include "media/reader/codec/demuxavinput.h"

#include "media/reader/codec/codeccallbacks.h"

#include <QDebug>

#include <cerrno>
#include <limits>

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/error.h>
#include <libavutil/mem.h>
}

namespace Media {

namespace {
constexpr int IoBufferSize = 65536;
}

DemuxAvInput::DemuxAvInput(ReadFunction read, SeekFunction seek, void *context, void *handle, qint64 size)
    : m_read(read), m_seek(seek), m_context(context), m_handle(handle), m_size(size)
{
}

DemuxAvInput::~DemuxAvInput()
{
    // The demuxer is closed before the I/O context it points to; with the custom I/O flag set,
    // closing it leaves that context to be freed here.
    if (m_format)
        avformat_close_input(&m_format);
    if (m_io) {
        // libavformat may have replaced the buffer given at creation, so the one the context holds
        // now is freed.
        av_freep(&m_io->buffer);
        avio_context_free(&m_io);
    }
}

bool DemuxAvInput::open(const char *owner, CodecCallbacks *callbacks)
{
    if (!m_read || !m_seek || m_format)
        return false;
    auto *buffer = static_cast<unsigned char *>(av_malloc(IoBufferSize));
    if (!buffer)
        return false;
    m_io = avio_alloc_context(buffer, IoBufferSize, 0, this, &DemuxAvInput::readPacket, nullptr,
                              &DemuxAvInput::seekTo);
    if (!m_io) {
        av_free(buffer);
        return false;
    }
    m_format = avformat_alloc_context();
    if (!m_format)
        return false;
    if (callbacks)
        callbacks->attach(m_format);
    m_format->pb = m_io;
    m_format->flags |= AVFMT_FLAG_CUSTOM_IO;
    AVDictionary *options = nullptr;
    av_dict_set(&options, "format_whitelist", "mpeg,mpegts,mpegvideo", 0);
    av_dict_set(&options, "protocol_whitelist", "file", 0);
    // On failure this call frees the format context and nulls the pointer, so the close further
    // down serves the case where only finding the stream information failed.
    int result = avformat_open_input(&m_format, "", nullptr, &options);
    av_dict_free(&options);
    if (result >= 0)
        result = avformat_find_stream_info(m_format, nullptr);
    if (result < 0) {
        char text[AV_ERROR_MAX_STRING_SIZE] = {};
        av_strerror(result, text, sizeof text);
        qWarning() << owner << ": failed to read the stream:" << text;
        if (m_format)
            avformat_close_input(&m_format);
        return false;
    }
    return true;
}

int DemuxAvInput::readPacket(void *opaque, uint8_t *buffer, int size)
{
    auto *self = static_cast<DemuxAvInput *>(opaque);
    if (size <= 0)
        return 0;
    const qint64 got = self->m_read(self->m_context, self->m_handle, buffer, size);
    if (got < 0)
        return AVERROR(EIO);
    if (got == 0)
        return AVERROR_EOF;
    // A read function must not claim more than it was asked for.
    const int count = int(qMin<qint64>(got, size));
    self->m_position += count;
    self->m_bytesRead += count;
    return count;
}

int64_t DemuxAvInput::seekTo(void *opaque, int64_t offset, int whence)
{
    auto *self = static_cast<DemuxAvInput *>(opaque);
    whence &= ~AVSEEK_FORCE;
    // A question about the size, not a move: the file stays where it is.
    if (whence == AVSEEK_SIZE)
        return self->m_size >= 0 ? self->m_size : AVERROR(ENOSYS);
    qint64 base = 0;
    if (whence == SEEK_CUR)
        base = self->m_position;
    else if (whence == SEEK_END)
        base = self->m_size;
    else if (whence != SEEK_SET)
        return AVERROR(EINVAL);
    // The sum is tested for overflow before it is formed. With a size of 1000, SEEK_END and an
    // offset of -188 give 812, while -1001 would give -1 and is refused.
    if ((offset > 0 && base > std::numeric_limits<qint64>::max() - offset) || base + offset < 0)
        return AVERROR(EINVAL);
    const qint64 position = base + offset;
    if (position != self->m_position)
        ++self->m_fileMoves;
    if (self->m_seek(self->m_context, self->m_handle, position) != 0)
        return AVERROR(EIO);
    self->m_position = position;
    return position;
}

} // namespace Media
