/*
 * Decodes AAC, Windows Media, MPEG audio and Dolby Digital through FFmpeg behind the feed and
 * request calls of the stream interface. Bytes go from feed through a parser, the Dolby frame
 * splitter or directly to decodeUnit, then through receiveFrames to convert, which puts
 * interleaved samples into the m_ready queue. Dolby streams write a queued frame during feed and
 * report it by State; the others wait for DecodeFrame. The first usable data opens the decoder,
 * except for Windows Media, which ParseInit opens. A failed opening sets m_failed, and feed then
 * takes no more bytes.
 */
#include "media/reader/codec/avaudiocodecstream.h"

#include "media/reader/codec/audioframeheader.h"
#include "media/reader/codec/codeccallbacks.h"

#include <QDebug>

#include <cstring>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/channel_layout.h>
#include <libavutil/frame.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

namespace Media {

namespace {

// An ISO 14496-3 AudioSpecificConfig for raw AAC frames whose container
// gave none: the object type, the rate (by index where the table has it)
// and the channel configuration.
QByteArray audioSpecificConfig(int objectType, int sampleRate, int channels)
{
    static const int rates[13] = {96000, 88200, 64000, 48000, 44100, 32000, 24000,
                                  22050, 16000, 12000, 11025, 8000,  7350};
    // Index 15 is the escape for a rate outside the table: the rate itself follows in 24 bits,
    // which makes the config five bytes instead of two.
    int index = 15;
    for (int i = 0; i < 13; ++i) {
        if (rates[i] == sampleRate)
            index = i;
    }
    quint64 bits = 0;
    int count = 0;
    auto put = [&](quint32 value, int n) {
        bits = (bits << n) | (value & ((1u << n) - 1));
        count += n;
    };
    // Type 2 at 44100 Hz with two channels packs as 00010 0100 0010 000, the bytes 12 10 in hex.
    // The type stays below 31, the escape value of its five-bit field, and eight channels are
    // written as configuration 7.
    put(quint32(qBound(1, objectType, 30)), 5);
    put(quint32(index), 4);
    if (index == 15)
        put(quint32(sampleRate), 24);
    put(quint32(qBound(0, channels == 8 ? 7 : channels, 7)), 4);
    put(0, 3); // frame length 1024, no core coder, no extension
    const int bytes = (count + 7) / 8;
    bits <<= bytes * 8 - count;
    QByteArray config;
    for (int i = bytes - 1; i >= 0; --i)
        config.append(char((bits >> (8 * i)) & 0xFF));
    return config;
}

bool looksLikeAdts(const uchar *data, int size)
{
    // The mask tests the last four sync bits and the two layer bits, which are zero in ADTS but
    // not in MPEG audio. It ignores the version and CRC bits, so F0, F1, F8 and F9 pass. Seven
    // bytes is the header without its CRC.
    return size >= 7 && data[0] == 0xFF && (data[1] & 0xF6) == 0xF0;
}

AVCodecID wmaCodecFor(quint16 formatTag)
{
    switch (formatTag) {
    case 0x0160: return AV_CODEC_ID_WMAV1;
    case 0x0161: return AV_CODEC_ID_WMAV2;
    case 0x0162: return AV_CODEC_ID_WMAPRO;
    case 0x0163: return AV_CODEC_ID_WMALOSSLESS;
    default: return AV_CODEC_ID_NONE;
    }
}

bool validWordSize(int size)
{
    return size == 0 || size == 1 || size == 2 || size == 4 || size == 8 || size == 16;
}

// The size must match the record exactly, so a request with another size is refused as if it had
// no data. This is the only check on the type behind the pointer.
template <typename Record>
Record *record(void *data, quint32 size)
{
    return data && size == sizeof(Record) ? static_cast<Record *>(data) : nullptr;
}

} // namespace

std::unique_ptr<AvAudioCodecStream> AvAudioCodecStream::open(Codec codec, CodecCallbacks &callbacks,
                                                             const Output &output)
{
    std::unique_ptr<AvAudioCodecStream> stream(new AvAudioCodecStream(codec, callbacks, output));
    if (!stream->m_context || !stream->m_packet || !stream->m_frame) {
        callbacks.error("cannot allocate an audio decoder");
        return nullptr;
    }
    return stream;
}

AvAudioCodecStream::AvAudioCodecStream(Codec codec, CodecCallbacks &callbacks, const Output &output)
    : m_codec(codec)
    , m_callbacks(callbacks)
    , m_output(output)
{
    m_context = avcodec_alloc_context3(nullptr);
    m_packet = av_packet_alloc();
    m_frame = av_frame_alloc();
    if (m_context) {
        m_context->codec_type = AVMEDIA_TYPE_AUDIO;
        m_callbacks.attach(m_context);
    }
    newParser();
}

AvAudioCodecStream::~AvAudioCodecStream()
{
    if (m_parser)
        av_parser_close(m_parser);
    avcodec_free_context(&m_context);
    swr_free(&m_swr);
    av_frame_free(&m_frame);
    av_packet_free(&m_packet);
}

// MPEG audio and ADTS streams need frames cut out of the bytes; with a null parser, feed hands
// each packet over whole. The AAC case depends on m_adts, which prepareDecoder sets at the first
// packet before calling this again. The MP3 parser serves all three layers.
void AvAudioCodecStream::newParser()
{
    if (m_parser)
        av_parser_close(m_parser);
    m_parser = nullptr;
    if (m_codec == MpegAudio)
        m_parser = av_parser_init(AV_CODEC_ID_MP3);
    else if (m_codec == Aac && m_adts)
        m_parser = av_parser_init(AV_CODEC_ID_AAC);
}

// Forgets the input side: parser state, bytes of an unfinished frame, the decoder's overlap and
// the converter's history. The queue, the events and the chosen output format stay, because drain
// calls this while decoded frames may still wait. m_sent spares a decoder that has received
// nothing the flush.
void AvAudioCodecStream::flushDecoder()
{
    newParser();
    m_pending.clear();
    if (m_context && avcodec_is_open(m_context) && m_sent)
        avcodec_flush_buffers(m_context);
    m_sent = false;
    if (m_swr)
        swr_free(&m_swr);
    m_swrKey.clear();
}

// Goes further than flushDecoder by also dropping decoded frames and event bits. The decoder stays
// open, with the extra data and options it was opened with.
void AvAudioCodecStream::restart()
{
    flushDecoder();
    m_ready.clear();
    m_events = 0;
}

void AvAudioCodecStream::done(bool abort)
{
    if (abort)
        m_ready.clear();
}

AudioPacking AvAudioCodecStream::outputPacking() const
{
    if (m_codec != Ac3)
        return AudioPacking::pcm16le;
    switch (m_settings.outputWordSize) {
    case 1: return AudioPacking::pcm16be;
    case 2: return AudioPacking::pcmf32le;
    case 4: return AudioPacking::pcmf64le;
    case 8: return AudioPacking::pcm24le;
    case 16: return AudioPacking::pcm32le;
    default: return AudioPacking::pcm16le;
    }
}

bool AvAudioCodecStream::openDecoder(int id, const QByteArray &extraData)
{
    const AVCodec *codec = avcodec_find_decoder(AVCodecID(id));
    if (!codec || !m_context) {
        m_callbacks.error("no decoder for %s", avcodec_get_name(AVCodecID(id)));
        m_failed = true;
        return false;
    }
    m_context->codec_id = codec->id;
    if (!extraData.isEmpty()) {
        // The context frees this buffer itself, so it must come from FFmpeg's allocator, and
        // decoders may read past its end, hence the zeroed padding. The size stays 0 until the
        // copy is done, so a failed allocation leaves no stale length.
        av_freep(&m_context->extradata);
        m_context->extradata_size = 0;
        m_context->extradata =
            static_cast<uint8_t *>(av_mallocz(size_t(extraData.size()) + AV_INPUT_BUFFER_PADDING_SIZE));
        if (!m_context->extradata) {
            m_failed = true;
            return false;
        }
        std::memcpy(m_context->extradata, extraData.constData(), size_t(extraData.size()));
        m_context->extradata_size = extraData.size();
    }
    AVDictionary *options = nullptr;
    if (m_codec == Ac3) {
        // A damaged frame must fail (and be concealed or stop the stream as
        // the settings say) rather than play as noise: check every CRC.
        m_context->err_recognition = AV_EF_CRCCHECK | AV_EF_EXPLODE;
        // These options are passed only at opening, so SetSettings must come before the first
        // frame for them to reach the decoder. A range scale of 50 goes in as 0.50, and -1 keeps
        // the decoder's default.
        if (m_settings.outputNumChannels == 1 || m_settings.outputNumChannels == 2)
            av_dict_set(&options, "downmix", m_settings.outputNumChannels == 1 ? "mono" : "stereo", 0);
        if (m_settings.stereoOutputMode > 0)
            av_dict_set_int(&options, "dmix_mode", m_settings.stereoOutputMode, 0);
        if (m_settings.dynamicRangeScaleHigh >= 0)
            av_dict_set(&options, "drc_scale",
                        QByteArray::number(m_settings.dynamicRangeScaleHigh / 100.0, 'f', 2).constData(), 0);
        if (m_settings.compressionMode == 3)
            av_dict_set_int(&options, "heavy_compr", 1, 0);
    }
    const int result = avcodec_open2(m_context, codec, &options);
    av_dict_free(&options);
    if (result < 0) {
        m_callbacks.error("cannot open the %s decoder", codec->name);
        m_failed = true;
        return false;
    }
    return true;
}

// False without m_failed means that these bytes cannot start the stream, and later data gets
// another try. When openDecoder has failed, it is final.
bool AvAudioCodecStream::prepareDecoder(const uchar *data, int size)
{
    switch (m_codec) {
    case Aac:
        // A container's config takes precedence. Failing that, ADTS headers describe each frame
        // themselves but need the parser; only bare frames get a config built from the setup, with
        // object type 2 when none is set.
        if (!m_aac.specificConfig.isEmpty())
            return openDecoder(AV_CODEC_ID_AAC, m_aac.specificConfig);
        if (looksLikeAdts(data, size)) {
            m_adts = true;
            newParser();
            return openDecoder(AV_CODEC_ID_AAC, QByteArray());
        }
        return openDecoder(AV_CODEC_ID_AAC,
                           audioSpecificConfig(m_aac.values[AacDecoderSetup::ObjectType] > 0
                                                   ? m_aac.values[AacDecoderSetup::ObjectType]
                                                   : 2,
                                               m_aac.values[AacDecoderSetup::SampleRate],
                                               m_aac.values[AacDecoderSetup::ChannelCount]));
    case Wma:
        return false; // opened by its format, or not at all
    case MpegAudio: {
        MpegAudioHeader header;
        if (!AudioFrameHeader::parseMpegAudio(data, size, header))
            return false;
        m_mpegHeader = header;
        m_haveMpegHeader = true;
        const AVCodecID id = header.layer == 1 ? AV_CODEC_ID_MP1 : header.layer == 2 ? AV_CODEC_ID_MP2 : AV_CODEC_ID_MP3;
        return openDecoder(id, QByteArray());
    }
    case Ac3: {
        Ac3FrameHeader header;
        Ac3ProductionInfo info;
        if (!AudioFrameHeader::parseAc3(data, size, header, info))
            return false;
        return openDecoder((data[5] >> 3) > 10 ? AV_CODEC_ID_EAC3 : AV_CODEC_ID_AC3, QByteArray());
    }
    }
    return false;
}

int AvAudioCodecStream::feed(const uchar *data, int count)
{
    // This must precede the early returns below, so that a feed that writes nothing leaves the
    // size at 0. The caller has to put the room back into the size before each feed.
    if (m_codec == Ac3 && m_outputBuffer) {
        // The buffer's size says how much room there is; after the feed it
        // says how much was written.
        m_outputCapacity = m_outputBuffer->size;
        m_outputBuffer->size = 0;
    }
    if (!data || count <= 0) {
        if (!data && count == 0)
            drain();
        return 0;
    }
    // No new bytes are taken while a frame waits, so the caller must offer the same ones again. A
    // Dolby stream hands out the next queued piece here, the other codecs on DecodeFrame.
    if (!m_ready.empty()) {
        if (m_codec == Ac3)
            writeReady();
        return 0;
    }
    if (m_failed || !m_context)
        return 0;
    // Raw AAC must be told from ADTS on the untouched first packet, because the answer decides
    // whether the loop below uses a parser.
    if (m_codec == Aac && !avcodec_is_open(m_context) && !prepareDecoder(data, count))
        return 0;
    if (m_codec == MpegAudio && !m_haveMpegHeader)
        findMpegHeader(data, count);
    if (m_codec == Ac3) {
        // All bytes count as taken, since m_pending keeps an unfinished frame. One call may queue
        // several frames but writes only from the first; the rest come out at later feeds.
        feedAc3(data, count);
        writeReady();
        return count;
    }
    int left = count;
    const uchar *p = data;
    // A parser hands out a frame it held once the next one starts, before it
    // has taken any of the new bytes: go on until some are taken, so that a
    // caller is never told that a packet with sound in it took nothing.
    while (left > 0 && (m_ready.empty() || left == count) && !m_failed) {
        if (!m_parser) {
            decodeUnit(p, left);
            left = 0;
            break;
        }
        uint8_t *out = nullptr;
        int outSize = 0;
        const int used =
            av_parser_parse2(m_parser, m_context, &out, &outSize, p, left, AV_NOPTS_VALUE, AV_NOPTS_VALUE, 0);
        if (used < 0)
            break;
        p += used;
        left -= used;
        if (outSize > 0)
            decodeUnit(out, outSize);
        // The parser neither took bytes nor gave a frame, so repeating the call would loop for
        // ever.
        if (used == 0 && outSize == 0)
            break;
    }
    if (m_codec == Ac3)
        writeReady();
    return count - left;
}

void AvAudioCodecStream::feedAc3(const uchar *data, int count)
{
    // AC-3 frames carry their length in their header: each is decoded as
    // soon as its last byte arrives (a parser that waits for the next sync
    // word would hold the last frame of a stream back for good).
    m_pending.append(reinterpret_cast<const char *>(data), count);
    int at = 0;
    while (!m_failed) {
        const int sync = m_pending.indexOf("\x0B\x77", at);
        if (sync < 0) {
            // Keep a last 0x0B: it may start the next sync word.
            at = m_pending.endsWith('\x0B') ? m_pending.size() - 1 : m_pending.size();
            break;
        }
        at = sync;
        const uchar *frame = reinterpret_cast<const uchar *>(m_pending.constData()) + at;
        const int available = m_pending.size() - at;
        if (available < 8)
            break;
        Ac3FrameHeader header;
        Ac3ProductionInfo info;
        // The sync pattern can also occur inside sound data; moving on by one byte resumes the
        // search. The lower limit refuses lengths too short for a header, such as a size field of
        // 0, which means 2 bytes.
        if (!AudioFrameHeader::parseAc3(frame, available, header, info) || header.bytesInFrame < 8) {
            ++at; // not a frame start after all
            continue;
        }
        if (available < header.bytesInFrame)
            break;
        // The frame pointer leads into m_pending, so nothing called from here may change that
        // array; used bytes are removed once, after the loop.
        decodeUnit(frame, header.bytesInFrame);
        at += header.bytesInFrame;
    }
    m_pending.remove(0, at);
}

// The first offset where four bytes parse wins, which lets FrameHeader answer early.
// prepareDecoder stores the header again from the frame that opens the decoder.
void AvAudioCodecStream::findMpegHeader(const uchar *data, int size)
{
    // A first packet may end inside its frame: the header at its start
    // already tells the format, before the parser has a whole frame.
    for (int i = 0; i + 4 <= size; ++i) {
        MpegAudioHeader header;
        if (AudioFrameHeader::parseMpegAudio(data + i, size - i, header)) {
            m_mpegHeader = header;
            m_haveMpegHeader = true;
            return;
        }
    }
}

// Empties the stages in order: the parser's last frame has to reach the decoder before the null
// packet, which puts the decoder into its end state. Only the flush in flushDecoder lets it accept
// packets again, and m_sent must still be set for that.
void AvAudioCodecStream::drain()
{
    if (!m_context)
        return;
    if (m_parser) {
        uint8_t *out = nullptr;
        int outSize = 0;
        av_parser_parse2(m_parser, m_context, &out, &outSize, nullptr, 0, AV_NOPTS_VALUE, AV_NOPTS_VALUE, 0);
        if (outSize > 0)
            decodeUnit(out, outSize);
    }
    if (m_sent && avcodec_send_packet(m_context, nullptr) >= 0)
        receiveFrames();
    // New data after a drain starts the decoder over; what was decoded stays.
    flushDecoder();
    if (m_codec == Ac3)
        writeReady();
}

void AvAudioCodecStream::decodeUnit(const uchar *data, int size)
{
    if (!avcodec_is_open(m_context) && !prepareDecoder(data, size)) {
        if (m_codec == Ac3 && !m_failed)
            decodeFailed();
        return;
    }
    if (m_codec == Ac3) {
        // Parsing starts from a copy of the current record, because parseAc3 does not write the
        // sample size and bytes per sample that convert filled in. The rate and channels become
        // the coded ones until convert sets those of the output.
        Ac3FrameHeader header = m_ac3Header;
        if (AudioFrameHeader::parseAc3(data, size, header, m_production)) {
            m_ac3Header = header;
            m_haveAc3Header = true;
        }
    }
    // The packet only borrows the bytes: as it has no buffer reference, avcodec_send_packet copies
    // what it needs to keep. The pointer is cleared afterwards so that the packet does not refer
    // to memory the caller may reuse.
    m_packet->data = const_cast<uint8_t *>(data);
    m_packet->size = size;
    int result = avcodec_send_packet(m_context, m_packet);
    // The decoder refuses input until its finished frames are fetched, so they are taken and the
    // same packet is sent once more.
    if (result == AVERROR(EAGAIN)) {
        receiveFrames();
        result = avcodec_send_packet(m_context, m_packet);
    }
    m_packet->data = nullptr;
    m_packet->size = 0;
    m_sent = true;
    if (result < 0 && result != AVERROR(EAGAIN)) {
        decodeFailed();
        return;
    }
    receiveFrames();
}

// One packet can give no frame, one or several, so this asks until the decoder wants input or has
// reached its end. A decoding error can surface here as well as at sending, and both lead to
// decodeFailed.
void AvAudioCodecStream::receiveFrames()
{
    for (;;) {
        const int result = avcodec_receive_frame(m_context, m_frame);
        if (result == AVERROR(EAGAIN) || result == AVERROR_EOF)
            return;
        if (result < 0) {
            decodeFailed();
            return;
        }
        convert(m_frame);
        av_frame_unref(m_frame);
    }
}

void AvAudioCodecStream::decodeFailed()
{
    if (m_codec != Ac3)
        return; // the decoder has written why; the frame is left out
    // AC-3 streams hide a bad frame behind silence of its length, keeping
    // the sound in step, unless concealment is off.
    if (m_settings.errorConcealFlag && m_ac3Header.samplesInFrame > 0 && m_outputChannels > 0) {
        // Zero bytes are silence in all the output packings: 1536 samples of 2 channels at 2 bytes
        // make 6144 bytes. Until a frame has been converted there is no channel count to size this
        // by, and the error is reported instead.
        const int bytes = m_ac3Header.samplesInFrame * m_outputChannels * outputPacking().bytesPerSample();
        m_ready.emplace_back(bytes, '\0');
        return;
    }
    m_events |= ParseError;
}

bool AvAudioCodecStream::convert(const AVFrame *frame)
{
    if (frame->nb_samples <= 0 || frame->ch_layout.nb_channels <= 0 || frame->sample_rate <= 0)
        return false;
    // Zeroed: av_channel_layout_copy() releases what its target held first.
    AVChannelLayout in{};
    if (frame->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC)
        av_channel_layout_default(&in, frame->ch_layout.nb_channels);
    else if (av_channel_layout_copy(&in, &frame->ch_layout) < 0)
        return false;
    // Once the first frame has set the format, later frames keep to it
    // (their callers read the samples in that format).
    int channels = m_codec == Ac3 ? m_settings.outputNumChannels : m_output.channels;
    // A count of 0 asks for the stream's own. If the first frame had 6 channels, a later stereo
    // frame is still mixed to 6.
    if (channels <= 0 || channels > 8)
        channels = m_outputChannels > 0 ? m_outputChannels : in.nb_channels;
    int rate = m_codec != Ac3 && m_output.sampleRate > 0 ? m_output.sampleRate : frame->sample_rate;
    if (m_codec == Ac3 && m_outputRate > 0)
        rate = m_outputRate;
    AVChannelLayout out{};
    if (channels == in.nb_channels)
        av_channel_layout_copy(&out, &in);
    else
        av_channel_layout_default(&out, channels);
    const AudioPacking packing = outputPacking();
    // The converter has no packed 24-bit format, so 24-bit output is made as 32-bit and cut down
    // below. The formats chosen here are interleaved, which is why one target pointer is enough.
    const AVSampleFormat format = packing.isFloat() ? (packing.bits() == 64 ? AV_SAMPLE_FMT_DBL : AV_SAMPLE_FMT_FLT)
                                  : packing.bits() == 16 ? AV_SAMPLE_FMT_S16
                                                         : AV_SAMPLE_FMT_S32;
    char inName[128] = {}, outName[128] = {};
    av_channel_layout_describe(&in, inName, sizeof inName);
    av_channel_layout_describe(&out, outName, sizeof outName);
    // The key names both ends of the conversion, for instance stereo/8/48000>stereo/1/48000 for
    // planar float to 16-bit. The converter carries history between frames, so it is kept until
    // the key changes.
    const QByteArray key = QByteArray(inName) + '/' + QByteArray::number(frame->format) + '/'
                         + QByteArray::number(frame->sample_rate) + '>' + QByteArray(outName) + '/'
                         + QByteArray::number(int(format)) + '/' + QByteArray::number(rate);
    if (key != m_swrKey || !m_swr) {
        swr_free(&m_swr);
        m_swrKey.clear();
        if (swr_alloc_set_opts2(&m_swr, &out, format, rate, &in, AVSampleFormat(frame->format), frame->sample_rate, 0,
                                nullptr)
                < 0
            || swr_init(m_swr) < 0) {
            swr_free(&m_swr);
            av_channel_layout_uninit(&in);
            av_channel_layout_uninit(&out);
            m_callbacks.error("cannot convert the decoded audio");
            return false;
        }
        m_swrKey = key;
    }
    av_channel_layout_uninit(&in);
    av_channel_layout_uninit(&out);
    // An upper limit that counts samples the converter still holds; swr_convert may make fewer, so
    // the array is cut to what it made.
    const int capacity = swr_get_out_samples(m_swr, frame->nb_samples);
    if (capacity <= 0)
        return false;
    const int width = av_get_bytes_per_sample(format);
    QByteArray samples(capacity * channels * width, Qt::Uninitialized);
    uint8_t *target = reinterpret_cast<uint8_t *>(samples.data());
    const int made = swr_convert(m_swr, &target, capacity, const_cast<const uint8_t **>(frame->extended_data),
                                 frame->nb_samples);
    if (made <= 0)
        return false;
    samples.truncate(made * channels * width);
    if (packing == AudioPacking::pcm16be) {
        char *bytes = samples.data();
        for (int i = 0; i + 1 < samples.size(); i += 2)
            std::swap(bytes[i], bytes[i + 1]);
    } else if (packing.bits() == 24 && !packing.isFloat()) {
        // The top three bytes of each little-endian 32-bit sample.
        char *bytes = samples.data();
        // Packing in place works because the write position never passes the read position: 00 56
        // 34 12 becomes 56 34 12.
        int to = 0;
        for (int from = 0; from + 3 < samples.size(); from += 4) {
            bytes[to++] = bytes[from + 1];
            bytes[to++] = bytes[from + 2];
            bytes[to++] = bytes[from + 3];
        }
        samples.truncate(to);
    }
    // Set only after success: these fix the format for later frames, and the channel count also
    // sizes the silence of decodeFailed and the pieces of writeReadyTo.
    m_outputChannels = channels;
    m_outputRate = rate;
    if (m_codec == Ac3) {
        m_ac3Header.audioRate = rate;
        m_ac3Header.channels = channels;
        m_ac3Header.sampleSize = packing.bits();
        m_ac3Header.bytesPerSample = packing.bytesPerSample();
    }
    m_ready.push_back(samples);
    return true;
}

// Hands out the front frame, or as much as fits, in whole sample sets so that channels stay
// aligned: with 6 channels of 3 bytes, room for 4000 bytes takes 222 sets, 3996 bytes. The rest
// stays at the front for the next call.
quint32 AvAudioCodecStream::writeReadyTo(AudioOutputBuffer &buffer)
{
    if (m_ready.empty() || !buffer.data || m_outputChannels <= 0) {
        buffer.size = 0;
        return 0;
    }
    QByteArray &front = m_ready.front();
    const int set = m_outputChannels * outputPacking().bytesPerSample();
    const quint32 room = m_codec == Ac3 ? m_outputCapacity : buffer.size;
    const int fit = qMin(front.size(), int(qMin<quint32>(room, quint32(INT_MAX)) / quint32(set)) * set);
    std::memcpy(buffer.data, front.constData(), size_t(fit));
    buffer.size = quint32(fit);
    if (fit == front.size())
        m_ready.pop_front();
    else
        front.remove(0, fit);
    return fit > 0 ? quint32(FrameComplete) : 0u;
}

void AvAudioCodecStream::writeReady()
{
    if (m_outputBuffer && !m_ready.empty())
        m_events |= writeReadyTo(*m_outputBuffer);
}

quint32 AvAudioCodecStream::request(quint32 id, void *data, quint32 size)
{
    switch (id) {
    case ParseInit:
        if (m_codec == Wma) {
            const WmaFormat *format = record<WmaFormat>(data, size);
            const AVCodecID codec = format ? wmaCodecFor(format->formatTag) : AV_CODEC_ID_NONE;
            if (!format || codec == AV_CODEC_ID_NONE || format->channels < 1 || format->channels > 8
                || format->samplesPerSecond < 1 || format->samplesPerSecond > 192000 || format->blockAlign == 0) {
                m_callbacks.error("unusable Windows Media audio format");
                m_failed = true;
                return 1;
            }
            m_wma = *format;
            m_wmaSet = true;
            // Windows Media packets do not state these values, so they have to be in the context
            // before the decoder is opened.
            av_channel_layout_uninit(&m_context->ch_layout);
            av_channel_layout_default(&m_context->ch_layout, format->channels);
            m_context->sample_rate = int(format->samplesPerSecond);
            m_context->block_align = format->blockAlign;
            m_context->bit_rate = qint64(format->averageBytesPerSecond) * 8;
            m_context->bits_per_coded_sample = format->bitsPerSample;
            return openDecoder(codec, format->extraData) ? 0 : 1;
        }
        return 0;
    case ParseFrames:
        // The stream keeps the pointer, so the caller's record must stay alive and in place while
        // the stream is used. An unusable record also clears the one set before.
        m_outputBuffer = record<AudioOutputBuffer>(data, size);
        return m_outputBuffer ? 0 : 1;
    case SetOptions:
        return 0;
    case DecodeFrame:
        return m_codec != Ac3 && m_outputBuffer ? writeReadyTo(*m_outputBuffer) : 0;
    case FrameHeader: {
        if (!data || size != sizeof(void *))
            return 1;
        // The caller receives a pointer to the stream's own record, not a copy: its contents
        // change with later frames, and it dies with the stream.
        const void **target = static_cast<const void **>(data);
        if (m_codec == MpegAudio && m_haveMpegHeader)
            *target = &m_mpegHeader;
        else if (m_codec == Ac3)
            *target = &m_ac3Header;
        else
            return 1;
        return 0;
    }
    case State: {
        const quint32 events = m_events;
        m_events = 0;
        return events;
    }
    case GetSettings:
        if (Ac3DecoderSettings *settings = m_codec == Ac3 ? record<Ac3DecoderSettings>(data, size) : nullptr) {
            *settings = m_settings;
            return 0;
        }
        return 1;
    case SetSettings: {
        const Ac3DecoderSettings *s = m_codec == Ac3 ? record<Ac3DecoderSettings>(data, size) : nullptr;
        // The record is checked before any of it is stored, so a refused one leaves the settings
        // in force.
        if (!s || !validWordSize(s->outputWordSize) || s->outputNumChannels > 8 || s->compressionMode < -1
            || s->compressionMode > 3 || s->stereoOutputMode > 2 || s->dynamicRangeScaleLow < -1
            || s->dynamicRangeScaleLow > 100 || s->dynamicRangeScaleHigh < -1 || s->dynamicRangeScaleHigh > 100
            || s->errorConcealBlockRepeats < -1)
            return 1;
        m_settings = *s;
        return 0;
    }
    case InitFrameParser:
        if (m_codec == Aac) {
            if (const AacDecoderSetup *setup = record<AacDecoderSetup>(data, size))
                m_aac = *setup;
            // Set up again after a discontinuity: what the decoder holds of
            // the frames before is not overlapped into the next.
            restart();
            return 0;
        }
        // This only answers whether ParseInit opened the decoder; nothing is restarted for Windows
        // Media.
        if (m_codec == Wma)
            return m_wmaSet && !m_failed && avcodec_is_open(m_context) ? 0 : 1;
        if (m_codec == Ac3 && m_haveAc3Header)
            restart();
        return m_failed ? 1 : 0;
    case ParseAudioHeader:
        return m_codec == MpegAudio || m_codec == Ac3 ? 0 : 1;
    case ProductionInfo:
        // Available only once a frame header has been read; Dolby Digital Plus frames answer with
        // zeros.
        if (Ac3ProductionInfo *info = m_codec == Ac3 && m_haveAc3Header
                                            ? record<Ac3ProductionInfo>(data, size)
                                            : nullptr) {
            *info = m_production;
            return 0;
        }
        return 1;
    default:
        return 1;
    }
}

} // namespace Media
