#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QVariantMap>

namespace Media {

//! What the camera-raw containers and streams need of a clip whose maker's
//! library decodes it: its description, pictures by frame number and audio
//! in blocks of a fixed number of sample frames.
class CameraRawClip
{
public:
    virtual ~CameraRawClip();

    //! Both 0 when the clip does not tell.
    virtual void clipFrameRate(qint32 *numerator, qint32 *denominator) const = 0;
    virtual QDateTime clipCreationDateTime() const = 0;
    virtual QString clipStartTimecodeText() const = 0;
    virtual QVariantMap clipMetadata() const = 0;
    virtual qint64 clipFrameCount() const = 0;
    //! The decoded picture's bytes; empty on failure.
    virtual QByteArray clipDecodeFrame(qint64 frame) = 0;
    virtual qint64 clipAudioSampleCount() const = 0;
    //! Sample frames in one audio block; 0 without audio.
    virtual qint64 clipAudioBlockFrames() const = 0;
    //! Bytes of one sample frame (all channels); 0 without audio.
    virtual int clipAudioFrameBytes() const = 0;
    //! The sample frames of block b; empty on failure.
    virtual QByteArray clipReadAudioBlock(qint64 block) = 0;
};

} // namespace Media
