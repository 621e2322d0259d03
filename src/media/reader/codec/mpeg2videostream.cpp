/*
 * Turns the time stamps of one video stream's access units into frame numbers and learns from them
 * where each GOP begins and ends. configure() must succeed first, since the frame arithmetic rests
 * on the rate and start time it stores. After that, onPacketAdded() builds the GOP index from
 * whatever the container demultiplexes, and ensureGop() drives the container until the index can
 * answer a question. Such scans move the shared demultiplexer, so the queries note the old place
 * and the next read goes back to it.
 */
#include "media/reader/codec/mpeg2videostream.h"

#include "media/encodings.h"
#include "media/framegeometry.h"
#include "media/reader/codec/demuxrecords.h"
#include "media/reader/codec/mpeg2container.h"

#include <QDebug>

#include <limits>
#include <numeric>

namespace Media {

namespace {

constexpr qint64 TicksPerSecond = 27000000;
// Frames dropped at most to reach a frame after a seek.
constexpr int MaxDroppedFrames = 200;
// Each frame after the first is sought this much before its time stamp.
constexpr qint64 SeekLead = 1000;

// The first pair is compared exactly with a fraction in lowest terms. A frame time of 33366700 ns
// gives 10000000/333667, which becomes 30000/1001.
struct RateRow
{
    qint64 numerator;
    qint64 denominator;
    qint32 rateNumerator;
    qint32 rateDenominator;
};

// Frame times that are rounded forms of the standard rates.
const RateRow standardRates[] = {
    {10000000, 166833, 60000, 1001}, {5994, 100, 60000, 1001},     {10000000, 333667, 30000, 1001},
    {2997, 100, 30000, 1001},        {10000000, 417083, 24000, 1001}, {10000000, 417188, 24000, 1001},
    {2997, 125, 24000, 1001},        {1199, 50, 24000, 1001},       {10000000, 166667, 60, 1},
    {10000000, 333333, 30, 1},       {10000000, 416667, 24, 1},
};

// Compares numerator and denominator separately, so the fraction must already be reduced: 25/1
// passes, 50/2 would not.
bool playableRate(qint64 numerator, qint64 denominator)
{
    static const std::pair<qint64, qint64> rates[] = {{24000, 1001}, {24, 1}, {25, 1}, {30000, 1001},
                                                      {30, 1},       {50, 1}, {60000, 1001}, {60, 1}};
    for (const auto &rate : rates) {
        if (rate.first == numerator && rate.second == denominator)
            return true;
    }
    return false;
}

} // namespace

Mpeg2VideoStream::Mpeg2VideoStream(Mpeg2Container *container, int streamIndex) : Mpeg2Stream(container, streamIndex)
{
    clearGop();
}

Mpeg2VideoStream::~Mpeg2VideoStream() = default;

// Forgets only the GOP being read and the one before it; GOPs already in the index stay. Without
// this, frames read after a jump would stretch the range of a GOP they don't belong to.
void Mpeg2VideoStream::clearGop()
{
    m_haveGop = false;
    m_currentGop = Gop{false, 0, -1, -1};
    m_previousGop.reset();
}

FrameRate Mpeg2VideoStream::frameRate() const
{
    if (m_rateNumerator <= 0 || m_rateDenominator <= 0)
        return FrameRate();
    const bool drop = m_rateDenominator == 1001 && (m_rateNumerator == 30000 || m_rateNumerator == 60000);
    return FrameRate(m_rateNumerator, m_rateDenominator, drop);
}

// Reduces one second over the frame time, then swaps known rounded forms for the exact rate:
// 40000000 ns reduces to 25/1 directly. The result is null for a rate outside the playable list.
FrameRate Mpeg2VideoStream::rateOfFrameTime(qint64 nanoseconds)
{
    if (nanoseconds > 1000000000) {
        qWarning() << "MainConceptMpeg2VideoStream: frame time too big" << nanoseconds;
        return FrameRate();
    }
    if (nanoseconds <= 0) {
        qWarning() << "MainConceptMpeg2VideoStream: can't handle frame rate" << nanoseconds;
        return FrameRate();
    }
    qint64 numerator = 1000000000;
    qint64 denominator = nanoseconds;
    const qint64 divisor = std::gcd(numerator, denominator);
    numerator /= divisor;
    denominator /= divisor;
    for (const RateRow &row : standardRates) {
        if (row.numerator == numerator && row.denominator == denominator) {
            numerator = row.rateNumerator;
            denominator = row.rateDenominator;
            break;
        }
    }
    if (!playableRate(numerator, denominator)) {
        qWarning().nospace() << "MainConceptMpeg2VideoStream: can't handle frame rate " << numerator << "/"
                             << denominator;
        return FrameRate();
    }
    const bool drop = denominator == 1001 && (numerator == 30000 || numerator == 60000);
    return FrameRate(int(numerator), int(denominator), drop);
}

bool Mpeg2VideoStream::configure(const DemuxStreamFormat &format)
{
    m_startPts = format.startPts;
    // Frame times are in 100 ns units; a time past a second is refused below.
    const qint64 frameTime = format.video.frameTime;
    // The range is checked before multiplying, so a huge frame time can't overflow. The substitute
    // is one nanosecond past the limit of rateOfFrameTime(), which therefore refuses it.
    const qint64 nanoseconds = frameTime > 0 && frameTime <= 100000000 ? frameTime * 100 : 1000000001;
    const FrameRate rate = rateOfFrameTime(frameTime > 0 ? nanoseconds : frameTime);
    if (rate.isNull())
        return false;
    m_rateNumerator = rate.numerator();
    m_rateDenominator = rate.denominator();
    // Comes out in whole ticks for every playable rate: 1080000 at 25/1, 900900 at 30000/1001.
    // Frame numbers therefore don't drift over a long file.
    m_frameDuration = TicksPerSecond * m_rateDenominator / m_rateNumerator;
    // The upper bound keeps the multiplication by 1000 below from overflowing.
    if (format.duration < 0 || format.duration > std::numeric_limits<qint64>::max() / 1000) {
        qWarning() << "MainConceptMpeg2VideoStream: didn't get a frame count";
        return false;
    }
    const qint64 durationNs = format.duration * 1000 / 27;
    if (durationNs % nanoseconds != 0)
        qWarning() << "MainConceptMpeg2VideoStream: frame time" << nanoseconds << "doesn't exactly divide duration"
                   << format.duration;
    // Rounds to the nearest frame, because the frame time is itself rounded. 270270000 ticks at
    // 30000/1001 are 10010000000 ns; divided by 33366700 that is just under 300, and plain
    // division would lose the last frame.
    const qint64 count = (durationNs + nanoseconds / 2) / nanoseconds;
    if (count <= 0 || count > std::numeric_limits<qint32>::max()) {
        qWarning() << "MainConceptMpeg2VideoStream: didn't get a frame count";
        return false;
    }
    m_frameCount = qint32(count);
    switch (format.streamType) {
    case DemuxMpeg1Video:
        m_encoding = Encodings::mpeg1();
        break;
    case DemuxMpeg2Video:
        m_encoding = Encodings::misc_mpeg2();
        break;
    case DemuxH264:
        m_encoding = Encodings::h264();
        break;
    default:
        qWarning() << "MainConceptMpeg2VideoStream: unexpected encoding";
        return false;
    }
    if (format.video.width > 0 && format.video.height > 0)
        m_encoding.setGeometry(FrameGeometry::fromSize(format.video.width, format.video.height), false);
    return true;
}

void Mpeg2VideoStream::setDominance(int dominance)
{
    m_encoding.setDominance(dominance, false);
}

// Rounds to the nearest frame, so a time stamp may be off by almost half a frame. With 900900
// ticks per frame and a start of 0, 899900 gives frame 1 and -500000 gives frame -1. Answers 0
// until a frame duration is set.
int Mpeg2VideoStream::frameOfPts(qint64 pts) const
{
    const qint64 d = m_frameDuration;
    if (d <= 0)
        return 0;
    // Time stamps from a damaged stream may be anywhere: keep the sums in range.
    const qint64 span = qint64(std::numeric_limits<qint32>::max()) * d;
    const qint64 offset = qBound(-span, pts - qBound(-span, m_startPts, span), span) + d / 2;
    qint64 frame = offset / d;
    if (offset < 0 && offset % d != 0)
        --frame; // frames before the first one count down from -1
    return int(qBound<qint64>(std::numeric_limits<qint32>::min(), frame, std::numeric_limits<qint32>::max()));
}

// The lead is far below half a frame at any playable rate, so frameOfPts() still maps the result
// to the same frame.
qint64 Mpeg2VideoStream::ptsOfFrame(int frame) const
{
    return qint64(frame) * m_frameDuration + m_startPts - (frame >= 1 ? SeekLead : 0);
}

// Sees units in decoding order, for a stopped stream too. A GOP enters the index only when the
// next random-access point arrives, because its range can grow until then. If the random-access
// picture is frame 12 and frames 10, 11 and 15 follow, start stays 12 while first becomes 10 and
// last 15.
void Mpeg2VideoStream::onPacketAdded(qint64 pts, bool randomAccess)
{
    const int n = frameOfPts(pts);
    bool indexed = true;
    if (randomAccess) {
        if (m_haveGop) {
            m_gopIndex.insert(m_currentGop.first, m_currentGop);
            m_previousGop = m_currentGop;
        }
        m_currentGop = Gop{true, n, n, n, output()->lastPosition()};
    } else if (m_haveGop) {
        m_currentGop.first = qMin(m_currentGop.first, n);
        m_currentGop.last = qMax(m_currentGop.last, n);
    } else if (n == 0) {
        // Reading from frame 0 without a random-access point still gives a usable range, marked as
        // not complete.
        m_currentGop = Gop{false, 0, 0, 0};
    } else {
        // In the middle of a GOP whose beginning wasn't seen, frames are ignored until the next
        // random-access point.
        indexed = false;
    }
    if (indexed)
        m_haveGop = true;
    if (isStopped() && m_dropping && pts >= m_dropFrom)
        ++m_dropped;
}

// The index is keyed by each GOP's first frame, so the candidate is the last key not above
// `frame`. The check against its last frame rejects gaps between indexed GOPs.
std::optional<Mpeg2VideoStream::Gop> Mpeg2VideoStream::gopOf(int frame) const
{
    auto it = m_gopIndex.upperBound(frame);
    if (it == m_gopIndex.constBegin())
        return std::nullopt;
    --it;
    if (frame > it.value().last)
        return std::nullopt;
    return it.value();
}

std::optional<Mpeg2VideoStream::Gop> Mpeg2VideoStream::gopHolding(int frame) const
{
    if (std::optional<Gop> gop = gopOf(frame))
        return gop;
    // A frame seen after the random-access point of the GOP being read
    // belongs to it whatever follows; leading pictures (shown before that
    // point) are left until the GOP is indexed.
    if (m_haveGop && m_currentGop.complete && m_currentGop.start <= frame && frame <= m_currentGop.last)
        return m_currentGop;
    return std::nullopt;
}

// A leading picture of the GOP being read needs the GOP before it for decoding. With the current
// start at 12, its first at 10 and the previous start at 0, frame 10 gives 0.
std::optional<int> Mpeg2VideoStream::leadingStart(int frame) const
{
    if (m_haveGop && m_currentGop.complete && m_currentGop.first <= frame && frame < m_currentGop.start
        && m_previousGop && m_previousGop->complete && m_previousGop->start <= frame)
        return m_previousGop->start;
    return std::nullopt;
}

// Seeks near the frame, then demultiplexes until onPacketAdded() has recorded enough.
// Need::Indexed has to read on to the following random-access point; the other needs can stop
// sooner. A call that had to scan leaves the demultiplexer elsewhere, whether it succeeds or not.
bool Mpeg2VideoStream::ensureGop(int frame, Need need)
{
    const auto known = [this, frame, need] {
        switch (need) {
        case Need::Indexed:
            return gopOf(frame).has_value();
        case Need::Holding:
            return gopHolding(frame).has_value();
        case Need::DecodeStart:
            break;
        }
        return gopHolding(frame) || leadingStart(frame);
    };
    if (known())
        return true;
    if (!m_container || !m_container->seekToPts(ptsOfFrame(frame)))
        return false;
    while (!known()) {
        if (!m_container->demuxStep()) {
            // The file's last GOP has no random-access point after it.
            if (m_haveGop && m_currentGop.last >= m_frameCount - 1)
                m_gopIndex.insert(m_currentGop.first, m_currentGop);
            break;
        }
    }
    if (known())
        return true;
    qWarning() << "MainConceptMpeg2Container: didn't get gop info for" << frame;
    return false;
}

// Only notes the place; the seek waits for returnFromScan(), so several scans in a row cost one
// seek back.
void Mpeg2VideoStream::returnTo(std::optional<int> packet)
{
    // Only a scan moves the demultiplexer; without one the stream is where it was.
    if (packet && isStopped())
        m_pendingReturn = qBound(0, *packet, qMax(0, m_frameCount - 1));
}

// A pending return comes first: after an earlier scan, the packet index no longer tells where the
// reader was.
std::optional<int> Mpeg2VideoStream::remembered() const
{
    if (m_pendingReturn)
        return m_pendingReturn;
    return isStopped() ? std::nullopt : std::optional<int>(packetIndex());
}

void Mpeg2VideoStream::returnFromScan()
{
    if (m_pendingReturn)
        seek(*m_pendingReturn);
}

// Walks back GOP by GOP until a random-access picture lies at or before `frame`. With GOPs
// starting at 0 and 12, the second having leading pictures 10 and 11, frame 15 gives 12 but frame
// 11 gives 0.
std::optional<int> Mpeg2VideoStream::gopStartToDecode(int frame)
{
    const std::optional<int> back = remembered();
    std::optional<int> answer;
    bool failed = false;
    for (int f = frame; f >= 0;) {
        if (!ensureGop(f, Need::DecodeStart)) {
            failed = true;
            break;
        }
        const std::optional<Gop> holding = gopHolding(f);
        if (!holding) {
            // A leading picture of the GOP being read: no need to read that
            // GOP to its end to learn what its index entry would tell.
            answer = leadingStart(f);
            break;
        }
        const Gop gop = *holding;
        if (gop.complete && gop.start <= frame) {
            // Decoding starts at the random-access picture: the leading
            // pictures of an open GOP (shown before it) need the GOP before,
            // and a decoder started at the random-access picture drops them,
            // so counting from the GOP's first frame would miscount.
            answer = gop.start;
            break;
        }
        // Every frame from the GOP's first up to f has the same answer.
        f = qMin(f, gop.first) - 1;
    }
    // The walk passed the start of the file: `frame` is shown before the first random-access
    // picture, so the first GOP's first frame is the answer.
    if (!answer && !failed) {
        const std::optional<Gop> zero = gopOf(0);
        if (zero && zero->complete)
            answer = zero->start <= frame ? zero->start : zero->first;
    }
    returnTo(back);
    return answer;
}

// Needs indexed GOPs, because the first frame of one still being read may yet move down. With GOPs
// of frames 0 to 11 and 12 to 23, frame 5 gives 12; past the last GOP the answer is the frame
// count.
int Mpeg2VideoStream::gopStartAtOrAfter(int frame)
{
    const std::optional<int> back = remembered();
    int answer = m_frameCount;
    for (int f = frame; f < m_frameCount;) {
        if (!ensureGop(f)) {
            // Not known: the frame itself, never a jump back to the start.
            answer = frame;
            break;
        }
        const Gop gop = *gopOf(f);
        if (gop.complete && gop.first >= frame) {
            answer = gop.first;
            break;
        }
        f = qMax(f, gop.last) + 1;
    }
    returnTo(back);
    return answer;
}

// Clears the pending return first, so that the new place isn't undone by an older one. Even where
// it returns false for lack of a usable GOP, the container has been asked to go to the frame's own
// time stamp.
bool Mpeg2VideoStream::seek(int frame)
{
    m_pendingReturn.reset();
    if (!m_container)
        return false;
    if (ensureGop(frame, Need::Holding)) {
        const Gop gop = *gopHolding(frame);
        if (gop.complete)
            return m_container->seekToFrame(frame, ptsOfFrame(gop.start), gop.position);
        if (frame != 0) {
            qWarning() << "MainConceptMpeg2VideoStream::seekPosForPos:"
                       << "partial gop but not at start";
            m_container->seekToFrame(frame, ptsOfFrame(frame));
            return false;
        }
        return m_container->seekToFrame(0, ptsOfFrame(0));
    }
    m_container->seekToFrame(frame, ptsOfFrame(frame));
    return false;
}

// Counts units at or after `fromPts` as they arrive; from frame 12 to 15 that is three. The stream
// must be stopped, since onPacketAdded() counts only then.
bool Mpeg2VideoStream::dropFrames(qint64 fromPts, int toFrame)
{
    const int from = frameOfPts(fromPts);
    const qint64 n = qint64(toFrame) - from;
    if (n < 0 || n > MaxDroppedFrames) {
        qWarning() << "MainConceptMpeg2VideoStream::dropFrames: bad drop from" << from << "to" << toFrame;
        return false;
    }
    m_dropped = 0;
    m_dropping = true;
    m_dropFrom = fromPts;
    bool ok = true;
    while (m_dropped < n) {
        if (!m_container || !m_container->demuxStep()) {
            qWarning() << "MainConceptMpeg2VideoStream: failed before dropping" << n;
            ok = false;
            break;
        }
    }
    m_dropping = false;
    return ok;
}

void Mpeg2VideoStream::rewind()
{
    if (!m_container)
        return;
    // Index the first second's GOPs: one second of frames, not the rate's
    // numerator (30000 at 30000/1001).
    const int second = m_rateDenominator > 0 ? (m_rateNumerator + m_rateDenominator - 1) / m_rateDenominator : 0;
    ensureGop(qMin(m_frameCount - 1, second));
    // Comes after the scan further into the file, so that the last move is the one back to the
    // beginning.
    if (ensureGop(0)) {
        const Gop gop = *gopOf(0);
        m_container->seekToFrame(0, ptsOfFrame(gop.complete ? gop.start : 0));
    } else {
        m_container->seekToFrame(0, m_startPts);
    }
}

} // namespace Media
