#pragma once

#include "media/reader/raw/camerarawclip.h"
#include "media/reader/raw/r3dsdkapi.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QVariantMap>

#include <memory>

namespace R3d {

//! One RED R3D clip read through the R3D library: its properties and
//! metadata, its video frames decoded into 8-bit interleaved pixels (bgr) at
//! full to a sixteenth of the sensor size, and its audio in blocks. Every
//! query answers 0, false or empty when the clip is not open (the library is
//! missing or the file does not load). Used by one thread at a time.
class Reader : public Media::CameraRawClip
{
public:
    //! Bytes of one audio block.
    static constexpr qint32 AudioBlockBytes = 1048576;
    //! The most audio channels and video tracks taken from a clip.
    static constexpr quint32 MaxAudioChannels = 64;
    static constexpr quint32 MaxVideoTracks = 16;

    explicit Reader(const QString &path);
    ~Reader() override;
    Reader(const Reader &) = delete;
    Reader &operator=(const Reader &) = delete;

    bool isOpen() const { return m_clip != nullptr; }
    int videoTrackCount() const;
    int frameCount() const;
    qint32 decodedWidth() const;
    qint32 decodedHeight() const;
    //! The pixels of a frame of video track 0; empty on failure.
    QByteArray decodeFrame(int frame);
    //! 0 full, 1 half, 2 quarter, 3 eighth, 4 (and any other index) a
    //! sixteenth. Returns the index asked for.
    qint32 setDecodeResolution(qint32 index, bool *changed);
    //! At half resolution: the good instead of the premium decode.
    bool setHalfResolutionGood(bool good);
    qint32 resolutionIndex() const { return m_resolution; }
    //! The four-character decode mode in use ("PRFD" ...), empty without a clip.
    QString decodeMode() const;
    qint64 bufferBytes() const { return qint64(m_job.bufferBytes); }
    qint64 rowBytes() const { return qint64(m_job.rowBytes); }

    //! Both 0 when the clip does not tell.
    void frameRate(qint32 *numerator, qint32 *denominator) const;
    void aspectRatio(qint32 *numerator, qint32 *denominator) const;
    QDateTime creationDateTime() const;
    QString startTimecodeText() const;
    QString redcode() const;
    QVariantMap metadata() const;

    int hasAudio() const;
    int audioChannelCount() const;
    int audioSampleRate() const;
    qint64 audioSampleCount() const;
    //! Sample frames in one block.
    qint64 audioBlockFrames() const;
    //! Block b of 32-bit big-endian interleaved samples: only the sample
    //! frames the library decoded (the last block of a clip is shorter).
    QByteArray readAudioBlock(qint64 block);

    void clipFrameRate(qint32 *numerator, qint32 *denominator) const override { frameRate(numerator, denominator); }
    QDateTime clipCreationDateTime() const override { return creationDateTime(); }
    QString clipStartTimecodeText() const override { return startTimecodeText(); }
    QVariantMap clipMetadata() const override { return metadata(); }
    qint64 clipFrameCount() const override { return frameCount(); }
    QByteArray clipDecodeFrame(qint64 frame) override;
    qint64 clipAudioSampleCount() const override { return audioSampleCount(); }
    qint64 clipAudioBlockFrames() const override { return audioBlockFrames(); }
    int clipAudioFrameBytes() const override { return 4 * audioChannelCount(); }
    QByteArray clipReadAudioBlock(qint64 block) override { return readAudioBlock(block); }

private:
    struct Buffer;
    void setMode(qint32 index);
    //! Sets the job's mode for the resolution and the half-resolution choice.
    void applyMode();
    bool hasItem(const char *key) const;
    QString textItem(const char *key) const;
    qint64 uintItem(const char *key) const;

    KelmR3dClip *m_clip = nullptr;
    KelmR3dDecodeJob m_job = {};
    std::unique_ptr<Buffer> m_buffer;
    qint32 m_resolution = 0;
    bool m_halfResolutionGood = false;
    bool m_acquired = false;
    quint32 m_width = 0;
    quint32 m_height = 0;
    quint32 m_frameCount = 0;
};

} // namespace R3d
