#pragma once

#include "media/descriptor.h"
#include "media/reader/mxf/framelayout.h"
#include "media/reader/mxf/key.h"

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QVariant>

#include <memory>
#include <optional>

class QIODevice;

namespace Mxf {

class AudioEssenceDescriptor;
class Reader;
class VideoEssenceDescriptor;

//! Everything a container needs from an MXF file's metadata, read once
//! while it initialises. Each answer is 0, false, null or empty when the
//! package or descriptor it comes from is missing.
class DetailsReader
{
public:
    //! Opens a reader over the device (the device stays the caller's).
    explicit DetailsReader(QIODevice *device, bool headerOnly = false);
    virtual ~DetailsReader();
    DetailsReader(const DetailsReader &) = delete;
    DetailsReader &operator=(const DetailsReader &) = delete;

    Reader *reader() const { return m_reader.get(); }
    int operationalPattern() const;
    VideoEssenceDescriptor *videoEssenceDescriptor() const;
    AudioEssenceDescriptor *audioEssenceDescriptor() const;
    bool hasVideo() const { return videoEssenceDescriptor() != nullptr; }
    //! Essence, channels and a usable rate and quantisation; false with the reason logged.
    bool hasAudio() const;
    qint32 editRateNumerator() const;
    qint32 editRateDenominator() const;
    qint32 aspectRatioNumerator() const;
    qint32 aspectRatioDenominator() const;
    quint32 storedWidth() const;
    quint32 storedHeight() const;
    std::optional<FrameLayout> frameLayout() const;
    qint32 frameSampleSize() const;
    quint32 avidResolutionId() const;
    Key essenceCodingLabel() const;
    quint32 extraEssenceOffset() const;
    //! The descriptor's container duration, else the file package's first clip's length.
    qint32 externalDuration() const;
    quint32 audioQuantizationBits() const;
    quint32 audioChannelCount() const;
    //! The integer sample rate; 48000 (with a warning) for another rate.
    int audioSampleRate() const;
    quint32 totalAudioChannels() const;
    qint64 offsetFromStart() const;
    qint64 sourcePackageTrackOrigin(int track) const;
    qint64 startTimecodeFrames() const;
    std::optional<bool> dropFrame() const;
    QString clipName() const;
    QString sourceName() const;
    QDateTime created() const;
    QDateTime modified() const;
    qint64 firstEssenceOffset() const;
    qint64 firstEssenceLength() const;
    Media::VideoDescriptor videoDescriptor() const;
    QList<Media::AudioDescriptor> audioDescriptors() const;
    virtual QMap<QString, QVariant> taggedValues() const;

private:
    void fillIds(Media::DescriptorBase &descriptor) const;

    std::unique_ptr<Reader> m_reader;
};

} // namespace Mxf
