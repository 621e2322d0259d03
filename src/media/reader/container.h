#pragma once

#include "media/audioencoding.h"
#include "media/audiopacking.h"
#include "media/colortable.h"
#include "media/descriptor.h"
#include "media/encoding.h"
#include "media/openspec.h"
#include "media/timecode.h"

#include <QDateTime>
#include <QImage>
#include <QString>
#include <QVariantMap>

#include <any>
#include <memory>
#include <optional>

namespace Media {

class AudioStream;
class DataStream;
class VideoStream;

//! Base of every per-format reader of a media file: its streams, frame count
//! and rate, video and audio encodings, descriptive metadata, and how to
//! position the video for decoding. The general reader drives a container
//! through this interface only.
//!
//! Containers are made by create() (see ContainerChoice for how the file
//! type picks one and how the format libraries register theirs). They open
//! their files through UrlOpener::openUrl.
class Container
{
public:
    explicit Container(const OpenSpec &spec);
    virtual ~Container();
    Container(const Container &) = delete;
    Container &operator=(const Container &) = delete;

    //! The container for the file type of the clip to open, or null (see ContainerChoice).
    static std::unique_ptr<Container> create(const OpenSpec &spec);

    OpenSpec openSpec() const { return m_spec; }

    //! Adopts a newly parsed index of a growing file; false by default.
    virtual bool refreshIndex(const std::any &index);
    virtual bool initialize() = 0;
    virtual int videoStreamCount() const = 0;
    virtual int audioStreamCount() const = 0;
    virtual int dataStreamCount() const = 0;
    virtual VideoStream *videoStream(int index) = 0;
    virtual AudioStream *audioStream(int index) = 0;
    virtual DataStream *dataStream(int index) = 0;
    virtual int frameCount() const = 0;
    //! The current video frame position.
    virtual int pos() const = 0;
    //! Positions every stream on the video frame.
    virtual bool seek(int frame) = 0;
    //! Positions the audio separately; most containers refuse.
    virtual bool seekAudio(qint64 position) = 0;
    //! The video encoding.
    virtual Encoding encoding() const = 0;
    virtual AudioEncoding audioEncoding() const = 0;
    virtual ColorTable colorTable() const;
    virtual FrameRate frameRateAt(const int &frame) const;
    virtual FrameRate frameRate() const = 0;
    virtual QString clipName() const = 0;
    virtual QString sourceName() const = 0;
    virtual QString comment() const = 0;
    virtual QString scene() const;
    virtual QString take() const;
    virtual QString projectName() const;
    virtual QDateTime creationDate() const = 0;
    virtual QDateTime modificationDate() const = 0;
    virtual Timecode startTimecode() const = 0;
    virtual std::optional<AspectRatio> displayAspectRatio() const = 0;
    virtual QImage image() const;
    //! Where decoding must start so that the frame can be decoded (the start
    //! of its group of pictures); empty when the container cannot tell.
    virtual std::optional<int> gopStartToDecode(int frame) const = 0;
    //! The first group-of-pictures start at or after the frame.
    virtual int gopStartAtOrAfter(int frame) const = 0;
    //! The frame whose picture the decoder gives first when decoding starts
    //! at a group start: later than it when the decoder drops the pictures
    //! stored after the key frame but shown before it.
    virtual int firstDecodedFrame(int groupStart) const { return groupStart; }
    virtual QVariantMap metadata() const;
    //! Reduced-resolution decoding where the format has it; whether anything changed.
    virtual int setDecodeResolution(int level);
    virtual bool setDraftDecode(bool draft);
    virtual bool setBitDepth(int bits);
    //! With the MXF containers: whether frame numbers are shifted by the start offset.
    virtual void setApplyStartOffset(bool apply);
    virtual bool setAudioPacking(const AudioPacking &packing);
    virtual bool hasVariableFrameRate() const;
    virtual FrameRate averageFrameRate() const;
    //! Media time of a frame: frame x the rate's denominator.
    virtual qint64 frameToTime(int frame) const;
    //! Frame of a media time: time / the rate's denominator (truncating); 0
    //! for a rate without a positive denominator.
    virtual int timeToFrame(qint64 time) const;
    virtual std::optional<VideoDescriptor> videoDescriptor(int index) const;
    virtual std::optional<AudioDescriptor> audioDescriptor(int index) const;

    bool isXdcam() const;

    void setAllowUnsafeEncodings(bool allow) { m_allowUnsafeEncodings = allow; }
    bool allowUnsafeEncodings() const { return m_allowUnsafeEncodings; }
    void setAllowUnindexed(bool allow) { m_allowUnindexed = allow; }
    bool allowUnindexed() const { return m_allowUnindexed; }
    void setApproximateGopStart(bool approximate) { m_approximateGopStart = approximate; }
    bool approximateGopStart() const { return m_approximateGopStart; }
    void setProduceRawDecodedAudio(bool produce) { m_produceRawDecodedAudio = produce; }
    bool produceRawDecodedAudio() const { return m_produceRawDecodedAudio; }
    int bitDepth() const { return m_bitDepth; }
    AudioPacking audioPacking() const { return m_audioPacking; }

protected:
    OpenSpec m_spec;
    bool m_allowUnsafeEncodings = false;
    bool m_allowUnindexed = false;
    bool m_approximateGopStart = false;
    qint32 m_bitDepth = 8;
    bool m_produceRawDecodedAudio = false;
    AudioPacking m_audioPacking;
};

} // namespace Media
