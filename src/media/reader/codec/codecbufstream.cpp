/*
 * Forwards calls to one owned CodecStream, reaching it through `checked`, which throws when there
 * is none. `initialize` brings the stream to frame parsing through four requests in a fixed order;
 * bytes then go in through `feed` and pictures come out through `takePicture` or `skipPicture`.
 */
#include "media/reader/codec/codecbufstream.h"

#include "media/reader/codec/codecassertion.h"
#include "media/reader/codec/codecstream.h"
#include "media/reader/h264sps.h"

namespace Media {

namespace {
constexpr const char *Source = "media/reader/codec/codecbufstream";
}

CodecBufStream::CodecBufStream(std::unique_ptr<CodecStream> stream)
    : m_stream(std::move(stream))
{
    // A null stream is only a warning here; the exception comes with the first operation that
    // needs the stream.
    if (!m_stream)
        warnAssertion(QStringLiteral("MainConceptBufStream Invalid mainconcept bufstream_tt passed"), __LINE__, Source);
}

CodecBufStream::~CodecBufStream() = default;

CodecStream &CodecBufStream::checked() const
{
    // The line number in the message is that of this check, not of the operation that called it.
    if (!m_stream)
        raiseAssertion(__LINE__, Source);
    return *m_stream;
}

int CodecBufStream::feed(const uchar *data, int count)
{
    return checked().feed(data, count);
}

int CodecBufStream::flush()
{
    CodecStream &s = checked();
    // The empty feed drains the stream before the flush request, and its result is kept for the
    // caller, who repeats the call until it is zero.
    const int drained = s.feed(nullptr, 0);
    if (s.request(CodecStream::Flush) & CodecStream::FlushFailure)
        warnAssertion(QStringLiteral("MainConceptBufStream Error flushing bufstream"), __LINE__, Source);
    return drained;
}

void CodecBufStream::initialize(quint32 options)
{
    CodecStream &s = checked();
    // Any nonzero answer counts as a refusal here, whereas `flush` tests a single failure bit.
    if (s.request(CodecStream::SetOptions, options) != 0)
        raiseAssertion(QStringLiteral("MainConceptBufStream Unable to set options in the decoder"), __LINE__, Source);
    if (s.request(CodecStream::ParseInit) != 0)
        raiseAssertion(QStringLiteral("MainConceptBufStream Unable to execute bufstream parseInit step"), __LINE__,
                       Source);
    if (s.request(CodecStream::ParseHeaders) != 0)
        raiseAssertion(
            QStringLiteral("MainConceptBufStream Unable to set the decoder to parser headers on the next data"),
            __LINE__, Source);
    if (s.request(CodecStream::ParseFrames) != 0)
        raiseAssertion(
            QStringLiteral("MainConceptBufStream Unable to set the decoder state to start parsing frames"), __LINE__,
            Source);
}

quint32 CodecBufStream::state()
{
    return checked().request(CodecStream::State);
}

int CodecBufStream::takePicture(CodecFrameRecord &record)
{
    return checked().takePicture(record);
}

int CodecBufStream::skipPicture()
{
    return checked().skipPicture();
}

int CodecBufStream::sequenceInfo(CodecSequenceInfo &info)
{
    return checked().sequenceInfo(info);
}

int CodecBufStream::activeSps(const H264::Sps *&sps)
{
    return checked().activeSps(sps);
}

} // namespace Media
