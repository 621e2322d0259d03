#pragma once

#include "media/frame.h"
#include "media/trackinfo.h"

namespace Media {

//! The ancillary data of a container, frame by frame. Not a Stream: it hands
//! out whole frames of packets, never bytes.
class DataStream
{
public:
    DataStream();
    virtual ~DataStream();
    DataStream(const DataStream &) = delete;
    DataStream &operator=(const DataStream &) = delete;

    const TrackLocation &location() const { return m_location; }
    void setLocation(const TrackLocation &location) { m_location = location; }
    int encodingId() const { return m_encodingId; }
    void setEncodingId(int id) { m_encodingId = id; }

    virtual int frameCount() const = 0;
    virtual int position() const = 0;
    //! The packets of the next frame, which it consumes.
    virtual FrameAncData nextFrameData() = 0;

private:
    TrackLocation m_location;
    qint32 m_encodingId = 0;
};

} // namespace Media
