/*
 * Default answers for a stream's optional queries: each returns -1, which is not the 0 of success,
 * and leaves its output argument untouched.
 */
#include "media/reader/codec/codecstream.h"

namespace Media {

CodecStream::~CodecStream() = default;

int CodecStream::activeSps(const H264::Sps *&)
{
    return -1;
}

int CodecStream::hevcSequence(HevcSequenceInfo &)
{
    return -1;
}

int CodecStream::seiMessages(QList<CodecSeiMessage> &)
{
    return -1;
}

int CodecStream::skipPicture()
{
    // The fourcc stays 0, so takePicture has no planes to convert into.
    CodecFrameRecord record{};
    return takePicture(record);
}

int CodecStream::pictureInfo(CodecPictureInfo &)
{
    return -1;
}

int CodecStream::nativeFourcc(quint32 &)
{
    return -1;
}

int CodecStream::streamFrameSize(qint32 &, qint32 &)
{
    return -1;
}

int CodecStream::currentPicture(CodecFrameRecord &)
{
    return -1;
}

} // namespace Media
