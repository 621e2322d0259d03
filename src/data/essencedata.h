#pragma once

#include "data/filelocationdata.h"
#include "data/systemdata.h"
#include "media/aspectratio.h"
#include "media/audioencoding.h"
#include "media/encoding.h"
#include "media/fielddominance.h"
#include "media/fourcc.h"
#include "media/frameformat.h"
#include "media/framerate.h"
#include "media/framesize.h"
#include "media/timecode.h"

namespace Kelm {

//! One stream of a clip's media, in one media file.
class EssenceData : public SystemData
{
public:
    enum Field { FileIDField = 1 };

    EssenceData() = default;

    QString idKey() const { return m_idKey; }
    int essenceID() const { return m_essenceID; }
    int fileID() const { return m_fileID; }
    FileData &fileData() { return m_file.fileData(); }
    const FileData &fileData() const { return m_file.fileData(); }
    FileLocationData &file() { return m_file; }
    const FileLocationData &file() const { return m_file; }

    void setEssenceID(int id) { m_essenceID = id; }
    void setFileID(int id) { setField(m_fileID, id, FileIDField); }
    void setFile(const FileLocationData &file);

    virtual void resetIDs();

    QVariant toJSON(int flags = 0) const override;
    bool fromJSON(const QVariant &json) override;

protected:
    explicit EssenceData(const QString &idKey) : m_idKey(idKey) {}
    //! The base keys written into \a json; the derived records add theirs.
    void essenceToJSON(QVariantMap &json, int flags) const;
    void essenceFromJSON(const QVariantMap &json);

    QString m_idKey = QStringLiteral("essence_id");
    int m_essenceID = -1;
    int m_fileID = -1;
    FileLocationData m_file;
};

//! An essence on one track and channel of a clip.
class TrackEssenceData : public EssenceData
{
public:
    int clipID() const { return m_clipID; }
    int channel() const { return m_channel; }
    int track() const { return m_track; }
    void setClipID(int id) { m_clipID = id; }
    void setChannel(int channel) { m_channel = channel; }
    void setTrack(int track) { m_track = track; }

    void resetIDs() override;

    QVariant toJSON(int flags = 0) const override;
    bool fromJSON(const QVariant &json) override;

protected:
    void trackToJSON(QVariantMap &json, int flags) const;
    void trackFromJSON(const QVariantMap &json);

    int m_clipID = -1;
    int m_channel = -1;
    int m_track = -1;
};

//! A video track of a clip.
class VideoEssenceData : public TrackEssenceData
{
public:
    enum Field { EncodingField = 5, VideoCodecField = 6, FourccField = 7, WidthField = 8, HeightField = 9,
                 FrameRateField = 10, AspectRatioField = 11, TimecodeStartField = 12, TimecodeEndField = 13,
                 DataRateField = 14, DominanceField = 16 };

    int encodingID() const { return m_encodingID; }
    QString videoCodec() const { return m_videoCodec; }
    const Media::FourCC &fourcc() const { return m_fourcc; }
    Media::FrameSize size() const { return m_size; }
    Media::FrameRate frameRate() const { return m_frameRate; }
    const Media::AspectRatio &aspectRatio() const { return m_aspectRatio; }
    const Media::Timecode &timecodeStart() const { return m_timecodeStart; }
    const Media::Timecode &timecodeEnd() const { return m_timecodeEnd; }
    int dataRate() const { return m_dataRate; }
    int gopLength() const { return m_gopLength; }
    int dominance() const { return m_dominance; }
    bool isImageSequence() const { return m_imageSequence; }

    void setEncodingID(int id) { setField(m_encodingID, id, EncodingField); }
    void setVideoCodec(const QString &codec) { setField(m_videoCodec, codec, VideoCodecField); }
    void setFourcc(const Media::FourCC &code) { setField(m_fourcc, code, FourccField); }
    void setSize(const Media::FrameSize &size);
    void setFrameRate(const Media::FrameRate &rate);
    void setAspectRatio(const Media::AspectRatio &ratio) { setField(m_aspectRatio, ratio, AspectRatioField); }
    void setTimecodeStart(const Media::Timecode &t) { setField(m_timecodeStart, t, TimecodeStartField); }
    void setTimecodeEnd(const Media::Timecode &t) { setField(m_timecodeEnd, t, TimecodeEndField); }
    void setDataRate(int kbps) { setField(m_dataRate, kbps, DataRateField); }
    void setGopLength(int length) { m_gopLength = length; }
    void setDominance(int dominance) { setField(m_dominance, dominance, DominanceField); }
    void setImageSequence(bool sequence) { m_imageSequence = sequence; }
    void setTimecodeEndFromFrameCount(int frames);
    void setEncodingAndSize(const Media::Encoding &encoding);
    //! The registered encoding with this essence's size, ratio and dominance where
    //! the registry leaves them open; the null encoding when it cannot be completed.
    Media::Encoding encoding() const;

    Media::FrameFormat frameFormat() const;

    QVariant toJSON(int flags = 0) const override;
    bool fromJSON(const QVariant &json) override;

private:
    int m_encodingID = 0;
    QString m_videoCodec;
    Media::FourCC m_fourcc;
    Media::FrameSize m_size;
    Media::FrameRate m_frameRate;
    Media::AspectRatio m_aspectRatio;
    Media::Timecode m_timecodeStart;
    Media::Timecode m_timecodeEnd;
    int m_dataRate = -1;
    int m_gopLength = -1;
    int m_dominance = Media::DominanceUndefined;
    bool m_imageSequence = false;
};

//! An audio channel of a clip.
class AudioEssenceData : public TrackEssenceData
{
public:
    enum Field { BitDepthField = 5, SampleRateField = 6, CompressionField = 8 };

    AudioEssenceData() = default;
    AudioEssenceData(int track, int channel, int bitDepth, int sampleRate, const QString &compression);

    int bitDepth() const { return m_bitDepth; }
    int sampleRate() const { return m_sampleRate; }
    const QString &compression() const { return m_compression; }
    bool hasSampleCount() const { return m_hasSampleCount; }
    AudioEncoding audioEncoding() const { return AudioEncoding::fromInternalName(m_compression); }
    qint64 sampleCount() const { return m_sampleCount; }

    void setBitDepth(int bits) { setTracked(m_bitDepth, bits, BitDepthField); }
    void setSampleRate(int rate) { setTracked(m_sampleRate, rate, SampleRateField); }
    void setCompression(const QString &name) { setTracked(m_compression, name, CompressionField); }
    void setSampleCount(qint64 count)
    {
        m_sampleCount = count;
        m_hasSampleCount = true;
    }

    QVariant toJSON(int flags = 0) const override;
    bool fromJSON(const QVariant &json) override;

private:
    // A stored essence marks its changes; one being built does not.
    template<typename T>
    void setTracked(T &member, const T &value, int field)
    {
        if (member == value)
            return;
        member = value;
        if (m_essenceID != -1)
            markModified(field);
    }

    int m_bitDepth = 0;
    int m_sampleRate = 0;
    bool m_hasSampleCount = false;
    qint64 m_sampleCount = 0;
    QString m_compression;
};

//! A data (caption) track of a clip.
class DataEssenceData : public TrackEssenceData
{
public:
    enum CaptionType { NoCaptions = 0, Cea608Line21 = 1, Cea608Digital = 2, Cea708 = 3 };

    DataEssenceData() = default;
    DataEssenceData(int track, int channel);

    int encodingID() const { return m_encodingID; }
    int captionType() const { return m_captionType; }
    void setEncodingID(int id) { m_encodingID = id; }
    void setCaptionType(int type) { m_captionType = type; }

    QVariant toJSON(int flags = 0) const override;
    bool fromJSON(const QVariant &json) override;

private:
    int m_encodingID = 0;
    int m_captionType = NoCaptions;
};

} // namespace Kelm
