/*
 * Converts frame rates between rate codes, doubles, text, 100 ns durations and data streams,
 * holding them as fractions so that 29.97 stays exactly 30000/1001. Input that matches nothing
 * ends in two ways: the code constructor and fromRationalString() leave the invalid -1/-1, while
 * fromDouble() and fromString() warn and build a whole number over 1. Display text is rounded to
 * two decimals; toRationalString() keeps the fraction in a form fromRationalString() reads back.
 */
#include "media/framerate.h"
#include "media/metatype.h"

#include <QCoreApplication>
#include <QDataStream>
#include <QDebug>

#include <cmath>
#include <limits>

namespace Media {

namespace {

const int registeredFrameRate = registerStreamableType<FrameRate>("Media::FrameRate");

// 24000/1001 does not qualify, so it neither gains the drop flag from rational text nor gets an
// "nd" suffix.
bool isNtscDropCandidate(int numerator, int denominator)
{
    return denominator == 1001 && (numerator == 30000 || numerator == 60000);
}

} // namespace

// Bit 15 is masked off before the lookup, and the rest must equal one row: 0x8010 leaves 16 and
// gives 30000/1001 with drop. A code with no row keeps -1/-1, yet still takes its drop flag from
// bit 15.
FrameRate::FrameRate(int code) : m_dropFrame((code & 0x8000) != 0)
{
    struct Row { int code, numerator, denominator; };
    static const Row rows[] = {{2, 24000, 1001}, {4, 24, 1},   {8, 25, 1},
                               {16, 30000, 1001}, {32, 30, 1}, {64, 50, 1},
                               {128, 60000, 1001}, {256, 60, 1}};
    const int rest = code & ~0x8000;
    for (const Row &row : rows) {
        if (row.code == rest) {
            m_numerator = row.numerator;
            m_denominator = row.denominator;
            return;
        }
    }
}

FrameRate FrameRate::fromDouble(double fps)
{
    struct Range { double from, to; int numerator, denominator; bool drop; };
    // Ranges include their start and exclude their end, so 23.976 gives 24000/1001 but 24.0 gives
    // 24/1. Only the 29.97 row sets drop. Values in the gaps, such as 40.4, fall through to the
    // warning and are rounded to 40/1.
    static const Range ranges[] = {{23, 24, 24000, 1001, false}, {24, 25, 24, 1, false},
                                   {25, 29, 25, 1, false},       {29, 30, 30000, 1001, true},
                                   {30, 31, 30, 1, false},       {47, 49, 48, 1, false},
                                   {49, 51, 50, 1, false},       {51, 60, 60000, 1001, false},
                                   {60, 61, 60, 1, false}};
    for (const Range &range : ranges) {
        if (fps >= range.from && fps < range.to)
            return FrameRate(range.numerator, range.denominator, range.drop);
    }
    qWarning() << "Frame Rate, unknown framerate value " << fps;
    // qRound of a value outside the int range (or NaN) is undefined; such a
    // value names no rate at all.
    if (!(std::fabs(fps) < 2147483647.0))
        return FrameRate(0, 1, false);
    return FrameRate(qRound(fps), 1, false);
}

FrameRate FrameRate::fromString(const QString &text)
{
    // The prefix test also takes longer spellings such as "23.976".
    if (text == QLatin1String("23.98") || text.startsWith(QLatin1String("23.9")))
        return FrameRate(24000, 1001, false);
    if (text == QLatin1String("24"))
        return FrameRate(24, 1, false);
    if (text == QLatin1String("25"))
        return FrameRate(25, 1, false);
    if (text == QLatin1String("29.97") || text.startsWith(QLatin1String("29.9")))
        return FrameRate(30000, 1001, true);
    if (text == QLatin1String("30"))
        return FrameRate(30, 1, false);
    if (text == QLatin1String("50"))
        return FrameRate(50, 1, false);
    if (text == QLatin1String("59.94") || text.startsWith(QLatin1String("59.9")))
        return FrameRate(60000, 1001, false);
    if (text == QLatin1String("60"))
        return FrameRate(60, 1, false);
    qWarning() << "Frame Rate, unknown string value " << text;
    // toInt() yields 0 for text that is no integer, so "12.5" becomes 0/1, which isNull() reports,
    // while "48" becomes 48/1.
    return FrameRate(text.toInt(nullptr, 10), 1, false);
}

FrameRate FrameRate::fromRationalString(const QString &text)
{
    if (text == QLatin1String("--"))
        return FrameRate();
    // Empty parts are kept so that "/30/1" counts as three and is refused instead of being read as
    // 30/1.
    const QStringList parts = text.split(QLatin1Char('/'), Qt::KeepEmptyParts);
    if (parts.size() != 2) {
        qWarning() << "FrameRate::fromRationalString: found a malformed string:" << text;
        return FrameRate();
    }
    bool drop = true;
    QString second = parts.at(1);
    // The suffix has to come off before toInt(), which would fail on "1001 nd".
    if (second.contains(QLatin1String("nd"), Qt::CaseInsensitive)) {
        drop = false;
        second.remove(QLatin1String("nd"), Qt::CaseInsensitive);
        second = second.trimmed();
    }
    bool okNumerator = false;
    bool okDenominator = false;
    const int numerator = parts.at(0).toInt(&okNumerator, 10);
    const int denominator = second.toInt(&okDenominator, 10);
    if (!okNumerator || !okDenominator) {
        qWarning() << "FrameRate::fromRationalString: string contains non-integers:" << text;
        return FrameRate();
    }
    // Without "nd", drop is assumed only where it can apply: "30000/1001" gets the flag, "25/1"
    // does not. Zero or negative numbers are passed on; isNull() exposes them.
    return FrameRate(numerator, denominator, drop && isNtscDropCandidate(numerator, denominator));
}

double FrameRate::toDouble() const
{
    if (m_denominator == 0)
        return 0.0;
    return double(m_numerator) / double(m_denominator);
}

int FrameRate::nominalFps() const
{
    if (isNull())
        return 0;
    // Any remainder adds one: 30000/1001 is 29 with 971 left, giving 30, while 25/1 stays 25. The
    // null test above guarantees a positive divisor.
    return m_numerator / m_denominator + (m_numerator % m_denominator != 0 ? 1 : 0);
}

qint64 FrameRate::framesToHns(qint64 frames) const
{
    // The numerator is the divisor below. At 30000/1001, 30 frames last 30 * 1001 * 10000000 /
    // 30000 = 10010000 units.
    if (m_numerator == 0)
        return 0;
    // 128 bits: a count from a file times the denominator and 10^7 can pass 64 bits.
    const __int128 hns = __int128(frames) * m_denominator * 10000000 / m_numerator;
    const qint64 limit = std::numeric_limits<qint64>::max();
    // Results beyond 64 bits are clamped to the limit of the same sign instead of wrapping.
    return hns > limit ? limit : hns < -limit ? -limit : qint64(hns);
}

QString FrameRate::toRationalString() const
{
    QString text = QStringLiteral("%1/%2").arg(m_numerator).arg(m_denominator);
    // The suffix is needed because fromRationalString() reads these two fractions as drop-frame
    // when it is absent.
    if (!m_dropFrame && isNtscDropCandidate(m_numerator, m_denominator))
        text += QLatin1String(" nd");
    return text;
}

QString stripTrailingZeros(const QString &text)
{
    // Stops at the first character that is not "0": "25.00" becomes "25" and "29.90" becomes
    // "29.9". Text without a point loses whole digits, "100" becoming "1"; decimalText() avoids
    // this by always supplying two decimals.
    int end = text.size();
    while (end > 0) {
        const QChar c = text.at(end - 1);
        if (c == QLatin1Char('0')) {
            --end;
        } else {
            if (c == QLatin1Char('.'))
                --end;
            break;
        }
    }
    return text.left(end);
}

QString decimalText(double value)
{
    return stripTrailingZeros(QString::number(value, 'f', 2));
}

QString FrameRate::toFpsString() const
{
    return decimalText(toDouble());
}

QString FrameRate::toScanString(bool progressive) const
{
    if (progressive)
        return QLatin1Char('p') + toFpsString();
    // Interlaced text shows fields, two per frame: 30000/1001 gives "i59.94" here but "p29.97"
    // when progressive.
    const double fieldRate = m_denominator == 0 ? 0.0 : double(2.0 * m_numerator) / m_denominator;
    return QLatin1Char('i') + decimalText(fieldRate);
}

QString FrameRate::toDisplayString() const
{
    return QCoreApplication::translate("global", "%1 fps").arg(toFpsString());
}

QDataStream &operator<<(QDataStream &stream, const FrameRate &rate)
{
    return stream << qint32(rate.numerator()) << qint32(rate.denominator()) << rate.isDropFrame();
}

QDataStream &operator>>(QDataStream &stream, FrameRate &rate)
{
    qint32 numerator = 0;
    qint32 denominator = 0;
    bool drop = false;
    // The stream status is not tested here, so the caller must check it before using the rate.
    stream >> numerator >> denominator >> drop;
    rate = FrameRate(numerator, denominator, drop);
    return stream;
}

QDebug operator<<(QDebug debug, const FrameRate &rate)
{
    QDebugStateSaver saver(debug);
    debug << "FrameRate [" << rate.numerator() << "/" << rate.denominator()
          << ", drop:" << rate.isDropFrame() << "]";
    return debug;
}

} // namespace Media
