#include "media/reader/codec/mpeg2demuxer.h"

#include "media/reader/codec/codecbufstreambase.h"
#include "media/reader/codec/demuxavinput.h"

#include <QDebug>
#include <QMap>

#include <algorithm>
#include <limits>

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/mathematics.h>
}

namespace Media {

namespace {

const AVRational Ticks27MHz{1, 27000000};
// The tolerance of a seek target, in 27 MHz ticks.
constexpr qint64 SeekTolerance = 10000;
// Access units held while a picture waits for its time stamp, or while a
// seek looks for its random-access point; past these the oldest goes on.
constexpr size_t MaxWaitingUnits = 1000;
constexpr size_t MaxHeldUnits = 20000;
// Units kept after a seek's random-access point for a seek back to it (a
// few GOPs); past these the reader is playing on, and they go.
constexpr size_t MaxReplayUnits = 1000;
constexpr qint64 MaxReplayBytes = 64 * 1024 * 1024;
// Packet structures kept for reuse after their units were done with.
constexpr size_t MaxSparePackets = 64;
// Random-access points remembered per stream for estimating where a time
// stamp lies in the file (a GOP a second keeps about 36 hours).
constexpr size_t MaxKnownKeys = 131072;
// Byte-position estimates tried before libavformat's time-stamp search.
constexpr int MaxGuesses = 3;
// Bytes read at the end of the file to find where each stream ends.
constexpr qint64 EndScanBytes = 6 * 1024 * 1024;
constexpr int MaxDimension = 65536;
constexpr int MaxSampleRate = 768000;
constexpr int MaxChannels = 64;

//! What a packet of MPEG-1/2 video holds: a GOP header, and the temporal
//! reference of its picture (-1 when no picture header is found).
struct PictureStart
{
    bool gopHeader = false;
    qint32 temporalReference = -1;
};

PictureStart scanPicture(const uint8_t *data, int size)
{
    PictureStart start;
    for (int i = 0; i + 5 < size; ++i) {
        if (data[i] != 0 || data[i + 1] != 0 || data[i + 2] != 1)
            continue;
        if (data[i + 3] == 0xB8) {
            start.gopHeader = true;
        } else if (data[i + 3] == 0x00) {
            start.temporalReference = (qint32(data[i + 4]) << 2) | (data[i + 5] >> 6);
            break;
        }
    }
    return start;
}

bool isMpegVideo(const AVStream *stream)
{
    const AVCodecID id = stream->codecpar->codec_id;
    return id == AV_CODEC_ID_MPEG1VIDEO || id == AV_CODEC_ID_MPEG2VIDEO;
}

AVRational frameRateOf(const AVStream *stream)
{
    AVRational rate = stream->avg_frame_rate;
    if (rate.num <= 0 || rate.den <= 0)
        rate = stream->r_frame_rate;
    if (rate.num <= 0 || rate.den <= 0 || rate.num / rate.den > 1000)
        return AVRational{0, 1};
    return rate;
}

} // namespace

std::unique_ptr<Mpeg2Demuxer> Mpeg2Demuxer::create(CodecCallbacks *callbacks, const DemuxFileAccess *io)
{
    if (!io || !io->open || !io->read || !io->seek)
        return nullptr;
    return std::unique_ptr<Mpeg2Demuxer>(new Mpeg2Demuxer(callbacks, *io));
}

Mpeg2Demuxer::Mpeg2Demuxer(CodecCallbacks *callbacks, const DemuxFileAccess &io) : m_callbacks(callbacks), m_io(io) {}

Mpeg2Demuxer::~Mpeg2Demuxer()
{
    freeParser(m_parserId);
    close();
}

int Mpeg2Demuxer::open(const QByteArray &name)
{
    if (m_input)
        return 1;
    if (m_io.open(m_io.context, name.constData(), &m_handle) != 0)
        return 1;
    if (m_io.seek(m_io.context, m_handle, 0) != 0)
        return 1;
    m_input = std::make_unique<DemuxAvInput>(m_io.read, m_io.seek, m_io.context, m_handle, m_io.fileSize);
    if (!m_input->open("Mpeg2Demuxer", m_callbacks)) {
        m_input.reset();
        return 1;
    }
    const AVInputFormat *format = m_input->context()->iformat;
    m_raw = format && format->name && qstrcmp(format->name, "mpegvideo") == 0;
    measureDurations();
    return 0;
}

void Mpeg2Demuxer::close()
{
    resetReading();
    for (AVPacket *&packet : m_sparePackets)
        av_packet_free(&packet);
    m_sparePackets.clear();
    m_keyPositions.clear();
    m_input.reset();
    if (m_handle && m_io.close)
        m_io.close(m_io.context, m_handle);
    m_handle = nullptr;
}

int Mpeg2Demuxer::programCount() const
{
    if (!m_input)
        return 0;
    const AVFormatContext *format = m_input->context();
    return format->nb_programs > 0 ? int(format->nb_programs) : 1;
}

std::vector<int> Mpeg2Demuxer::programStreams(int program) const
{
    std::vector<int> streams;
    if (!m_input || program < 0 || program >= programCount())
        return streams;
    const AVFormatContext *format = m_input->context();
    if (format->nb_programs == 0) {
        for (unsigned i = 0; i < format->nb_streams; ++i)
            streams.push_back(int(i));
        return streams;
    }
    const AVProgram *p = format->programs[program];
    for (unsigned i = 0; i < p->nb_stream_indexes; ++i) {
        if (p->stream_index[i] < format->nb_streams)
            streams.push_back(int(p->stream_index[i]));
    }
    return streams;
}

AVStream *Mpeg2Demuxer::streamOf(int program, int stream) const
{
    const std::vector<int> streams = programStreams(program);
    if (stream < 0 || size_t(stream) >= streams.size())
        return nullptr;
    return m_input->context()->streams[streams[size_t(stream)]];
}

int Mpeg2Demuxer::fileInfo(DemuxFileInfo &info) const
{
    if (!m_input)
        return 1;
    info.programCount = programCount();
    return 0;
}

int Mpeg2Demuxer::programInfo(DemuxProgramInfo &info, int program) const
{
    if (!m_input || program < 0 || program >= programCount())
        return 1;
    info.streamCount = int(programStreams(program).size());
    return 0;
}

int Mpeg2Demuxer::streamType(const AVStream *stream)
{
    const AVCodecParameters *p = stream->codecpar;
    switch (p->codec_id) {
    case AV_CODEC_ID_MPEG1VIDEO:
        return DemuxMpeg1Video;
    case AV_CODEC_ID_MPEG2VIDEO:
        return DemuxMpeg2Video;
    case AV_CODEC_ID_MPEG4:
        return DemuxMpeg4Video;
    case AV_CODEC_ID_H263:
        return DemuxH263;
    case AV_CODEC_ID_H264:
        return DemuxH264;
    case AV_CODEC_ID_VC1:
        return DemuxVc1;
    case AV_CODEC_ID_DVVIDEO:
        return DemuxDv;
    case AV_CODEC_ID_JPEG2000:
        return DemuxJ2k;
    case AV_CODEC_ID_DNXHD:
        return DemuxVc3;
    case AV_CODEC_ID_MP1:
    case AV_CODEC_ID_MP2:
    case AV_CODEC_ID_MP3:
        // The lower sampling rates are MPEG-2's extension of MPEG-1 audio.
        return p->sample_rate > 0 && p->sample_rate < 32000 ? DemuxMpeg2Audio : DemuxMpeg1Audio;
    case AV_CODEC_ID_AAC:
        return DemuxAacAdts;
    case AV_CODEC_ID_AAC_LATM:
        return DemuxAacLatm;
    case AV_CODEC_ID_AC3:
        return DemuxAc3;
    case AV_CODEC_ID_EAC3:
        return DemuxAc3DdPlus;
    case AV_CODEC_ID_DTS:
        return DemuxDts;
    case AV_CODEC_ID_PCM_DVD:
        return DemuxDvdLpcm;
    case AV_CODEC_ID_PCM_BLURAY:
        return DemuxHdmvLpcm;
    case AV_CODEC_ID_S302M:
        return DemuxAes3_302m;
    case AV_CODEC_ID_DVB_TELETEXT:
        return DemuxDvbTeletext;
    case AV_CODEC_ID_DVD_SUBTITLE:
        return DemuxDvdSubtitles;
    default:
        return p->codec_type == AVMEDIA_TYPE_DATA ? DemuxPrivateBinary : DemuxUnknownType;
    }
}

qint64 Mpeg2Demuxer::to27MHz(qint64 time, const AVStream *stream) const
{
    if (time == AV_NOPTS_VALUE)
        return 0;
    const qint64 ticks = av_rescale_q(time, stream->time_base, Ticks27MHz);
    return ticks == std::numeric_limits<qint64>::min() ? 0 : ticks;
}

qint64 Mpeg2Demuxer::from27MHz(qint64 ticks, const AVStream *stream) const
{
    return av_rescale_q(ticks, Ticks27MHz, stream->time_base);
}

int Mpeg2Demuxer::streamFormat(DemuxStreamFormat &format, int program, int stream) const
{
    const AVStream *s = m_input ? streamOf(program, stream) : nullptr;
    if (!s)
        return 1;
    format = DemuxStreamFormat();
    format.streamType = streamType(s);
    const AVCodecParameters *p = s->codecpar;
    if (p->codec_type == AVMEDIA_TYPE_VIDEO) {
        const AVRational rate = frameRateOf(s);
        if (rate.num > 0)
            format.video.frameTime = av_rescale(10000000, rate.den, rate.num);
        if (p->width > 0 && p->width <= MaxDimension && p->height > 0 && p->height <= MaxDimension) {
            format.video.width = p->width;
            format.video.height = p->height;
        }
    } else if (p->codec_type == AVMEDIA_TYPE_AUDIO) {
        if (p->codec_id == AV_CODEC_ID_MP1)
            format.audio.layer = 1;
        else if (p->codec_id == AV_CODEC_ID_MP2)
            format.audio.layer = 2;
        else if (p->codec_id == AV_CODEC_ID_MP3)
            format.audio.layer = 3;
        if (p->ch_layout.nb_channels > 0 && p->ch_layout.nb_channels <= MaxChannels)
            format.audio.channelCount = quint16(p->ch_layout.nb_channels);
        if (p->sample_rate > 0 && p->sample_rate <= MaxSampleRate)
            format.audio.sampleRate = p->sample_rate;
        // Compressed audio decodes to 16 bits; PCM carries its own depth.
        const int bits = p->bits_per_raw_sample > 0 ? p->bits_per_raw_sample : p->bits_per_coded_sample;
        const bool pcm = p->codec_id == AV_CODEC_ID_S302M || p->codec_id == AV_CODEC_ID_PCM_BLURAY
                         || p->codec_id == AV_CODEC_ID_PCM_DVD;
        format.audio.bitsPerSample = pcm && bits > 0 && bits <= 64 ? quint32(bits) : 16;
    }
    const qint64 start = startTime(s);
    if (start != AV_NOPTS_VALUE)
        format.startPts = to27MHz(start, s);
    qint64 duration = 0;
    const qint64 end = m_endPts.value(s->index, AV_NOPTS_VALUE);
    if (end != AV_NOPTS_VALUE && start != AV_NOPTS_VALUE && end > start)
        duration = to27MHz(end - start, s);
    else if (s->duration != AV_NOPTS_VALUE && s->duration > 0)
        duration = to27MHz(s->duration, s);
    format.duration = qMax<qint64>(0, duration);
    return 0;
}

QString Mpeg2Demuxer::streamTypeName(int type)
{
    static const QMap<int, QString> names{
        {1, "MinVideoType"},    {2, "MPEG1V"},          {3, "MPEG2V"},          {4, "MPEG4V"},
        {5, "H263"},            {10, "H264"},           {11, "MVCSub"},         {12, "MVCMux"},
        {15, "VC1"},            {20, "DV"},             {25, "J2K"},            {30, "VC3"},
        {35, "DIV3"},           {36, "DIV4"},           {128, "MaxVideoType"},  {130, "MinAudioType"},
        {131, "MPEG1A"},        {132, "MPEG2A"},        {140, "AAC_Generic"},   {141, "AAC_RAW"},
        {142, "AAC_LATM"},      {143, "AAC_ADTS"},      {150, "AC3"},           {151, "AC3_DDPlus"},
        {160, "AMR"},           {165, "WMA"},           {170, "SDDS"},          {172, "DTS"},
        {199, "MaxAudioType"},  {200, "MinPCMType"},    {201, "PCM"},           {202, "DVD_LPCM"},
        {203, "HDMV_LPCM"},     {210, "AES3_302M"},     {211, "AES3_332M"},     {212, "AES3_382M"},
        {213, "AES3_331M"},     {214, "BWF"},           {230, "TWOS_LPCM"},     {231, "QT_PCM"},
        {240, "AIFF"},          {241, "ALAW"},          {259, "MaxPCMType"},    {260, "MinPrivateType"},
        {269, "DVB_Teletext"},  {270, "PrivateBinary"}, {280, "DVD_Subtitles"}, {281, "DXSB_Subtitles"},
        {282, "UTF8_Subtitles"}, {283, "SSA_Subtitles"}, {284, "ASS_Subtitles"}, {285, "USF_Subtitles"},
        {286, "BMP_Subtitles"}, {287, "VSUB_Subtitles"}, {300, "VBI_Data"},     {301, "ANC_Data"},
        {512, "MaxPrivateType"}};
    return names.value(type, QStringLiteral("Unknown"));
}

int Mpeg2Demuxer::createParser()
{
    if (!m_input || m_parserId != 0)
        return 0;
    m_parserId = 1;
    return m_parserId;
}

int Mpeg2Demuxer::addStream(int parserId, const DemuxAddStream &record, CodecBufStreamBase *output)
{
    if (parserId == 0 || parserId != m_parserId || !output)
        return 1;
    const AVStream *s = streamOf(record.programIndex, record.streamIndex);
    if (!s || m_outputs.contains(s->index))
        return 1;
    m_outputs.insert(s->index, output);
    updateDiscards(false);
    return 0;
}

void Mpeg2Demuxer::freeParser(int parserId)
{
    if (parserId == 0 || parserId != m_parserId)
        return;
    for (CodecBufStreamBase *output : qAsConst(m_outputs))
        output->done(0);
    m_outputs.clear();
    m_parserId = 0;
    resetReading();
    updateDiscards(false);
}

bool Mpeg2Demuxer::wanted(int stream) const
{
    return m_scanAll || m_outputs.contains(stream) || stream == m_seekStream;
}

void Mpeg2Demuxer::updateDiscards(bool searching)
{
    if (!m_input)
        return;
    const AVFormatContext *format = m_input->context();
    for (unsigned i = 0; i < format->nb_streams; ++i) {
        const int stream = int(i);
        const bool read = m_scanAll || stream == m_seekStream || (!searching && m_outputs.contains(stream));
        format->streams[i]->discard = read ? AVDISCARD_DEFAULT : AVDISCARD_ALL;
    }
}

void Mpeg2Demuxer::freeUnit(Unit &unit)
{
    if (!unit.packet)
        return;
    // A seek's scan reads and drops dozens of packets: their structures are
    // used again for the next reads instead of being freed and allocated.
    if (m_sparePackets.size() < MaxSparePackets) {
        av_packet_unref(unit.packet);
        m_sparePackets.push_back(unit.packet);
        unit.packet = nullptr;
    } else {
        av_packet_free(&unit.packet);
    }
}

AVPacket *Mpeg2Demuxer::takePacket()
{
    if (m_sparePackets.empty())
        return av_packet_alloc();
    AVPacket *packet = m_sparePackets.back();
    m_sparePackets.pop_back();
    return packet;
}

void Mpeg2Demuxer::resetReading()
{
    dropReplay();
    for (Unit &unit : m_queue)
        freeUnit(unit);
    m_queue.clear();
    m_timing.clear();
    m_ended = false;
}

void Mpeg2Demuxer::settle(Unit &unit)
{
    if (unit.resolved)
        return;
    const AVPacket *p = unit.packet;
    qint64 pts = p->pts != AV_NOPTS_VALUE ? p->pts : p->dts;
    if (pts == AV_NOPTS_VALUE) {
        // In a raw elementary stream, the pictures read after a landing
        // between random-access points have no place until the next one.
        if (!m_warnedTimeStamp && !m_raw)
            qWarning() << "Mpeg2Demuxer: access unit without a time stamp in stream" << unit.stream;
        m_warnedTimeStamp = true;
        pts = m_lastPts.value(unit.stream, 0) + qMax<qint64>(0, p->duration);
    }
    unit.pts = pts;
    unit.resolved = true;
}

void Mpeg2Demuxer::closeGop(int stream, bool atGopHeader)
{
    VideoTiming &timing = m_timing[stream];
    // Pictures of a GOP that no time stamp anchored go on with their own.
    for (Unit &unit : m_queue) {
        if (unit.stream == stream)
            settle(unit);
    }
    // The next GOP is shown after this one's last picture, when all of it was seen.
    if (timing.anchored && timing.wholeGop && timing.maxTemporalReference >= 0)
        timing.base += (qint64(timing.maxTemporalReference) + 1) * timing.frame;
    else
        timing.anchored = false;
    timing.maxTemporalReference = -1;
    timing.gopOpen = true;
    timing.wholeGop = atGopHeader;
}

void Mpeg2Demuxer::addUnit(AVPacket *packet)
{
    Unit unit;
    unit.stream = packet->stream_index;
    unit.packet = packet;
    unit.key = (packet->flags & AV_PKT_FLAG_KEY) != 0;
    if ((packet->flags & AV_PKT_FLAG_CORRUPT) && !m_reportedDamage.contains(unit.stream)) {
        m_reportedDamage.insert(unit.stream);
        qWarning() << "Mpeg2Demuxer: damaged access unit in stream" << unit.stream << "at byte" << packet->pos;
    }
    if (m_raw)
        countRawPicture(packet);
    unit.hasDts = packet->dts != AV_NOPTS_VALUE;
    unit.dts = unit.hasDts ? packet->dts : 0;
    const AVStream *stream = m_input->context()->streams[unit.stream];
    const AVRational rate = frameRateOf(stream);
    if (!isMpegVideo(stream) || rate.num <= 0) {
        settle(unit);
        m_queue.push_back(unit);
        return;
    }
    VideoTiming &timing = m_timing[unit.stream];
    timing.frame = av_rescale_q(1, AVRational{rate.den, rate.num}, stream->time_base);
    const PictureStart start = scanPicture(packet->data, packet->size);
    unit.temporalReference = start.temporalReference;
    if (start.temporalReference < 0) {
        settle(unit);
        m_queue.push_back(unit);
        return;
    }
    if (start.gopHeader || !timing.gopOpen)
        closeGop(unit.stream, start.gopHeader);
    VideoTiming &gop = m_timing[unit.stream];
    // A raw stream's GOP is shown from where its first picture is decoded:
    // every picture decoded before it belongs to a GOP shown before.
    const bool rawGopStart = m_raw && start.gopHeader && unit.hasDts;
    if (packet->pts != AV_NOPTS_VALUE || rawGopStart) {
        gop.base = rawGopStart ? unit.dts : packet->pts - qint64(start.temporalReference) * gop.frame;
        if (!gop.anchored) {
            gop.anchored = true;
            for (Unit &waiting : m_queue) {
                if (waiting.stream == unit.stream && !waiting.resolved) {
                    waiting.pts = gop.base + qint64(waiting.temporalReference) * gop.frame;
                    waiting.resolved = true;
                }
            }
        }
    }
    gop.maxTemporalReference = qMax(gop.maxTemporalReference, start.temporalReference);
    if (gop.anchored) {
        unit.pts = gop.base + qint64(start.temporalReference) * gop.frame;
        unit.resolved = true;
    }
    m_queue.push_back(unit);
}

void Mpeg2Demuxer::countRawPicture(AVPacket *packet)
{
    // libavformat has no time stamps after a byte seek in such a stream, and
    // guesses presentation times that B pictures contradict: neither is used.
    packet->pts = AV_NOPTS_VALUE;
    packet->dts = AV_NOPTS_VALUE;
    const AVStream *stream = m_input->context()->streams[packet->stream_index];
    const AVRational rate = frameRateOf(stream);
    if (!isMpegVideo(stream) || rate.num <= 0)
        return;
    if (packet->pos >= 0) {
        const auto known = m_rawKeys.find(packet->pos);
        if (known != m_rawKeys.end())
            m_rawNext = known->second;
    }
    const qint64 frame = av_rescale_q(1, AVRational{rate.den, rate.num}, stream->time_base);
    if (m_rawNext < 0 || frame <= 0 || m_rawNext > std::numeric_limits<qint64>::max() / frame / 2)
        return;
    if (m_countingRaw && (packet->flags & AV_PKT_FLAG_KEY) && packet->pos >= 0
        && m_rawKeys.size() < MaxKnownKeys)
        m_rawKeys.emplace(packet->pos, m_rawNext);
    packet->dts = m_rawNext * frame;
    ++m_rawNext;
}

bool Mpeg2Demuxer::readOne()
{
    if (m_ended || !m_input)
        return false;
    AVPacket *packet = takePacket();
    if (!packet)
        return false;
    while (true) {
        ++m_packetReads;
        const int result = av_read_frame(m_input->context(), packet);
        if (result < 0) {
            av_packet_free(&packet);
            m_ended = true;
            return false;
        }
        if (packet->stream_index >= 0 && unsigned(packet->stream_index) < m_input->context()->nb_streams
            && wanted(packet->stream_index) && packet->size >= 0) {
            addUnit(packet);
            return true;
        }
        av_packet_unref(packet);
    }
}

bool Mpeg2Demuxer::nextUnit(Unit &unit)
{
    while (true) {
        if (!m_queue.empty() && m_queue.front().resolved)
            break;
        if (!m_queue.empty() && m_queue.size() > MaxWaitingUnits) {
            settle(m_queue.front());
            break;
        }
        if (!readOne()) {
            if (m_queue.empty())
                return false;
            settle(m_queue.front());
            break;
        }
    }
    unit = m_queue.front();
    m_queue.pop_front();
    m_lastPts.insert(unit.stream, unit.pts);
    if (unit.key && unit.packet->pos >= 0
        && m_input->context()->streams[unit.stream]->codecpar->codec_type == AVMEDIA_TYPE_VIDEO) {
        std::map<qint64, qint64> &keys = m_keyPositions[unit.stream];
        if (keys.size() < MaxKnownKeys)
            keys[unit.pts] = unit.packet->pos;
    }
    return true;
}

std::optional<Mpeg2Demuxer::Landing> Mpeg2Demuxer::landingFor(const AVStream *video, qint64 target, int guess) const
{
    // The points of time stamp and byte position known so far around the
    // target: the file's start and end, and the random-access points read.
    qint64 lowPts = startTime(video);
    qint64 lowPos = 0;
    qint64 highPts = m_endPts.value(video->index, AV_NOPTS_VALUE);
    qint64 highPos = m_input->size();
    if (lowPts == AV_NOPTS_VALUE || highPts == AV_NOPTS_VALUE || highPos <= 0)
        return std::nullopt;
    bool lowIsKey = false;
    const auto keys = m_keyPositions.constFind(video->index);
    if (keys != m_keyPositions.constEnd()) {
        auto above = keys->upper_bound(target);
        if (above != keys->end() && above->first < highPts) {
            highPts = above->first;
            highPos = above->second;
        }
        if (above != keys->begin() && std::prev(above)->first >= lowPts) {
            lowPts = std::prev(above)->first;
            lowPos = std::prev(above)->second;
            lowIsKey = true;
        }
    }
    if (target <= lowPts)
        return Landing{lowPos, true};
    // Points out of order (a cut, damage): no estimate.
    if (highPts <= lowPts || highPos <= lowPos)
        return lowIsKey ? std::optional<Landing>(Landing{lowPos, true}) : std::nullopt;
    const qint64 span = highPts - lowPts;
    const qint64 bytes = highPos - lowPos;
    const qint64 at = lowPos + av_rescale(qMin(target - lowPts, span), bytes, span);
    // The random-access point before the target lies up to a GOP earlier (a
    // quarter more for an uneven rate); each further guess goes twice as far
    // back. Going back less misses more often, more reads more.
    const qint64 second = from27MHz(27000000, video);
    const qint64 gop = m_keyInterval > 0 ? m_keyInterval : second;
    const qint64 back = av_rescale(gop + gop / 4, bytes, span) << qMin(guess, 20);
    if (back < 0 || back >= at - lowPos)
        return Landing{lowPos, lowIsKey || lowPos == 0};
    return Landing{at - back, false};
}

bool Mpeg2Demuxer::deliver(Unit &unit)
{
    CodecBufStreamBase *output = m_outputs.value(unit.stream);
    const AVStream *stream = m_input->context()->streams[unit.stream];
    if (!output) {
        freeUnit(unit);
        return false;
    }
    DemuxAccessUnitInfo info;
    info.size = quint32(qMax(0, unit.packet->size));
    info.flags = unit.key ? DemuxAccessUnitInfo::RandomAccess : 0;
    info.pts = to27MHz(unit.pts, stream);
    info.position = unit.packet->pos;
    output->copyBytes(unit.packet->data, info.size);
    output->auxInfo(0, DemuxAccessUnitInfo::Id, &info, sizeof info);
    freeUnit(unit);
    return true;
}

int Mpeg2Demuxer::step(int parserId)
{
    if (!m_input || parserId == 0 || parserId != m_parserId)
        return -1;
    Unit unit;
    while (nextUnit(unit)) {
        keepForReplay(unit);
        if (deliver(unit))
            return 1;
    }
    return 0;
}

void Mpeg2Demuxer::keepForReplay(const Unit &unit)
{
    if (!m_replay.active)
        return;
    // A unit without a position was cut from the same stream's PES as the
    // unit before it (several audio frames to a PES).
    const qint64 position = unit.packet->pos;
    const bool after = position >= 0 ? position >= m_replay.position : m_replay.afterStart.value(unit.stream, false);
    m_replay.afterStart.insert(unit.stream, after);
    if (!after)
        return;
    AVPacket *packet = av_packet_clone(unit.packet);
    if (!packet || m_replay.units.size() >= MaxReplayUnits || m_replay.bytes > MaxReplayBytes - unit.packet->size) {
        av_packet_free(&packet);
        dropReplay();
        return;
    }
    Unit kept = unit;
    kept.packet = packet;
    m_replay.units.push_back(kept);
    m_replay.bytes += packet->size;
}

void Mpeg2Demuxer::dropReplay()
{
    for (Unit &unit : m_replay.units)
        freeUnit(unit);
    m_replay = Replay();
}

bool Mpeg2Demuxer::replay(int stream, qint64 position, qint64 target, qint64 tolerance, qint64 &keyPts)
{
    // Only the unit the kept run began with: the units around a later one
    // are not the ones a byte seek there would give.
    if (!m_replay.active || position < 0 || position != m_replay.position || m_replay.units.empty())
        return false;
    const Unit &key = m_replay.units.front();
    if (key.stream != stream || !key.key || key.packet->pos != position || qAbs(key.pts - target) > tolerance)
        return false;
    // Copies go to the queue; delivering them keeps them again, for the
    // next seek back.
    std::vector<Unit> copies;
    copies.reserve(m_replay.units.size());
    for (const Unit &unit : m_replay.units) {
        Unit copy = unit;
        copy.packet = av_packet_clone(unit.packet);
        if (!copy.packet) {
            for (Unit &made : copies)
                freeUnit(made);
            dropReplay();
            return false;
        }
        copies.push_back(copy);
    }
    for (Unit &unit : m_replay.units)
        freeUnit(unit);
    m_replay.units.clear();
    m_replay.bytes = 0;
    m_replay.afterStart.clear();
    for (auto it = copies.rbegin(); it != copies.rend(); ++it)
        m_queue.push_front(*it);
    keyPts = copies.front().pts;
    return true;
}

qint64 Mpeg2Demuxer::startTime(const AVStream *stream) const
{
    return m_raw ? 0 : stream->start_time;
}

bool Mpeg2Demuxer::seekToByte(qint64 position)
{
    resetReading();
    ++m_seeks;
    // A raw stream's first picture is at its start.
    if (m_raw)
        m_rawNext = position == 0 ? 0 : -1;
    return av_seek_frame(m_input->context(), -1, position, AVSEEK_FLAG_BYTE) >= 0;
}

DemuxTraffic Mpeg2Demuxer::traffic() const
{
    DemuxTraffic traffic;
    traffic.seeks = m_seeks;
    traffic.packetReads = m_packetReads;
    traffic.replays = m_replays;
    if (m_input) {
        traffic.fileMoves = m_input->fileMoves();
        traffic.bytesRead = m_input->bytesRead();
    }
    return traffic;
}

void Mpeg2Demuxer::measureDurations()
{
    // Stream durations from the time stamps at the end of the file, as the
    // demuxer's own estimate misses pictures that carry no time stamp. The
    // last megabyte holds every stream's end in most files; the wider window
    // is read only when some audio or video stream has none there. A raw
    // elementary stream has no time stamps: all of it is read, counting.
    const qint64 size = m_input->size();
    m_scanAll = true;
    m_countingRaw = m_raw;
    updateDiscards(false);
    const std::vector<qint64> windows = m_raw ? std::vector<qint64>{std::numeric_limits<qint64>::max()}
                                              : std::vector<qint64>{EndScanBytes / 6, EndScanBytes};
    for (const qint64 window : windows) {
        if (!seekToByte(m_raw ? 0 : qMax<qint64>(0, size - window)))
            break;
        Unit unit;
        while (nextUnit(unit)) {
            const AVStream *stream = m_input->context()->streams[unit.stream];
            qint64 length = unit.packet->duration > 0 ? unit.packet->duration : 0;
            if (const VideoTiming *timing = m_timing.contains(unit.stream) ? &m_timing[unit.stream] : nullptr)
                length = timing->frame;
            else if (stream->codecpar->codec_type == AVMEDIA_TYPE_VIDEO) {
                const AVRational rate = frameRateOf(stream);
                if (rate.num > 0)
                    length = av_rescale_q(1, AVRational{rate.den, rate.num}, stream->time_base);
            }
            if (unit.pts <= std::numeric_limits<qint64>::max() - length) {
                const qint64 end = unit.pts + length;
                if (end > m_endPts.value(unit.stream, std::numeric_limits<qint64>::min()))
                    m_endPts.insert(unit.stream, end);
            }
            freeUnit(unit);
        }
        bool everyStream = true;
        const AVFormatContext *context = m_input->context();
        for (unsigned i = 0; i < context->nb_streams && everyStream; ++i) {
            const AVMediaType type = context->streams[i]->codecpar->codec_type;
            if ((type == AVMEDIA_TYPE_VIDEO || type == AVMEDIA_TYPE_AUDIO) && !m_endPts.contains(int(i)))
                everyStream = false;
        }
        if (everyStream || size <= window)
            break;
    }
    m_countingRaw = false;
    m_scanAll = false;
    updateDiscards(false);
    m_lastPts.clear();
    if (!seekToByte(0))
        qWarning() << "Mpeg2Demuxer: failed to return to the start of the file";
}

int Mpeg2Demuxer::seek(DemuxSeek &record)
{
    record.reached = 0;
    if (!m_input || record.parserId == 0 || record.parserId != m_parserId)
        return 1;
    const AVStream *video = streamOf(record.programIndex, record.streamIndex);
    if (!video)
        return 1;
    const qint64 target = from27MHz(record.target, video);
    const qint64 limit = target + from27MHz(SeekTolerance, video);
    const qint64 second = from27MHz(27000000, video);
    qint64 replayed = 0;
    if (replay(video->index, record.position, target, limit - target, replayed)) {
        ++m_replays;
        record.reached = to27MHz(replayed, video);
        if (qAbs(record.reached - record.target) <= SeekTolerance)
            record.target = record.reached;
        return 0;
    }
    m_seekStream = video->index;
    updateDiscards(true);
    // A time-stamp seek lands near the target, often past the random-access
    // point before it: the first try starts a GOP earlier when one was seen.
    qint64 margin = m_keyInterval;
    bool found = false;
    qint64 keyPts = 0;
    std::vector<Unit> held;
    // The tries in turn: the known byte position of the random-access point
    // (when given); byte positions estimated from what is known of the file,
    // each further back (one file move each, where libavformat's time-stamp
    // search moves and reads many times); the time-stamp search, each
    // further back; the file's start.
    enum Way { AtPosition, Estimated, ByTimeStamp, FromStart };
    Way way = record.position >= 0 ? AtPosition : Estimated;
    int tries = 0;
    while (!found) {
        bool moved = false;
        bool lastGuess = false;
        if (way == AtPosition) {
            moved = seekToByte(record.position);
        } else if (way == Estimated) {
            const std::optional<Landing> landing = landingFor(video, target, tries);
            moved = landing && seekToByte(landing->position);
            lastGuess = !moved || landing->last || tries + 1 >= MaxGuesses;
        } else if (way == ByTimeStamp) {
            resetReading();
            ++m_seeks;
            moved = av_seek_frame(m_input->context(), video->index, target - margin, AVSEEK_FLAG_BACKWARD) >= 0;
        }
        const bool fromStart = way == FromStart;
        bool overshot = false;
        if (moved || (way != AtPosition && way != Estimated && seekToByte(0))) {
            qint64 lastKey = AV_NOPTS_VALUE;
            Unit unit;
            while (nextUnit(unit)) {
                if (unit.stream == video->index && unit.key) {
                    // A gap of more than a few seconds is a cut or damage, not a GOP.
                    if (lastKey != AV_NOPTS_VALUE && unit.pts > lastKey && unit.pts - lastKey <= 4 * second)
                        m_keyInterval = unit.pts - lastKey;
                    lastKey = unit.pts;
                }
                if (unit.stream == video->index) {
                    // At a known position the unit there must be the one asked for.
                    if (way == AtPosition && !found && !(unit.key && qAbs(unit.pts - target) <= limit - target)) {
                        freeUnit(unit);
                        break;
                    }
                    if (unit.key && (unit.pts <= limit || (fromStart && !found))) {
                        for (Unit &old : held)
                            freeUnit(old);
                        held.clear();
                        if (!found)
                            updateDiscards(false);
                        found = true;
                        keyPts = unit.pts;
                        held.push_back(unit);
                        if (unit.pts > limit)
                            break;
                        continue;
                    }
                    if (unit.hasDts && unit.dts > limit) {
                        // No later picture can be shown at or before the target.
                        overshot = !found;
                        if (found)
                            held.push_back(unit);
                        else
                            freeUnit(unit);
                        break;
                    }
                }
                if (found && m_outputs.contains(unit.stream))
                    held.push_back(unit);
                else
                    freeUnit(unit);
                if (held.size() > MaxHeldUnits)
                    break;
            }
        } else if (way != AtPosition && way != Estimated) {
            break;
        }
        if (found)
            break;
        if (way == AtPosition) {
            way = Estimated;
            tries = 0;
        } else if (way == Estimated) {
            ++tries;
            if (lastGuess) {
                way = ByTimeStamp;
                tries = 0;
            }
        } else if (way == ByTimeStamp) {
            // Read from the start without finding it: no other try would.
            if (!overshot && !moved)
                break;
            margin = margin < second ? second : margin * 4;
            if (++tries >= 4)
                way = FromStart;
        } else {
            break;
        }
    }
    m_seekStream = -1;
    updateDiscards(false);
    if (!found) {
        resetReading();
        return 1;
    }
    // What the scan read past the random-access point is delivered first.
    for (auto it = held.rbegin(); it != held.rend(); ++it)
        m_queue.push_front(*it);
    dropReplay();
    if (held.front().packet->pos >= 0) {
        m_replay.active = true;
        m_replay.position = held.front().packet->pos;
    }
    record.reached = to27MHz(keyPts, video);
    if (qAbs(record.reached - record.target) <= SeekTolerance)
        record.target = record.reached;
    return 0;
}

} // namespace Media
