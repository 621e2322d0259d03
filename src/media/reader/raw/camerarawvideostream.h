#pragma once

#include "media/encoding.h"
#include "media/reader/streampacketbuffer.h"
#include "media/reader/videostream.h"

namespace Media {

class CameraRawClip;

//! The video of a camera-raw clip. The maker's library decodes, so each
//! "packet" is an already decoded picture; the stream decodes one frame when
//! it is asked for data and holds just that one.
class CameraRawVideoStream : public VideoStream
{
public:
    //! `name` starts the stream's warnings.
    CameraRawVideoStream(CameraRawClip *clip, int index, const char *name);
    ~CameraRawVideoStream() override;

    Mem::Section getPacketByIndex(int index) override;
    Mem::Section getData() override;
    void consume(int bytes) override;
    int frameCount() const override;
    int displayDelta(int) const override { return 0; }

    //! Works out the encoding and its picture size from the clip; true.
    virtual bool initEncoding() = 0;
    Encoding encoding() const { return m_encoding; }
    int index() const { return m_index; }
    int nextFrame() const { return m_nextFrame; }
    //! False when the frame is outside the clip.
    bool seekToFrame(int frame);

protected:
    Encoding m_encoding;

private:
    CameraRawClip *m_clip;
    qint32 m_index;
    const char *m_name;
    qint32 m_nextFrame = 0;
    StreamPacketBuffer m_packets;
};

} // namespace Media
