/*
 * Converts between time-of-day labels (hours, minutes, seconds and frame at a rate) and frame
 * counts from midnight, and reads and writes labels as text, BCD words and streams. frames() and
 * fromFrames() are the two halves of the arithmetic: the operators, addSeconds() and compare()
 * turn labels into counts, and fromFrames() wraps a count into one day and labels it again.
 * Drop-frame rates skip labels, not frames, so the two halves must apply the same correction in
 * opposite directions. Text that can't be parsed mostly ends as a default Timecode, so results
 * need a check with isValid().
 */
#include "media/timecode.h"
#include "media/metatype.h"

#include <QCoreApplication>
#include <QDataStream>
#include <QDebug>
#include <QRegularExpression>
#include <QStringList>
#include <QVector>

#include <climits>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <numeric>

namespace Media {

const QString Timecode::InvalidText = QStringLiteral("--:--:--:--");
const QString Timecode::InvalidTextWithRate = QStringLiteral("--:--:--:--:--");

namespace {

// The initialiser is what matters here: it registers the type while this unit's statics are set
// up.
const int registeredTimecode = registerStreamableType<Timecode>("Media::Timecode");

qint64 floorDiv(qint64 a, qint64 b)
{
    // C++ division cuts towards zero, so a negative inexact quotient is one too high: -1 / 60 is
    // 0, but the minute before midnight needs -1. b must not be 0.
    qint64 q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0)))
        --q;
    return q;
}

qint64 floorMod(qint64 a, qint64 b)
{
    // For a positive b the result lies in 0 to b - 1, also for a negative a: floorMod(-1, 60) is
    // 59.
    return a - floorDiv(a, b) * b;
}

// Frame counts are kept within half the 64-bit range, so that the sum or the
// difference of two of them (the basis of every operator) is still defined.
constexpr qint64 countLimit = std::numeric_limits<qint64>::max() / 2;

qint64 clampedCount(__int128 count)
{
    // Saturates, because a plain cast of a count outside 64 bits would give an unrelated number.
    return count > countLimit ? countLimit : count < -countLimit ? -countLimit : qint64(count);
}

// The label as a count of units of a second: ((h × 60 + m) × 60 + s) × perSecond
// + frame × perFrame, exact for any field values.
__int128 labelUnits(qint32 h, qint32 m, qint32 s, qint32 frame, qint64 perSecond, qint64 perFrame)
{
    return ((__int128(h) * 60 + m) * 60 + s) * perSecond + __int128(frame) * perFrame;
}

//! Above 30 frames a second SMPTE labels count frame pairs.
bool countsFramePairs(int numerator)
{
    // Only the numerator is compared, so 60000/1001 matches through its 60000.
    return numerator == 50 || numerator == 60 || numerator == 60000;
}

bool isEmptyText(const QString &text)
{
    // The placeholders that toString() writes for an invalid timecode count as no text, so they
    // read back as a default Timecode.
    return text.isEmpty() || text == Timecode::InvalidText || text == Timecode::InvalidTextWithRate;
}

//! Reads each part as a base-10 int; a part that is not a number reads as -1.
QVector<int> readInts(const QStringList &parts)
{
    QVector<int> values;
    values.reserve(parts.size());
    for (const QString &part : parts) {
        bool ok = false;
        const int value = part.toInt(&ok, 10);
        values.append(ok ? value : -1);
    }
    return values;
}

bool allNonNegative(const QVector<int> &values, int count)
{
    for (int i = 0; i < count; ++i) {
        // readInts() marks a part that isn't a number with -1, so this one test turns away both
        // bad text and negative fields. The caller makes sure that there are at least count
        // values.
        if (values.at(i) < 0)
            return false;
    }
    return true;
}

Timecode fromFourParts(const QStringList &parts, const FrameRate &rate)
{
    // The size is checked first because the code below indexes four values.
    if (parts.size() != 4)
        return Timecode();
    const QVector<int> v = readInts(parts);
    if (!allNonNegative(v, 4))
        return Timecode();
    return Timecode(v[0], v[1], v[2], v[3], rate);
}

//! Frames that drop-frame labelling skips up to the start of minute M, or -1
//! when the rate's nominal fps has no drop-frame rule.
qint64 droppedBefore(qint64 totalMinutes, int nominal)
{
    // Two labels go in each minute except every tenth. Up to minute 60 that is 2 × (60 - 6) = 108,
    // and over the 1440 minutes of a day 2592.
    if (nominal == 30)
        return 2 * (totalMinutes - totalMinutes / 10);
    if (nominal == 60)
        return 4 * (totalMinutes - totalMinutes / 10);
    return -1;
}

Timecode fromFcpx(const QString &text, const FrameRate &rate)
{
    // Every failure logs its reason and gives a default Timecode, which the caller sees as not
    // valid.
    auto fail = [](const char *error) {
        qDebug() << "Timecode::fromString(FormatFCPX) err: " << error;
        return Timecode();
    };
    if (rate.denominator() < 1)
        return fail("Invalid framerate");
    if (!text.endsWith(QLatin1Char('s')))
        return fail("Timecode missing 's'");
    const QStringList parts = text.left(text.size() - 1).split(QLatin1Char('/'), Qt::KeepEmptyParts);
    if (parts.size() != 1 && parts.size() != 2)
        return fail("Timecode has bad format");
    bool okN = false;
    bool okD = true;
    const qint64 n = parts.at(0).toLongLong(&okN, 10);
    const qint64 d = parts.size() == 2 ? parts.at(1).toLongLong(&okD, 10) : 1;
    if (!okN || !okD || d == 0)
        return fail("Timecode has bad format numerator or denominator");
    // 128-bit products: the numerator and denominator are any 64-bit values.
    const __int128 whole = n == LLONG_MIN && d == -1 ? -__int128(n) : __int128(n) / d;
    // The whole seconds become the label directly; only the remainder is turned into frames, and
    // it must come out even. "3/2s" at 24 fps leaves 1/2 s: x = 24, y = 2, frame 12, so
    // 00:00:01:12. At 25 fps x = 25 doesn't divide by 2 and the text is refused.
    const __int128 x = __int128(rate.numerator()) * (__int128(n) % d);
    const __int128 y = __int128(rate.denominator()) * d;
    if (x % y != 0)
        return fail("Non-integer frame count! Wrong frame rate?");
    const __int128 inHour = whole % 3600;
    const __int128 frame = x / y;
    // Saturated so that the cast is defined. A negative time gives negative fields: "-3/2s" at 24
    // fps becomes -1 second and -12 frames.
    const int frameValue = frame > INT_MAX ? INT_MAX : frame < INT_MIN ? INT_MIN : int(frame);
    return Timecode(int((whole / 3600) % 24), int(inHour / 60), int(inHour % 60), frameValue, rate);
}

} // namespace

Timecode::Timecode(int hours, int minutes, int seconds, int frame, const FrameRate &rate)
    : m_rate(rate), m_hours(hours % 24), m_minutes(minutes), m_seconds(seconds), m_frame(frame)
{
    // Only upper bounds are tested, so negative fields are kept, and a frame equal to nominalFps()
    // still passes. One field out of range clears all four, while the rate stays. Hours never
    // fail, as % 24 has already reduced them with their sign kept.
    if (minutes <= 59 && seconds <= 59 && frame <= rate.nominalFps())
        return;
    qWarning() << "Timecode::CTOR: invalid initial values for timecode:" << m_hours << m_minutes
               << m_seconds << m_frame << rate;
    m_hours = m_minutes = m_seconds = m_frame = 0;
}

bool Timecode::isValid() const
{
    // A label is valid if counting it and labelling the count gives it back. This rules out
    // negative fields, a frame equal to the nominal rate and skipped labels: 00:01:00;00 at 30
    // drop counts as 1800 - 2 = 1798, which is labelled 00:00:59;28.
    return !isNull() && fromFrames(frames(), m_rate) == *this;
}

bool Timecode::hasNegativeField() const
{
    return m_hours < 0 || m_minutes < 0 || m_seconds < 0 || m_frame < 0;
}

qint64 Timecode::frames() const
{
    if (m_rate.isNull())
        return 0;
    const int nominal = m_rate.nominalFps();
    const qint64 totalMinutes = qint64(m_hours) * 60 + m_minutes;
    // Counts as if no label were skipped; the drop-frame correction follows. 00:01:00;02 gives
    // 1802 - 2 = 1800, the true number of frames before it.
    __int128 count = labelUnits(m_hours, m_minutes, m_seconds, m_frame, nominal, 1);
    if (m_rate.isDropFrame()) {
        const qint64 dropped = droppedBefore(totalMinutes, nominal);
        if (dropped < 0)
            qWarning() << "Timecode: unhandled drop-frame rate" << nominal;
        else
            count -= dropped;
    }
    return clampedCount(count);
}

qint64 Timecode::dayFrames() const
{
    // The last label of the day plus one: 2160000 at 25 fps, and 2592000 - 2592 = 2589408 at 30
    // drop. It must not go through fromFrames(), which calls this method to wrap its count.
    return Timecode(23, 59, 59, m_rate.nominalFps() - 1, m_rate).frames() + 1;
}

Timecode Timecode::fromFrames(qint64 count, const FrameRate &rate)
{
    if (rate.isNull())
        return Timecode();
    const int nominal = rate.nominalFps();
    // Counts of a day or more wrap past midnight and negative ones count back
    // from it; reducing first keeps every later step inside 64 bits.
    count = floorMod(count, Timecode(rate).dayFrames());
    if (rate.isDropFrame()) {
        if (nominal == 30) {
            // Ten minutes hold 10 × 1800 - 9 × 2 = 17982 frames and skip 18 labels.
            const qint64 d = count / 17982;
            const qint64 r = count % 17982;
            // The first minute of the ten keeps all 1800 labels and the other nine have 1798,
            // hence the shift by 2. A count of 1800 gives (1800 - 2) / 1798 = 1, so 2 is added and
            // 1802 is labelled 00:01:00;02. With r at 0 or 1 the division cuts to 0 and adds
            // nothing.
            count += 18 * d + 2 * ((r - 2) / 1798);
        } else if (nominal == 60) {
            // The same scheme with four labels a minute: 10 × 3600 - 9 × 4 = 35964 frames in ten
            // minutes, and 3596 in a shortened one.
            const qint64 d = count / 35964;
            const qint64 r = count % 35964;
            count += 36 * d + 4 * ((r - 4) / 3596);
        } else {
            // The count stays uncorrected, as in frames(), so the two still agree for such a rate.
            qWarning() << "Timecode: unhandled drop-frame rate" << nominal;
        }
    }
    // From here on the count includes the skipped labels, so a label second is exactly nominal
    // units long.
    const qint64 s = count / nominal;
    const qint64 hours = s / 3600;
    const qint64 minutes = (s - hours * 3600) / 60;
    const qint64 seconds = s - (hours * 60 + minutes) * 60;
    const qint64 frame = count - nominal * s;
    return Timecode(int(hours % 24), int(minutes), int(seconds), int(frame), rate);
}

Timecode Timecode::fromBcd(quint32 word, const FrameRate &rate)
{
    auto digits = [word](int unitsShift, int tensMask) {
        // Units take four bits and tens the two or three above them; the mask keeps neighbouring
        // flag bits out of the tens. 0x10203344 reads as 10 h, 20 min, 33 s and frame 4, with the
        // 0x40 bit set for drop-frame.
        return int((word >> unitsShift) & 0xF) + 10 * int((word >> (unitsShift + 4)) & tensMask);
    };
    int frame = digits(0, 0x3);
    const bool drop = (word & 0x40) != 0;
    const int seconds = digits(8, 0x7);
    const int minutes = digits(16, 0x7);
    const int hours = digits(24, 0x3);
    // The word numbers frame pairs at these rates, so 12 stands for frame 24 and the result is
    // always even.
    if (countsFramePairs(rate.numerator()))
        frame *= 2;
    // The drop flag of the word replaces that of the rate passed in.
    return Timecode(hours, minutes, seconds, frame,
                    FrameRate(rate.numerator(), rate.denominator(), drop));
}

Timecode Timecode::fromColonString(const QString &text, const FrameRate &rate)
{
    if (isEmptyText(text))
        return Timecode();
    return fromFourParts(text.split(QLatin1Char(':'), Qt::KeepEmptyParts), rate);
}

Timecode Timecode::fromString(const QString &text, int format, const FrameRate &rate)
{
    if (isEmptyText(text))
        return Timecode();
    switch (format) {
    case FormatColons:
        return fromColonString(text, rate);
    case FormatSeparatorRate: {
        // Here the text decides the rate and the rate argument is ignored: "01:02:03/04" is read
        // at 25 fps. The first match wins, and 30 fps remains when no such separator occurs.
        FrameRate textRate(30, 1, false);
        if (text.contains(QLatin1Char('/')))
            textRate = FrameRate(25, 1, false);
        else if (text.contains(QLatin1Char(';')))
            textRate = FrameRate(32800);
        else if (text.contains(QLatin1Char('+')))
            textRate = FrameRate(24, 1, false);
        static const QRegularExpression separators(QStringLiteral("[:;/+]"));
        return fromFourParts(text.split(separators, Qt::KeepEmptyParts), textRate);
    }
    case FormatWithRate: {
        const QStringList parts = text.split(QLatin1Char(':'), Qt::KeepEmptyParts);
        // The fifth part is the rate, so the rate argument plays no part here either.
        if (parts.size() != 5)
            return Timecode();
        const QVector<int> v = readInts(parts.mid(0, 4));
        const FrameRate textRate = FrameRate::fromRationalString(parts.at(4));
        if (!allNonNegative(v, 4))
            return Timecode();
        return Timecode(v[0], v[1], v[2], v[3], textRate);
    }
    case FormatFCPX:
        return fromFcpx(text, rate);
    case FormatMilliseconds:
        // At 1000 frames a second the frame field is the millisecond: "00:00:01:250" is frame 250.
        return fromFourParts(text.split(QLatin1Char(':'), Qt::KeepEmptyParts), FrameRate(1000, 1, false));
    default:
        qWarning() << "Timecode::fromString: unsupported format:" << format;
        return Timecode();
    }
}

Timecode Timecode::fromSeconds(double seconds, const FrameRate &rate)
{
    if (rate.isNull())
        return Timecode();
    // Rounding down keeps the rest non-negative for negative times too: -0.25 becomes -1 and 0.75,
    // which at 24 fps is 18 frames.
    const double whole = std::floor(seconds);
    // Written as a negated "less than" so that NaN, for which every comparison is false, is
    // refused before the cast to int.
    if (!(std::fabs(whole) < 2147483647.0)) {
        qWarning() << "Timecode::fromSeconds: value out of range:" << seconds;
        return Timecode();
    }
    const int w = int(whole);
    const Timecode start = Timecode(rate).addSeconds(w);
    const int f = qRound((seconds - w) / (1.0 / rate.nominalFps()));
    // f can round up to a full second (0.99 s at 24 fps gives 24); adding it as a count carries it
    // into the next second.
    return start + f;
}

Timecode Timecode::parse(const QString &text, const FrameRate &rate)
{
    const Timecode colons = fromColonString(text, rate);
    // Testing isValid() rather than the format lets a label that doesn't exist at this rate go on
    // to the later forms.
    if (colons.isValid())
        return colons;
    const Timecode withRate = fromString(text, FormatWithRate, rate);
    if (withRate.isValid())
        return withRate;
    static const QRegularExpression separators(QStringLiteral("[.;/+]"));
    if (text.contains(separators))
        return fromString(text, FormatSeparatorRate, rate);
    if (text.contains(QLatin1Char('s')))
        return fromString(text, FormatFCPX, rate);
    bool ok = false;
    const qulonglong count = text.toULongLong(&ok, 10);
    // A bare number is a frame count: "1800" at 30 drop gives 00:01:00;02.
    if (ok)
        return fromFrames(qint64(count), rate);
    return withRate;
}

QString Timecode::toString(int format) const
{
    // The formats that test this flag write a placeholder or an empty string rather than print
    // negative fields.
    const bool invalid = hasNegativeField() || m_rate.isNull();
    const int numerator = m_rate.numerator();
    const bool drop = m_rate.isDropFrame();
    switch (format) {
    case FormatColons:
        if (invalid)
            return InvalidText;
        return QString::asprintf("%02d:%02d:%02d:%02d", m_hours, m_minutes, m_seconds, m_frame);
    case FormatSeparatorRate: {
        char separator = '/';
        if (numerator == 30000)
            separator = drop ? ';' : ':';
        else if (numerator == 24)
            separator = '+';
        return QString::asprintf("%02d:%02d:%02d%c%02d", m_hours, m_minutes, m_seconds, separator, m_frame);
    }
    case FormatDuration: {
        // At 25 fps half is 12 and step 13. Frame 12 leaves the seconds alone, while frames 13 to
        // 24 give k = 1 and add one second. step is at least 1, so the divisions are defined.
        const qint64 half = qMax<qint64>(0, qint64(m_rate.toDouble() * 0.5));
        const qint64 step = half + 1;
        qint64 frame = m_frame;
        qint64 seconds = m_seconds;
        // A frame beyond half a second rounds the seconds up.
        if (frame > half) {
            const qint64 k = (frame - half + step - 1) / step;
            frame -= k * step;
            seconds += k;
        }
        if (frame < 0) {
            // Reached only for a negative frame field, which borrows seconds: -1 at 25 fps gives k
            // = 1.
            const qint64 k = (-frame + step - 1) / step;
            frame += k * step;
            seconds -= k;
        }
        qint64 minutes = m_minutes + floorDiv(seconds, 60);
        seconds = floorMod(seconds, 60);
        qint64 hours = m_hours + floorDiv(minutes, 60);
        minutes = floorMod(minutes, 60);
        // The modulus 25 leaves room for 24: 23:59:59:20 at 25 fps rounds up to "24h 0s", not to
        // "0s".
        hours = floorMod(hours, 25);
        QStringList parts;
        if (hours > 0)
            parts << QCoreApplication::translate("Media::Timecode", "%1h").arg(hours);
        if (minutes > 0)
            parts << QCoreApplication::translate("Media::Timecode", "%1m").arg(minutes);
        // Seconds are written even when zero, so an empty duration reads "0s".
        parts << QCoreApplication::translate("Media::Timecode", "%1s").arg(seconds);
        return parts.join(QLatin1Char(' '));
    }
    case FormatWithRate:
        if (invalid)
            return InvalidTextWithRate;
        return QString::asprintf("%02d:%02d:%02d:%02d:", m_hours, m_minutes, m_seconds, m_frame)
            + m_rate.toRationalString();
    case FormatSmpte: {
        if (invalid)
            return InvalidText;
        char separator = (drop && (numerator == 30000 || numerator == 60000)) ? ';' : ':';
        int frame = m_frame;
        if (countsFramePairs(numerator)) {
            // Both frames of a pair get the same number and the separator tells them apart: at 50
            // fps frame 4 ends in ":02" and frame 5 in ".02".
            frame = m_frame / 2;
            if (m_frame % 2 != 0)
                separator = (numerator == 60000 && drop) ? ',' : '.';
        }
        return QString::asprintf("%02d:%02d:%02d%c%02d", m_hours, m_minutes, m_seconds, separator, frame);
    }
    case FormatDropSeparators: {
        if (invalid)
            return QString();
        const char s = (drop && (numerator == 30000 || numerator == 60000)) ? ';' : ':';
        return QString::asprintf("%02d%c%02d%c%02d%c%02d", m_hours, s, m_minutes, s, m_seconds, s, m_frame);
    }
    case FormatFCPX: {
        // The label in units of 1/numerator second. 00:00:01:12 at 24 fps is 24 + 12 = 36 units;
        // the greatest common divisor 12 reduces 36/24 to "3/2s".
        const __int128 units = labelUnits(m_hours, m_minutes, m_seconds, m_frame, numerator, m_rate.denominator());
        // The lowest 64-bit value is excluded as well, because std::gcd needs the absolute value
        // to fit.
        if (units > std::numeric_limits<qint64>::max() || units < -std::numeric_limits<qint64>::max()) {
            qWarning() << "Timecode::toString(FormatFCPX): label out of range:" << m_hours << m_minutes << m_seconds
                       << m_frame << m_rate;
            return QString();
        }
        const qint64 total = qint64(units);
        qint64 g = std::gcd(total, qint64(numerator));
        // The divisor is 0 only when total and numerator both are; 1 keeps the divisions below
        // defined.
        if (g == 0)
            g = 1;
        if (total != 0 && numerator != g)
            return QStringLiteral("%1/%2s").arg(total / g).arg(numerator / g);
        return QStringLiteral("%1s").arg(total / g);
    }
    case FormatMilliseconds:
        if (invalid)
            return InvalidText;
        // The frame field is written as it stands, so it means milliseconds only at 1000 frames a
        // second.
        return QString::asprintf("%02d:%02d:%02d:%03d", m_hours, m_minutes, m_seconds, m_frame);
    default:
        return QString();
    }
}

Timecode Timecode::convertedTo(const FrameRate &target, bool round) const
{
    if (target.isNull())
        return Timecode();
    if (target == m_rate)
        return *this;
    if (m_rate.numerator() == 0)
        return Timecode();
    // Only the frame field is rescaled; hours, minutes and seconds carry over. Frame 12 at 25 fps
    // is 0.48 s, or 11.52 frames at 24 fps: 12 with rounding, 11 without.
    const qint64 t = m_rate.framesToHns(m_frame);
    const qint64 u = target.framesToHns(1);
    if (u == 0)
        return Timecode();
    const float q = float(t) / float(u);
    const float whole = std::trunc(q);
    int frame = std::fabs(whole) < 2147483647.0f ? int(whole) : INT_MAX;
    // The increment can't overflow INT_MAX, since a float that large has no fraction left.
    if (round && q - whole >= 0.5f)
        ++frame;
    return Timecode(m_hours, m_minutes, m_seconds, frame, target);
}

Timecode Timecode::withFrameRate(const FrameRate &rate) const
{
    Timecode copy = *this;
    // Keeps the fields and changes only what they are counted at, without the constructor's range
    // check; isValid() tells whether the label exists at the new rate.
    copy.m_rate = rate;
    return copy;
}

Timecode Timecode::addSeconds(int seconds) const
{
    if (seconds == 0)
        return *this;
    // Moves the label by clock seconds, not by elapsed frames, with carries in both directions:
    // one second before 00:00:00 is 23:59:59.
    const qint64 s = qint64(m_seconds) + seconds;
    const qint64 m = qint64(m_minutes) + floorDiv(s, 60);
    const qint64 h = qint64(m_hours) + floorDiv(m, 60);
    Timecode t(int(floorMod(h, 24)), int(floorMod(m, 60)), int(floorMod(s, 60)), m_frame, m_rate);
    // A label that drop-frame counting skips moves on to the first label of
    // its minute; counting it as it stands would step back into the minute before.
    const int skipped = m_rate.isDropFrame() ? int(droppedBefore(1, m_rate.nominalFps())) : 0;
    // At 30 drop, 00:00:59;00 plus one second lands on 00:01:00;00, which becomes 00:01:00;02. The
    // test for skipped > 0 also covers the -1 of a rate without a rule.
    if (skipped > 0 && t.m_minutes % 10 != 0 && t.m_seconds == 0 && t.m_frame >= 0 && t.m_frame < skipped)
        t.m_frame = skipped;
    return fromFrames(t.frames(), m_rate);
}

int Timecode::skippedLabels(int minutes, int seconds, const FrameRate &rate)
{
    // Labels are missing only at second 0 of minutes not divisible by ten: minute 7 lacks frames 0
    // and 1 at 30 drop, minute 10 none.
    if (!rate.isDropFrame() || seconds != 0 || minutes % 10 == 0)
        return 0;
    const int nominal = rate.nominalFps();
    return nominal == 60 ? 4 : nominal == 30 ? 2 : 0;
}

qint64 Timecode::framesFrom(const Timecode &start, const Timecode &time, qint64 length)
{
    // Counts at different rates share no common day, so the plain difference is returned
    // unwrapped.
    if (start.m_rate != time.m_rate)
        return time.frames() - start.frames();
    const qint64 day = start.isNull() ? 0 : start.dayFrames();
    if (length <= 0 || day <= 0)
        return compare(start, time);
    // A day-long live capture is longer than half a day: the shorter way
    // round midnight would put its second half before its start.
    const qint64 forward = floorMod(time.frames() - start.frames(), day);
    // Inside the clip the way forward counts; outside it, the nearer end decides. At 25 fps with a
    // length of 1500000, a time 1400000 frames on stays positive though it is past half a day. A
    // time 100 frames before the start has forward = 2159900, which is 659900 past the end but 100
    // short of the start, and gives -100.
    if (forward <= length || forward - length < day - forward)
        return forward;
    return forward - day;
}

Timecode Timecode::existingLabel() const
{
    const int skipped = skippedLabels(m_minutes, m_seconds, m_rate);
    // Moves a skipped label to the first one that exists: 00:01:00;01 at 30 drop becomes
    // 00:01:00;02.
    if (m_frame < 0 || m_frame >= skipped)
        return *this;
    return Timecode(m_hours, m_minutes, m_seconds, skipped, m_rate);
}

qint64 Timecode::compare(const Timecode &a, const Timecode &b)
{
    // 0 also stands for rates that differ, so it doesn't prove that the labels are equal.
    if (a.m_rate != b.m_rate || a == b)
        return 0;
    // The signed distance from a to b by the shorter way round midnight, positive when b is later.
    // At 25 fps, 23:59:59:24 to 00:00:00:00 gives 1; the reverse gives d = 2159999, above the half
    // day of 1080000, and so -1.
    const qint64 d = fromFrames(b.frames() - a.frames(), b.m_rate).frames();
    const qint64 half = Timecode(11, 59, 59, a.m_rate.nominalFps() - 1, a.m_rate).frames() + 1;
    if (d > half)
        return -fromFrames(-d, a.m_rate).frames();
    if (d < half)
        return d;
    // Exactly half a day apart, both ways are equally long; the hours settle the sign, so swapping
    // a and b flips it.
    return a.m_hours > b.m_hours ? -d : d;
}

Timecode Timecode::durationTo(const Timecode &a, const Timecode &b)
{
    // Both ends are included: frames 0 to 24 at 25 fps last 24 + 1 = 25 frames, or 00:00:01:00.
    // The inner fromFrames() turns a negative distance into the way on past midnight.
    return fromFrames(fromFrames(compare(a, b), a.m_rate).frames() + 1, a.m_rate);
}

Timecode Timecode::operator+(const Timecode &other) const
{
    // Each operand is counted at its own rate, and the sum is labelled at the left one's.
    return fromFrames(frames() + other.frames(), m_rate);
}

Timecode Timecode::operator-(const Timecode &other) const
{
    return fromFrames(frames() - other.frames(), m_rate);
}

Timecode Timecode::operator+(int frames) const
{
    return fromFrames(this->frames() + frames, m_rate);
}

Timecode Timecode::operator-(int frames) const
{
    return fromFrames(this->frames() - frames, m_rate);
}

Timecode &Timecode::operator+=(const Timecode &other)
{
    *this = *this + other;
    return *this;
}

QDataStream &operator<<(QDataStream &stream, const Timecode &timecode)
{
    // operator>> reads these values in the same order and widths; a change here needs the same
    // change there.
    return stream << qint32(timecode.hours()) << qint32(timecode.minutes()) << qint32(timecode.seconds())
                  << qint32(timecode.frame()) << timecode.frameRate();
}

QDataStream &operator>>(QDataStream &stream, Timecode &timecode)
{
    qint32 hours = 0, minutes = 0, seconds = 0, frame = 0;
    FrameRate rate;
    stream >> hours >> minutes >> seconds >> frame >> rate;
    if (stream.status() != QDataStream::Ok) {
        timecode = Timecode();
        return stream;
    }
    // The fields are taken as written, within what the constructor lets a
    // timecode hold: hours below a day, minutes and seconds below 60 and a frame
    // within the rate's second, either way of zero.
    const qint32 nominal = rate.nominalFps();
    const bool inRange = hours > -24 && hours < 24 && minutes > -60 && minutes < 60 && seconds > -60
        && seconds < 60 && frame >= -nominal && frame <= nominal;
    if (!inRange) {
        qWarning() << "Timecode: refused out-of-range value from stream:" << hours << minutes << seconds << frame
                   << rate;
        // The failed status tells the code reading the surrounding data to stop, as the bytes were
        // read but make no sense.
        stream.setStatus(QDataStream::ReadCorruptData);
        timecode = Timecode();
        return stream;
    }
    // Assigned only after all checks, so a failed read leaves a default Timecode and never a mix
    // of old and new fields.
    timecode.m_rate = rate;
    timecode.m_hours = hours;
    timecode.m_minutes = minutes;
    timecode.m_seconds = seconds;
    timecode.m_frame = frame;
    return stream;
}

QDebug operator<<(QDebug debug, const Timecode &timecode)
{
    // Restores the caller's stream settings when the function returns.
    QDebugStateSaver saver(debug);
    debug << "Timecode [" << timecode.toString(Timecode::FormatColons) << "," << timecode.hours()
          << timecode.minutes() << timecode.seconds() << timecode.frame() << ", " << timecode.frameRate()
          << "," << timecode.frames() << "]";
    return debug;
}

} // namespace Media
