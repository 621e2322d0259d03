/*
 * Tracks the end of a stream's life with two flags and gives the optional entries warning stubs
 * that answer 0. A writer calls `done` once, or `release`, which calls `done` if needed; the
 * destructor then warns according to the flags.
 */
#include "media/reader/codec/codecbufstreambase.h"

#include <QDebug>

namespace Media {

CodecBufStreamBase::CodecBufStreamBase() = default;

CodecBufStreamBase::~CodecBufStreamBase()
{
    // Quiet only when `done` was called and `release` was not.
    if (m_released)
        qWarning() << "MainConceptBufferStream: stream unexpectedly freed by someone else";
    else if (!m_done)
        qWarning() << "MainConceptBufferStream: freeing stream before it is done";
}

quint32 CodecBufStreamBase::usableBytes()
{
    qWarning() << "MainConceptBufferStream: ::usableBytes called";
    return 0;
}

quint32 CodecBufStreamBase::request()
{
    qWarning() << "MainConceptBufferStream: ::request called";
    return 0;
}

quint32 CodecBufStreamBase::confirm()
{
    qWarning() << "MainConceptBufferStream: ::confirm called";
    return 0;
}

quint32 CodecBufStreamBase::chunkSize()
{
    qWarning() << "MainConceptBufferStream: ::chunkSize called";
    return 0;
}

quint32 CodecBufStreamBase::auxInfo(quint32, quint32, const void *, quint32)
{
    qWarning() << "MainConceptBufferStream: ::auxInfo called";
    return 0;
}

quint32 CodecBufStreamBase::split()
{
    qWarning() << "MainConceptBufferStream: ::split called";
    return 0;
}

void CodecBufStreamBase::done(int)
{
    if (m_done)
        qWarning() << "MainConceptBufferStream: done called twice";
    m_done = true;
}

void CodecBufStreamBase::release()
{
    if (m_released)
        return;
    // Released therefore implies done, and a writer that already called `done` gets no second-call
    // warning.
    if (!m_done)
        done(0);
    m_released = true;
}

} // namespace Media
