#pragma once

#include <QtGlobal>

#include <memory>

namespace H264 {
struct Sps;
}

namespace Media {

class CodecStream;
struct CodecFrameRecord;
struct CodecSequenceInfo;

//! Owns one codec-layer decoder stream and gives its requests names, with
//! the media code's failure convention: every operation asserts that a
//! stream is there (Exceptions::KelmError), and `initialize` throws when the
//! stream refuses one of its set-up requests.
class CodecBufStream
{
public:
    explicit CodecBufStream(std::unique_ptr<CodecStream> stream);
    virtual ~CodecBufStream();
    CodecBufStream(const CodecBufStream &) = delete;
    CodecBufStream &operator=(const CodecBufStream &) = delete;

    //! Bytes the stream took.
    int feed(const uchar *data, int count);
    //! Drains once and asks the stream to flush; returns what the drain
    //! returned (call again while it is nonzero). A flush failure is a warning.
    int flush();
    //! Sets the options, then parse-init, headers on the next data and frame
    //! parsing, stopping at (and throwing for) the first refusal.
    void initialize(quint32 options);
    quint32 state();
    //! 0 when a picture was copied into the record's planes.
    int takePicture(CodecFrameRecord &record);
    //! 0 when a picture was taken without being copied anywhere.
    int skipPicture();
    int sequenceInfo(CodecSequenceInfo &info);
    //! 0 when the stream's active sequence parameter set was given.
    int activeSps(const H264::Sps *&sps);

    CodecStream *stream() const { return m_stream.get(); }

private:
    CodecStream &checked() const;

    std::unique_ptr<CodecStream> m_stream;
};

} // namespace Media
