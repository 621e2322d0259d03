/*
 * Carries libav* log messages to the CodecCallbacks object attached to their context and writes
 * them through Qt's logging, and lets decoders take frame buffers from that object's pool.
 * `attach` stores the object in the context's opaque field and installs the process-wide `route`,
 * which finds the object again and calls `message`; that sorts by level and passes on to `write`.
 * The context holds a plain pointer, so the object must outlive its use there.
 */
#include "media/reader/codec/codeccallbacks.h"

#include <QDebug>
#include <QVarLengthArray>

#include <mutex>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/log.h>
}

namespace Media {

namespace {

constexpr quint32 Magic = 0x4b434342; // marks a live CodecCallbacks behind a context's opaque
enum Kind { Error, Warning, Info, Progress };

// The process-wide message route of libav*: messages of contexts attached to
// a CodecCallbacks go to it; all others keep FFmpeg's own handling.
void route(void *object, int level, const char *format, va_list arguments)
{
    if (object) {
        // By libav*'s convention a logging object starts with a pointer to its AVClass, so the
        // class name can be read before the object's type is known. Only the two types named below
        // are cast, as each keeps opaque at its own offset.
        const AVClass *cls = *static_cast<AVClass **>(object);
        void *opaque = nullptr;
        if (cls && cls->class_name && qstrcmp(cls->class_name, "AVCodecContext") == 0)
            opaque = static_cast<AVCodecContext *>(object)->opaque;
        else if (cls && cls->class_name && qstrcmp(cls->class_name, "AVFormatContext") == 0)
            opaque = static_cast<AVFormatContext *>(object)->opaque;
        if (opaque) {
            auto *callbacks = static_cast<CodecCallbacks *>(opaque);
            // This reads the object's first four bytes, so m_magic must stay at its very start; a
            // virtual method or an earlier member would send these messages to FFmpeg's default
            // handling.
            if (callbacks && *reinterpret_cast<const quint32 *>(callbacks) == Magic) {
                callbacks->message(level, format, arguments);
                return;
            }
        }
    }
    av_log_default_callback(object, level, format, arguments);
}

int pooledBuffer(AVCodecContext *context, AVFrame *frame, int flags)
{
    // Without an attached object the decoder gets libavcodec's ordinary buffers.
    CodecCallbacks *callbacks = CodecCallbacks::attachedTo(context);
    return callbacks ? callbacks->framePool().getBuffer(context, frame, flags)
                     : avcodec_default_get_buffer2(context, frame, flags);
}

void installRoute()
{
    // Every `attach` comes through here, from whatever thread; the callback is set once for the
    // process.
    static std::once_flag installed;
    std::call_once(installed, [] { av_log_set_callback(route); });
}

} // namespace

CodecCallbacks::CodecCallbacks(const QString &name, const QString &tag, const QString &prefix, bool simplify)
    : m_magic(Magic)
    , m_name(name)
    , m_tag(tag)
    , m_prefix(prefix)
    , m_simplify(simplify)
{
}

CodecCallbacks::~CodecCallbacks()
{
    m_magic = 0;
}

QString CodecCallbacks::tagFor(const void *owner)
{
    // Pads to at least four hex digits without cutting longer addresses: 0x1f becomes "0x001f".
    return QStringLiteral("0x%1").arg(quintptr(owner), 4, 16, QLatin1Char('0'));
}

void CodecCallbacks::attach(AVCodecContext *context)
{
    installRoute();
    if (context)
        context->opaque = this;
}

void CodecCallbacks::poolFrames(AVCodecContext *context)
{
    // `attach` must come first, because `pooledBuffer` finds the pool through opaque.
    if (!context || context->opaque != this)
        return;
    context->get_buffer2 = pooledBuffer;
#if FF_API_THREAD_SAFE_CALLBACKS
    // The pool locks what it shares; frame threads may call it at once.
QT_WARNING_PUSH
QT_WARNING_DISABLE_DEPRECATED
    context->thread_safe_callbacks = 1;
QT_WARNING_POP
#endif
}

CodecCallbacks *CodecCallbacks::attachedTo(const AVCodecContext *context)
{
    auto *callbacks = context ? static_cast<CodecCallbacks *>(context->opaque) : nullptr;
    return callbacks && callbacks->m_magic == Magic ? callbacks : nullptr;
}

void CodecCallbacks::attach(AVFormatContext *context)
{
    installRoute();
    if (context)
        context->opaque = this;
}

void CodecCallbacks::message(int level, const char *format, va_list arguments)
{
    // Lower libav* levels are more severe: a fatal message (8) counts as an error (16), while
    // verbose (40) lies above info (32) and is dropped.
    if (level <= AV_LOG_ERROR)
        write(Error, 0, 256, format, arguments);
    else if (level <= AV_LOG_WARNING)
        write(Warning, 0, 2048, format, arguments);
    else if (level <= AV_LOG_INFO)
        write(Info, 0, 1024, format, arguments);
}

void CodecCallbacks::write(int kind, unsigned percent, int bufferSize, const char *format, va_list arguments)
{
    QVarLengthArray<char, 2048> buffer(bufferSize);
    // The size includes the terminating zero, so an error of 300 bytes is cut to 255.
    std::vsnprintf(buffer.data(), size_t(bufferSize), format ? format : "", arguments);
    QString text = QString::fromUtf8(buffer.data());
    // FFmpeg's messages usually end in a newline, and Qt's logging ends the line itself.
    while (text.endsWith(QLatin1Char('\n')))
        text.chop(1);
    if (m_simplify)
        text = text.simplified();
    // The object's address in the head tells apart messages of objects that share a prefix.
    const QString context = QString::number(quintptr(this), 16);
    const QString head = QStringLiteral("%1(0x%2) : ").arg(m_prefix, context);
    switch (kind) {
    case Error:
        qCritical().noquote() << head + text;
        break;
    case Warning:
        qWarning().noquote() << head + text;
        break;
    case Info:
        qDebug().noquote() << head + text;
        break;
    case Progress:
        if (!m_simplify)
            qDebug() << percent << "-" << text;
        qDebug().noquote() << head + QString::number(percent) + QStringLiteral(" - ") + text;
        break;
    }
}

// The program's own messages go through the same `write` as libav*'s, with the same size limit for
// each kind.
void CodecCallbacks::error(const char *format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    write(Error, 0, 256, format, arguments);
    va_end(arguments);
}

void CodecCallbacks::warning(const char *format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    write(Warning, 0, 2048, format, arguments);
    va_end(arguments);
}

void CodecCallbacks::info(const char *format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    write(Info, 0, 1024, format, arguments);
    va_end(arguments);
}

void CodecCallbacks::progress(unsigned percent, const char *format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    write(Progress, percent, 256, format, arguments);
    va_end(arguments);
}

// Discards the message without formatting it.
void CodecCallbacks::log(const char *, ...)
{
}

} // namespace Media
