#pragma once

// Small in-memory containers, streams and decoders that let the tests drive
// the reading framework without files: video packet i holds the frame number,
// audio sample n holds n (mod 32768), and a decoded picture's first byte is the
// number of the frame it came from.

#include "media/encodings.h"
#include "media/ownedpicture.h"
#include "media/reader/audiostream.h"
#include "media/reader/container.h"
#include "media/reader/streampacketbuffer.h"
#include "media/reader/videodecoder.h"
#include "media/reader/videostream.h"
#include "media/samplecadence.h"

#include <QtEndian>

#include <cstring>
#include <deque>
#include <vector>

namespace ReaderFakes {

//! Keeps bytes alive while a decoder sees a view of them.
struct Bytes
{
    explicit Bytes(const QByteArray &b) : bytes(b), block(Mem::Section::wrap(bytes.data(), quint32(bytes.size()))) {}
    Mem::Section section() const { return Mem::Section::whole(block); }
    QByteArray bytes;
    Mem::BlockPtr block;
};

inline std::unique_ptr<Media::OwnedPacket> bytesPacket(const QByteArray &bytes)
{
    auto packet = std::make_unique<Media::OwnedPacket>(bytes.size());
    if (!bytes.isEmpty())
        std::memcpy(packet->data().data(), bytes.constData(), size_t(bytes.size()));
    return packet;
}

inline QByteArray framePacketBytes(int frame)
{
    QByteArray bytes(8, '\0');
    qToLittleEndian<qint32>(frame, bytes.data());
    qToLittleEndian<qint32>(~frame, bytes.data() + 4);
    return bytes;
}

inline int frameOfPacket(const Mem::Section &packet)
{
    return packet.size() >= 4 ? qFromLittleEndian<qint32>(packet.constData()) : -1;
}

class FakeVideoStream : public Media::VideoStream
{
public:
    FakeVideoStream(int frames, int packetLimit) : m_frames(frames)
    {
        if (packetLimit > 0)
            m_buffer.setMaxPacketCount(packetLimit);
    }

    Mem::Section getPacketByIndex(int index) override { return m_buffer.packetAt(index); }
    Mem::Section getData() override
    {
        while (!m_buffer.hasPacket()) {
            if (m_next >= m_frames)
                return Mem::Section();
            m_buffer.append(bytesPacket(framePacketBytes(m_next++)));
        }
        return m_buffer.nextPacket();
    }
    void consume(int bytes) override { m_buffer.consume(bytes); }
    int frameCount() const override { return m_frames; }
    void rewind() override
    {
        ++rewinds;
        seek(0);
    }
    void seek(int frame)
    {
        m_next = frame;
        m_buffer.reset(frame);
    }
    int position() const { return m_next; }

    int rewinds = 0;

private:
    int m_frames;
    int m_next = 0;
    Media::StreamPacketBuffer m_buffer;
};

//! Mono 16-bit little-endian samples whose value is their index.
class FakeAudioStream : public Media::AudioStream
{
public:
    FakeAudioStream(qint64 samples, int rate, int channels = 1,
                    const AudioEncoding &encoding = AudioEncoding::pcm16le())
        : m_samples(samples), m_rate(rate), m_channels(channels), m_encoding(encoding)
    {
    }

    Mem::Section getPacketByIndex(int) override { return Mem::Section(); }
    Mem::Section getData() override
    {
        if (m_current.isEmpty()) {
            const qint64 n = qMin<qint64>(1000, m_samples - m_next);
            if (n <= 0)
                return Mem::Section();
            QByteArray bytes(int(n * 2 * m_channels), '\0');
            for (qint64 i = 0; i < n; ++i)
                for (int c = 0; c < m_channels; ++c)
                    qToLittleEndian<qint16>(qint16((m_next + i) & 0x7FFF), bytes.data() + 2 * (i * m_channels + c));
            m_next += n;
            m_current = bytes;
            m_block = Mem::Section::wrap(m_current.data(), quint32(m_current.size()));
        }
        return Mem::Section::whole(m_block);
    }
    void consume(int bytes) override
    {
        m_current.remove(0, bytes);
        m_block = Mem::Section::wrap(m_current.data(), quint32(m_current.size()));
    }
    AudioEncoding encoding() const override { return m_encoding; }
    int channelCount() const override { return m_channels; }
    int sampleRate() const override { return m_rate; }
    std::optional<qint64> duration() const override { return m_samples; }
    void seekSample(qint64 sample)
    {
        m_next = qBound<qint64>(0, sample, m_samples);
        m_current.clear();
        m_block.reset();
    }

private:
    qint64 m_samples;
    qint64 m_next = 0;
    int m_rate;
    int m_channels;
    AudioEncoding m_encoding;
    QByteArray m_current;
    Mem::BlockPtr m_block;
};

struct ContainerConfig
{
    int frames = 200;
    Media::FrameRate rate = Media::FrameRate(25, 1, false);
    Media::Encoding encoding = Media::Encodings::h264();
    int gop = 0;           // 0: every frame starts a group
    bool gopKnown = true;  // false: gopStartToDecode cannot tell
    int videoStreams = 1;
    int packetLimit = 0;
    int videoPackets = -1; // -1: one per frame
    bool audio = true;
    int sampleRate = 48000;
    std::optional<Media::AspectRatio> displayAspectRatio;
    Media::Timecode startTimecode;
};

class FakeContainer : public Media::Container
{
public:
    FakeContainer(const Media::OpenSpec &spec, const ContainerConfig &config) : Container(spec), m_config(config) {}

    bool initialize() override
    {
        for (int i = 0; i < m_config.videoStreams; ++i)
            m_video.push_back(std::make_unique<FakeVideoStream>(
                m_config.videoPackets < 0 ? m_config.frames : m_config.videoPackets, m_config.packetLimit));
        if (m_config.audio) {
            const qint64 samples = Media::SampleCadence(m_config.rate, m_config.sampleRate)
                                       .firstSampleOfFrame(m_config.frames);
            m_audio = std::make_unique<FakeAudioStream>(samples, m_config.sampleRate);
        }
        return true;
    }
    int videoStreamCount() const override { return int(m_video.size()); }
    int audioStreamCount() const override { return m_audio ? 1 : 0; }
    int dataStreamCount() const override { return 0; }
    Media::VideoStream *videoStream(int index) override
    {
        return index >= 0 && index < int(m_video.size()) ? m_video[size_t(index)].get() : nullptr;
    }
    Media::AudioStream *audioStream(int) override { return m_audio.get(); }
    Media::DataStream *dataStream(int) override { return nullptr; }
    int frameCount() const override { return m_config.frames; }
    int pos() const override { return m_video.empty() ? 0 : m_video.front()->position(); }
    bool seek(int frame) override
    {
        seeks << frame;
        for (auto &v : m_video)
            v->seek(frame);
        if (m_audio)
            m_audio->seekSample(Media::SampleCadence(m_config.rate, m_config.sampleRate).firstSampleOfFrame(frame));
        return true;
    }
    bool seekAudio(qint64) override { return false; }
    Media::Encoding encoding() const override { return m_config.encoding; }
    AudioEncoding audioEncoding() const override { return m_audio ? m_audio->encoding() : AudioEncoding(); }
    Media::FrameRate frameRate() const override { return m_config.rate; }
    QString clipName() const override { return QStringLiteral("fake clip"); }
    QString sourceName() const override { return QStringLiteral("tape 7"); }
    QString comment() const override { return QString(); }
    QDateTime creationDate() const override { return QDateTime(); }
    QDateTime modificationDate() const override { return QDateTime(); }
    Media::Timecode startTimecode() const override { return m_config.startTimecode; }
    std::optional<Media::AspectRatio> displayAspectRatio() const override { return m_config.displayAspectRatio; }
    std::optional<int> gopStartToDecode(int frame) const override
    {
        if (!m_config.gopKnown)
            return std::nullopt;
        return m_config.gop > 0 ? frame - frame % m_config.gop : frame;
    }
    int gopStartAtOrAfter(int frame) const override
    {
        if (m_config.gop <= 0)
            return frame;
        return (frame + m_config.gop - 1) / m_config.gop * m_config.gop;
    }

    QList<int> seeks;

private:
    ContainerConfig m_config;
    std::vector<std::unique_ptr<FakeVideoStream>> m_video;
    std::unique_ptr<FakeAudioStream> m_audio;
};

struct DecoderConfig
{
    int delay = 0;              // packets held back before a picture comes out
    int initPackets = 0;        // packets of initialisation data it asks for
    Media::PixelPacking decodedPacking = Media::PackingBgra;
    int width = 4;
    int height = 2;
    std::optional<Media::Timecode> timecode;
};

//! Pictures of width x height whose first byte is the frame number.
class FakeDecoder : public Media::VideoDecoder
{
public:
    FakeDecoder(const Media::Encoding &encoding, const DecoderConfig &config)
        : VideoDecoder(encoding), m_config(config)
    {
    }

    int initialize() override
    {
        Media::Encoding complete = encoding();
        const Media::FrameGeometry geometry = complete.geometry().isNull()
                                                  ? Media::FrameGeometry::fromSize(m_config.width, m_config.height)
                                                  : complete.geometry();
        complete.setGeometry(geometry, true);
        complete.setPixelPacking(m_config.decodedPacking, true);
        Media::Encoding decoded = complete;
        decoded.setGeometry(Media::FrameGeometry::fromSize(m_config.width, m_config.height), true);
        if (m_config.initPackets == 0) {
            setEncoding(complete);
            setDecodedEncoding(decoded);
            return Ready;
        }
        m_complete = complete;
        m_decoded = decoded;
        return NeedsData;
    }
    int initializeWithData(const Mem::Section &packet, int &used) override
    {
        used = int(packet.size());
        if (++initFed < m_config.initPackets)
            return NeedsData;
        setEncoding(m_complete);
        setDecodedEncoding(m_decoded);
        return Ready;
    }
    int decode(const Mem::Section &packet, int &used, int &) override
    {
        m_queue.push_back(frameOfPacket(packet));
        used = int(packet.size());
        ++decoded;
        if (int(m_queue.size()) > m_config.delay) {
            m_pending = m_queue.front();
            m_queue.pop_front();
        }
        return UsedWholePacket;
    }
    bool flush() override
    {
        ++flushes;
        if (m_pending < 0 && !m_queue.empty()) {
            m_pending = m_queue.front();
            m_queue.pop_front();
        }
        return true;
    }
    bool hasPicture() const override { return m_pending >= 0; }
    Media::Picture takePicture() override
    {
        if (m_pending < 0)
            return Media::Picture();
        m_output = Media::OwnedPicture(m_config.decodedPacking, 1, 0,
                                       Media::FrameGeometry::fromSize(m_config.width, m_config.height),
                                       Media::ColorTable());
        m_output.wholeBuffer().zero();
        m_output.wholeBuffer().data()[0] = uchar(m_pending);
        m_pending = -1;
        return m_output.picture();
    }
    void reset() override
    {
        ++resets;
        m_queue.clear();
        m_pending = -1;
    }
    std::optional<Media::Timecode> timecode() const override { return m_config.timecode; }

    int initFed = 0;
    int decoded = 0;
    int flushes = 0;
    int resets = 0;

private:
    DecoderConfig m_config;
    Media::Encoding m_complete;
    Media::Encoding m_decoded;
    std::deque<int> m_queue;
    int m_pending = -1;
    Media::OwnedPicture m_output;
};

inline int frameOfPicture(const Media::Picture &picture)
{
    if (picture.isNull())
        return -1;
    const uchar *bytes = picture.plane(0).data().constData();
    return bytes ? bytes[0] : -1;
}

} // namespace ReaderFakes
