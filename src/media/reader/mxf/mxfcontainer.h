#pragma once

#include "media/reader/container.h"

#include <memory>
#include <vector>

class QIODevice;

namespace Mxf {
class DetailsReader;
class File;
class Index;
class Key;
class PacketReader;
} // namespace Mxf

namespace Media {

class MxfAudioStream;
class MxfDataStream;
class MxfVideoStream;

//! The base of the MXF containers (OP1a, OP-Atom and the camera-custom
//! pattern). It owns the opened file, its index, the packet reader every
//! stream reads through, the streams and the descriptors; the metadata is
//! read once, in initialize.
class MxfContainer : public Container
{
public:
    //! Opens the primary URL and makes the container its operational
    //! pattern asks for; null when the URL does not open.
    static std::unique_ptr<Container> create(const OpenSpec &spec);

    MxfContainer(const OpenSpec &spec, std::unique_ptr<QIODevice> device);
    ~MxfContainer() override;

    bool initialize() override;
    int videoStreamCount() const override { return int(m_videoStreams.size()); }
    int audioStreamCount() const override { return int(m_audioStreams.size()); }
    int dataStreamCount() const override { return int(m_dataStreams.size()); }
    VideoStream *videoStream(int index) override;
    AudioStream *audioStream(int index) override;
    DataStream *dataStream(int index) override;
    //! The first video stream's; 0 without one.
    int frameCount() const override;
    int pos() const override;
    //! Every stream to the frame; true when all of them got there.
    bool seek(int frame) override;
    bool seekAudio(qint64 position) override;
    Encoding encoding() const override { return m_encoding; }
    AudioEncoding audioEncoding() const override;
    FrameRate frameRate() const override { return m_frameRate; }
    QString clipName() const override { return m_clipName; }
    QString sourceName() const override { return m_sourceName; }
    QString comment() const override { return QString(); }
    QDateTime creationDate() const override { return m_creationDate; }
    QDateTime modificationDate() const override { return m_modificationDate; }
    Timecode startTimecode() const override { return m_startTimecode; }
    std::optional<AspectRatio> displayAspectRatio() const override { return m_aspectRatio; }
    std::optional<int> gopStartToDecode(int frame) const override;
    int gopStartAtOrAfter(int frame) const override;
    int firstDecodedFrame(int groupStart) const override;
    QVariantMap metadata() const override { return m_metadata; }
    void setApplyStartOffset(bool apply) override { m_skipStartOffset = !apply; }
    std::optional<VideoDescriptor> videoDescriptor(int index) const override;
    std::optional<AudioDescriptor> audioDescriptor(int index) const override;

    qint64 startOffset() const { return m_startOffset; }
    Mxf::PacketReader *packetReader() const { return m_packetReader.get(); }

    //! The rate of an edit rate: the reduced fraction, drop-frame as the
    //! timecode says, else guessed for 30000/1001 and 60000/1001.
    static FrameRate rateOf(qint32 numerator, qint32 denominator, const Mxf::DetailsReader &details);

protected:
    //! Makes the video stream of the component, with its location and start.
    void createVideoStream(int component, const Mxf::DetailsReader &details);
    //! The stream object of the component.
    virtual std::unique_ptr<MxfVideoStream> newVideoStream(int component);
    virtual std::unique_ptr<Mxf::Index> createIndex(Mxf::File *file) = 0;
    //! The reader of a file without a usable index, or null.
    virtual std::unique_ptr<Mxf::PacketReader> createPacketReader(const Mxf::DetailsReader &details,
                                                                  QIODevice *device) = 0;
    virtual void initVideoStreams(const Mxf::DetailsReader &details) = 0;
    virtual void initAudioStreams(const Mxf::DetailsReader &details) = 0;
    virtual void initDataStreams(const Mxf::DetailsReader &details) = 0;
    //! Whether the index, once built, is what the streams read through.
    virtual bool readsThroughIndex() const { return true; }

    QIODevice *device() const { return m_device.get(); }
    //! The packet reader of a file whose streams share it (OP1a and the
    //! camera-custom pattern); null for OP-Atom sound files.
    bool setUpPacketReader(const Mxf::DetailsReader &details);
    //! The edit rate and reader of a file with sound but no picture: from its index only.
    bool setUpSoundOnly(const Mxf::DetailsReader &details);

    std::unique_ptr<QIODevice> m_device;
    std::unique_ptr<Mxf::File> m_file;
    std::unique_ptr<Mxf::Index> m_index;
    std::unique_ptr<Mxf::PacketReader> m_packetReader;
    Encoding m_encoding;
    FrameRate m_frameRate;
    std::vector<std::unique_ptr<MxfVideoStream>> m_videoStreams;
    std::vector<std::unique_ptr<MxfAudioStream>> m_audioStreams;
    std::vector<std::unique_ptr<MxfDataStream>> m_dataStreams;
    QString m_clipName;
    QString m_sourceName;
    QDateTime m_creationDate;
    QDateTime m_modificationDate;
    qint64 m_startOffset = 0;
    Timecode m_startTimecode;
    QVariantMap m_metadata;
    std::optional<AspectRatio> m_aspectRatio;
    QList<VideoDescriptor> m_videoDescriptors;
    QList<AudioDescriptor> m_audioDescriptors;
    bool m_skipStartOffset = false;
};

} // namespace Media
