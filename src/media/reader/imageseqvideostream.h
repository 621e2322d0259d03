#pragma once

#include "media/imageseqdir.h"
#include "media/reader/imagefileinfo.h"
#include "media/reader/streampacketbuffer.h"
#include "media/reader/videostream.h"

#include <memory>

namespace Media {

//! The frames of a numbered still-image folder. Each file is decoded while
//! reading (DPX and Cineon by their own readers, the others by Qt's image
//! reader with the in-process converter as the fallback) and handed on as a
//! PicturePacket; at most two such pictures wait in the stream.
class ImageSeqVideoStream : public VideoStream
{
public:
    static constexpr int PacketLimit = 2;

    //! Loads frame 0 at once to learn the encoding, size, timecode and rate.
    ImageSeqVideoStream(const Util::FileType &fileType, const QDir &folder);
    ~ImageSeqVideoStream() override;

    Mem::Section getPacketByIndex(int frame) override;
    //! The next picture's bytes; empty at the first file that gives no picture.
    Mem::Section getData() override;
    void consume(int bytes) override;
    int frameCount() const override;

    //! The image of the frame the stream reads next.
    ImageFileInfo loadImage();
    //! Moves the next frame to read and drops what was buffered.
    bool seek(int frame);

    int readIndex() const { return m_readIndex; }
    Encoding encoding() const { return m_encoding; }
    FrameSize frameSize() const { return m_frameSize; }
    Timecode timecode() const { return m_timecode; }
    FrameRate frameRate() const { return m_frameRate; }

private:
    ImageFileInfo loadWithQt(const QString &path);

    Util::FileType m_fileType;
    std::unique_ptr<ImageSeqDir> m_dir;
    qint32 m_readIndex = 0;
    std::unique_ptr<StreamPacketBuffer> m_buffer;
    Encoding m_encoding;
    FrameSize m_frameSize;
    Timecode m_timecode;
    FrameRate m_frameRate;
    //! Whether Qt is tried first; the converter is tried first otherwise.
    bool m_useQtReader = true;
    //! Whether Qt can read the file type at all.
    bool m_qtReads = true;
};

} // namespace Media
