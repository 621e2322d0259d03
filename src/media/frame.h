#pragma once

#include "media/audio.h"
#include "media/frameancpacket.h"
#include "media/framedata.h"
#include "media/picture.h"

#include <QList>

namespace Media {

//! The ancillary packets of one frame and the data encoding they came in.
struct FrameAncData
{
    FrameAncData() = default;
    FrameAncData(const QList<FrameAncPacket> &packets, int encodingId) : packets(packets), encodingId(encodingId) {}
    FrameAncData(const FrameAncPacket &packet, int encodingId) : packets{packet}, encodingId(encodingId) {}

    QList<FrameAncPacket> packets;
    qint32 encodingId = 0;
};

//! What a reader delivers for one video frame: the picture with the raw
//! essence, sound and ancillary data of the same frame. Copies share memory.
class Frame
{
public:
    Frame() = default;
    Frame(const Picture &picture, const FrameData &data, const InterleavedAudio &audio0,
          const InterleavedAudio &audio1, const InterleavedAudio &audio2, const FrameAncData &ancData);
    Frame(const Picture &picture, const InterleavedAudio &audio, const FrameAncData &ancData);

    Picture picture() const { return m_picture; }
    const FrameData &data() const { return m_data; }
    InterleavedAudio audio() const { return m_audio[0]; }
    const InterleavedAudio &audio(int index) const { return m_audio[index]; }
    const FrameAncData &ancData() const { return m_ancData; }
    bool isNull() const { return m_picture.isNull(); }
    void setAspectRatio(const AspectRatio &ratio) { m_picture.setAspectRatio(ratio); }

private:
    Picture m_picture;
    FrameData m_data;
    InterleavedAudio m_audio[3];
    FrameAncData m_ancData;
};

} // namespace Media
