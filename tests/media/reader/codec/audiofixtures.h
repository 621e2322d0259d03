#pragma once

// Helpers of the audio decoder tests: the packets of a file read with
// libavformat as a Media::AudioStream (so the decoders get exactly what a
// demultiplexer hands them, with its description of the stream), a driver
// that runs a decoder as the reading framework does, and sample comparison.

#include "media/reader/audiodecoder.h"
#include "media/reader/audiostream.h"

#include <QByteArray>
#include <QList>
#include <QtEndian>

#include <cstdlib>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

namespace AudioFixtures {

//! The audio packets of a file and its first audio stream's description.
class PacketAudioStream : public Media::AudioStream
{
public:
    explicit PacketAudioStream(const QString &path)
    {
        m_parameters = avcodec_parameters_alloc();
        AVFormatContext *format = nullptr;
        if (avformat_open_input(&format, path.toUtf8().constData(), nullptr, nullptr) < 0)
            return;
        if (avformat_find_stream_info(format, nullptr) >= 0) {
            const int audio = av_find_best_stream(format, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
            if (audio >= 0) {
                avcodec_parameters_copy(m_parameters, format->streams[audio]->codecpar);
                AVPacket *packet = av_packet_alloc();
                while (av_read_frame(format, packet) >= 0) {
                    if (packet->stream_index == audio)
                        m_packets << QByteArray(reinterpret_cast<const char *>(packet->data), packet->size);
                    av_packet_unref(packet);
                }
                av_packet_free(&packet);
            }
        }
        avformat_close_input(&format);
        m_rate = m_parameters->sample_rate;
        m_channels = m_parameters->ch_layout.nb_channels;
    }
    ~PacketAudioStream() override { avcodec_parameters_free(&m_parameters); }

    //! Overrides what the stream says of itself (a container's own description).
    void setDescription(int rate, int channels)
    {
        m_rate = rate;
        m_channels = channels;
    }
    void dropDescription() { m_describe = false; }

    const QList<QByteArray> &packets() const { return m_packets; }

    Mem::Section getPacketByIndex(int) override { return Mem::Section(); }
    Mem::Section getData() override
    {
        while (m_index < m_packets.size()) {
            if (m_offset < m_packets[m_index].size()) {
                m_block = Mem::Section::wrap(m_packets[m_index].data(), quint32(m_packets[m_index].size()));
                return Mem::Section::whole(m_block).from(quint32(m_offset));
            }
            ++m_index;
            m_offset = 0;
        }
        return Mem::Section();
    }
    void consume(int bytes) override { m_offset += bytes; }
    const AVCodecParameters *codecParameters() const override { return m_describe ? m_parameters : nullptr; }
    AudioEncoding encoding() const override
    {
        switch (m_parameters->codec_id) {
        case AV_CODEC_ID_AAC: return AudioEncoding::aac();
        case AV_CODEC_ID_MP2: return AudioEncoding::mp2();
        case AV_CODEC_ID_MP3: return AudioEncoding::mp3();
        case AV_CODEC_ID_WMAV2: return AudioEncoding::wma();
        case AV_CODEC_ID_AC3: return AudioEncoding::ac3();
        case AV_CODEC_ID_EAC3: return AudioEncoding::eac3();
        default: return AudioEncoding::unknown();
        }
    }
    int channelCount() const override { return m_channels; }
    int sampleRate() const override { return m_rate; }
    std::optional<qint64> duration() const override { return std::nullopt; }

private:
    AVCodecParameters *m_parameters = nullptr;
    QList<QByteArray> m_packets;
    int m_index = 0;
    int m_offset = 0;
    Mem::BlockPtr m_block;
    int m_rate = 0;
    int m_channels = 0;
    bool m_describe = true;
};

//! Runs a decoder over packets as the reading framework does (initialise,
//! initialisation data while asked, then every packet until taken, reading
//! what is ready after each); the decoded bytes in its audio layout, or empty when
//! the set-up failed.
inline QByteArray decodeAll(Media::AudioDecoder &decoder, const QList<QByteArray> &packets, bool *setUp = nullptr)
{
    QByteArray out;
    int state = decoder.initialize();
    int index = 0, offset = 0;
    auto read = [&] {
        const int n = decoder.samplesReady();
        if (n <= 0)
            return;
        const Media::AudioSpec spec = decoder.spec();
        Mem::BlockPtr block = Mem::Section::allocate(quint32(spec.bytesFor(n)));
        Media::InterleavedAudio view(spec, n, Mem::Section::whole(block));
        decoder.read(view, nullptr);
        out += view.data().toByteArray();
    };
    while (state == Media::AudioDecoder::NeedsData && index < packets.size()) {
        QByteArray bytes = packets[index];
        Mem::BlockPtr block = Mem::Section::wrap(bytes.data(), quint32(bytes.size()));
        int used = bytes.size() - offset;
        state = decoder.initializeWithData(Mem::Section::whole(block).from(quint32(offset)), used);
        offset += used;
        if (offset >= bytes.size()) {
            ++index;
            offset = 0;
        }
    }
    if (setUp)
        *setUp = state != Media::AudioDecoder::Failed;
    if (state == Media::AudioDecoder::Failed)
        return out;
    read();
    for (; index < packets.size(); ++index, offset = 0) {
        QByteArray bytes = packets[index];
        Mem::BlockPtr block = Mem::Section::wrap(bytes.data(), quint32(bytes.size()));
        for (int round = 0; offset < bytes.size() && round < 64; ++round) {
            const int taken = decoder.addData(Mem::Section::whole(block).from(quint32(offset)));
            offset += taken;
            const bool ready = decoder.samplesReady() > 0;
            read();
            if (taken == 0 && !ready)
                break;
        }
    }
    // As the reading framework does at the end of the stream.
    decoder.endOfData();
    read();
    return out;
}

//! The largest difference between two 16-bit sample arrays over the first
//! `count` samples (or the shorter length); -1 when either is too short.
inline int maxDifference(const QByteArray &a, const QByteArray &b, int count = -1)
{
    const int n = count < 0 ? qMin(a.size(), b.size()) / 2 : count;
    if (a.size() < n * 2 || b.size() < n * 2)
        return -1;
    int worst = 0;
    for (int i = 0; i < n; ++i) {
        const int x = qFromLittleEndian<qint16>(a.constData() + 2 * i);
        const int y = qFromLittleEndian<qint16>(b.constData() + 2 * i);
        worst = qMax(worst, std::abs(x - y));
    }
    return worst;
}

} // namespace AudioFixtures
