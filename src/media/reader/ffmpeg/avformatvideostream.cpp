#include "media/reader/ffmpeg/avformatvideostream.h"

#include <QDebug>

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/mathematics.h>
#include <libavutil/rational.h>
}

namespace Media {

AvFormatVideoStream::AvFormatVideoStream(AvFormatContainer *container, AVStream *stream)
    : AvFormatStream(container, stream)
{
    setLimits(60, 0);
}

const AVCodecParameters *AvFormatVideoStream::codecParameters() const
{
    return avStream()->codecpar;
}

QPair<int, int> AvFormatVideoStream::rate() const
{
    AVRational r = avStream()->r_frame_rate;
    if (r.num <= 0 || r.den <= 0)
        r = avStream()->avg_frame_rate;
    if (r.num <= 0 || r.den <= 0)
        return {0, 0};
    return {r.num, r.den};
}

void AvFormatVideoStream::findOrigin()
{
    if (firstTimestamp() == AV_NOPTS_VALUE)
        getData();
    m_originKnown = firstTimestamp() != AV_NOPTS_VALUE;
    m_origin = m_originKnown ? firstTimestamp() : 0;
}

qint64 AvFormatVideoStream::origin() const
{
    // Demuxers' start times may lie before the first video packet (an AVI
    // whose video starts at its second tick): frame 0 is that packet.
    if (m_originKnown)
        return m_origin;
    return avStream()->start_time == AV_NOPTS_VALUE ? 0 : avStream()->start_time;
}

qint64 AvFormatVideoStream::frameOfTimestamp(qint64 timestamp) const
{
    const QPair<int, int> r = rate();
    const AVRational base = avStream()->time_base;
    if (r.first <= 0 || base.num <= 0 || base.den <= 0 || timestamp == AV_NOPTS_VALUE)
        return 0;
    const qint64 start = origin();
    // Rounded to the nearest frame: time bases of 1 ms do not hold frame
    // starts exactly.
    return av_rescale_q_rnd(timestamp - start, base, AVRational{r.second, r.first},
                            AVRounding(AV_ROUND_NEAR_INF | AV_ROUND_PASS_MINMAX));
}

qint64 AvFormatVideoStream::timestampOfFrame(qint64 frame) const
{
    const QPair<int, int> r = rate();
    const AVRational base = avStream()->time_base;
    if (r.first <= 0 || base.num <= 0 || base.den <= 0)
        return frame;
    const qint64 start = origin();
    return start + av_rescale_q_rnd(frame, AVRational{r.second, r.first}, base, AV_ROUND_NEAR_INF);
}

int AvFormatVideoStream::frameCount() const
{
    const AVStream *stream = avStream();
    qint64 frames = 0;
    if (stream->duration > 0 && stream->duration != AV_NOPTS_VALUE) {
        const QPair<int, int> r = rate();
        const AVRational base = stream->time_base;
        const qint64 start = stream->start_time == AV_NOPTS_VALUE ? 0 : stream->start_time;
        if (r.first > 0 && base.num > 0 && base.den > 0)
            frames = av_rescale_q_rnd(start + stream->duration - origin(), base, AVRational{r.second, r.first},
                                      AV_ROUND_NEAR_INF);
    }
    if (frames <= 0 && stream->nb_frames > 0)
        frames = stream->nb_frames;
    const int entries = avformat_index_get_entries_count(const_cast<AVStream *>(stream));
    if (frames <= 0 && entries > 0)
        frames = entries;
    // The count comes from the file: it must fit the frame numbers used.
    if (frames < 0 || frames > std::numeric_limits<int>::max()) {
        qWarning() << "AvFormatVideoStream::frameCount: unusable frame count" << frames;
        return 0;
    }
    return int(frames);
}

bool AvFormatVideoStream::ticksPerFrame() const
{
    const QPair<int, int> r = rate();
    const AVRational base = avStream()->time_base;
    return r.first > 0 && base.num > 0 && base.den > 0 && av_cmp_q(base, AVRational{r.second, r.first}) == 0;
}

void AvFormatVideoStream::arriving(const AVPacket &packet, int index)
{
    // Packets the buffer no longer holds have no holds left to give; the
    // shift of the oldest one still held stays.
    const int first = firstPacketIndex();
    m_held.erase(m_held.begin(), m_held.lower_bound(first));
    const auto covering = m_shift.upper_bound(first);
    if (covering != m_shift.begin())
        m_shift.erase(m_shift.begin(), std::prev(covering));
    const qint64 timestamp = packet.pts != AV_NOPTS_VALUE ? packet.pts : packet.dts;
    // Far-off time stamps from a damaged file are not worked with: the
    // arithmetic on them could overflow.
    constexpr qint64 Far = qint64(1) << 52;
    if (!avStream() || timestamp == AV_NOPTS_VALUE || timestamp < -Far || timestamp > Far || !ticksPerFrame()) {
        m_lastFrame = -1;
        return;
    }
    // An AVI marks a repeated picture with an empty chunk, which the
    // demuxer leaves out: the next packet's time stamp steps over it.
    const qint64 frame = frameOfTimestamp(timestamp);
    if (m_lastFrame >= 0 && frame > m_lastFrame + 1) {
        const qint64 gap = frame - m_lastFrame - 1;
        const int count = frameCount();
        if (gap < count) {
            m_held[index] = int(gap);
            m_shift[index] = (m_shift.empty() ? 0 : m_shift.rbegin()->second) + gap;
        } else {
            qWarning() << "AvFormatVideoStream: time stamps jump from frame" << m_lastFrame << "to" << frame
                       << "in a file of" << count << "frames; no picture held";
        }
    }
    m_lastFrame = frame;
}

void AvFormatVideoStream::resetting()
{
    m_held.clear();
    m_shift.clear();
    m_lastFrame = -1;
}

Mem::Section AvFormatVideoStream::getPacketByIndex(int frame)
{
    qint64 packet = frame;
    for (const auto &[index, shift] : m_shift) {
        if (index + shift > frame) {
            packet = qMin<qint64>(packet, index - 1);
            break;
        }
        packet = frame - shift;
    }
    return packet < 0 ? Mem::Section() : packetData(int(packet));
}

int AvFormatVideoStream::takeHeldFrames()
{
    const auto it = m_held.find(currentPacketIndex());
    if (it == m_held.end())
        return 0;
    const int held = it->second;
    m_held.erase(m_held.begin(), std::next(it));
    return held;
}

int AvFormatVideoStream::displayDelta(int) const
{
    qWarning() << "TODO AvFormatVideoStream::displayDelta";
    return 0;
}

} // namespace Media
