#pragma once

#include "media/audioencoding.h"
#include "media/reader/raw/camerarawclip.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <memory>

namespace BRaw {

//! The user data of one frame decode: filled on the library's threads,
//! read by the decoding thread once the jobs are flushed.
struct FrameRequest
{
    quint64 frame = 0;
    bool decode = true;
    qint32 status = 0;
    QByteArray data;
};

//! One Blackmagic RAW clip read through the maker's library: frames decoded
//! to 8-bit RGBA through its read and decode-and-process jobs (run on the
//! library's threads while the calling thread waits), audio in blocks of
//! 48000 sample frames and a fixed set of metadata. Every query answers 0,
//! false, empty or null when the clip is not open. Library failures are
//! debug lines and empty results; nothing is thrown. Used by one thread at a
//! time.
class Reader : public Media::CameraRawClip
{
public:
    //! Sample frames in one audio block, whatever the clip's sample rate.
    static constexpr quint32 AudioBlockFrames = 48000;
    static constexpr quint32 MaxAudioChannels = 64;

    //! Result codes.
    static constexpr qint32 InvalidArgument = qint32(0x80070057);
    static constexpr qint32 NotImplemented = qint32(0x80004001);

    explicit Reader(const QString &path);
    ~Reader() override;
    Reader(const Reader &) = delete;
    Reader &operator=(const Reader &) = delete;

    int isOpen() const;
    quint32 width() const;
    quint32 height() const;
    quint64 frameCount() const;
    void frameRate(qint32 *numerator, qint32 *denominator) const;
    QByteArray decodeFrame(quint64 frame);
    QString startTimecodeText() const;
    QDateTime creationDateTime() const;
    QString clipNumber() const;
    QString scene() const;
    QString take() const;
    QVariantMap metadata() const;
    //! The stored value of any key the clip has; invalid when absent.
    QVariant metadataValue(const QString &key) const;

    int hasAudio() const;
    AudioEncoding audioEncoding() const;
    quint32 audioChannelCount() const;
    quint32 audioSampleRate() const;
    quint64 audioSampleCount() const;
    //! The sample frames of block b, as the clip stores them; empty on failure.
    QByteArray readAudioBlock(quint64 block);

    //! The rate of a float frame rate: 30000/1001, 24000/1001 and 60000/1001
    //! for the NTSC rates, else thousandths (or r/1 for a whole r). False for
    //! a rate that is not a positive finite number below 1000.
    static bool rateFromFloat(float rate, qint32 *numerator, qint32 *denominator);

    void clipFrameRate(qint32 *numerator, qint32 *denominator) const override { frameRate(numerator, denominator); }
    QDateTime clipCreationDateTime() const override { return creationDateTime(); }
    QString clipStartTimecodeText() const override { return startTimecodeText(); }
    QVariantMap clipMetadata() const override { return metadata(); }
    qint64 clipFrameCount() const override;
    QByteArray clipDecodeFrame(qint64 frame) override;
    qint64 clipAudioSampleCount() const override;
    qint64 clipAudioBlockFrames() const override;
    int clipAudioFrameBytes() const override;
    QByteArray clipReadAudioBlock(qint64 block) override;

    class ReaderImpl;

private:
    std::unique_ptr<ReaderImpl> d;
};

} // namespace BRaw
