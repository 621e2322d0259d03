#pragma once

#include "media/reader/codec/codecframepool.h"

#include <QString>

#include <cstdarg>

struct AVCodecContext;
struct AVFormatContext;

namespace Media {

//! Identifies a codec-layer client (a decoder or container) and turns the
//! codec library's printf-style messages into lines on the Qt message log:
//! "<prefix>(0x<context>) : <text>". Errors are logged as critical (256-byte
//! buffer), warnings as warnings (2048), information as debug (1024),
//! progress as two debug lines (256); plain log messages are dropped. Text
//! longer than its buffer is cut. The object holds no changing state, so the
//! library may call it from its worker threads.
class CodecCallbacks
{
public:
    //! `name` is the owner's class name and `tag` its instance tag (tagFor).
    //! The HEVC decoder writes its lines with its own prefix and white space
    //! simplified.
    CodecCallbacks(const QString &name, const QString &tag, const QString &prefix = QStringLiteral("MainConcept"),
                   bool simplify = false);
    ~CodecCallbacks();
    CodecCallbacks(const CodecCallbacks &) = delete;
    CodecCallbacks &operator=(const CodecCallbacks &) = delete;

    //! "0x" and the address in hexadecimal, at least four digits.
    static QString tagFor(const void *owner);

    const QString &name() const { return m_name; }
    const QString &tag() const { return m_tag; }

    void error(const char *format, ...);
    void warning(const char *format, ...);
    void info(const char *format, ...);
    void progress(unsigned percent, const char *format, ...);
    void log(const char *format, ...);

    //! Routes the messages of a codec context to this object. The route holds
    //! for the context and the copies the library makes of it for its threads;
    //! the object must outlive the context.
    void attach(AVCodecContext *context);
    //! Gives a decoder context's pictures buffers from this object's pool
    //! (after attach; the pool's buffers outlive it while frames hold them).
    void poolFrames(AVCodecContext *context);
    //! The object attached to a codec context, or null.
    static CodecCallbacks *attachedTo(const AVCodecContext *context);
    CodecFramePool &framePool() { return m_framePool; }
    //! The same for a demuxer's context and the contexts of its streams' parsers.
    void attach(AVFormatContext *context);
    //! One av_log level and message, as the process-wide message route hands it on.
    void message(int level, const char *format, va_list arguments);

private:
    void write(int kind, unsigned percent, int bufferSize, const char *format, va_list arguments);

    quint32 m_magic;
    QString m_name;
    QString m_tag;
    QString m_prefix;
    bool m_simplify;
    CodecFramePool m_framePool;
};

} // namespace Media
