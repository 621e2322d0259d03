/*
 * Builds picture ratios from codes, text, pixel sizes or a stream, and turns them back into
 * numbers, text or stream bytes. Unknown codes, unparsable text and non-positive sizes end as the
 * default -1:-1 ratio rather than as an error, so callers test isValid. The code constructor
 * supplies the fixed shapes that fromSize picks for known rasters.
 */
#include "media/aspectratio.h"
#include "media/framesize.h"
#include "media/metatype.h"

#include <QDataStream>
#include <QDebug>
#include <QStringList>

#include <numeric>

namespace Media {

const QString AspectRatio::InvalidText = QStringLiteral("-1:-1");

namespace {

const int registeredAspectRatio = registerStreamableType<AspectRatio>("Media::AspectRatio");

} // namespace

AspectRatio::AspectRatio(int code)
{
    switch (code) {
    case 0:
        *this = AspectRatio(1, 1, DisplayAspectRatio);
        break;
    case 2:
        *this = AspectRatio(16, 9, DisplayAspectRatio);
        break;
    case 3:
        *this = AspectRatio(4, 3, DisplayAspectRatio);
        break;
    default:
        break;
    }
}

AspectRatio AspectRatio::fromString(const QString &text, Kind kind)
{
    // Caught first so that the text an invalid ratio prints through toRatioString reads back
    // without a warning. The kind argument is dropped here: the result is the default display
    // ratio.
    if (text == InvalidText)
        return AspectRatio();
    // Empty parts are kept so that 4::3 splits into three parts and is refused, not read as 4:3.
    const QStringList parts = text.split(QLatin1Char(':'), Qt::KeepEmptyParts);
    if (parts.size() == 2) {
        bool okNumerator = false;
        bool okDenominator = false;
        const int numerator = parts.at(0).toInt(&okNumerator, 10);
        const int denominator = parts.at(1).toInt(&okDenominator, 10);
        if (okNumerator && okDenominator && numerator >= 1 && denominator >= 1)
            return AspectRatio(numerator, denominator, kind);
    }
    qWarning() << "AspectRatio::fromString: could not parse:" << text;
    return AspectRatio();
}

AspectRatio AspectRatio::fromSize(int width, int height)
{
    const FrameSize size(width, height);
    if (size.isHd1080() || size.isHd720())
        return AspectRatio(2);
    if (size.isPal() || size.isNtsc())
        return AspectRatio(3);
    if (width >= 1 && height >= 1) {
        // 1024x768 has the divisor 256 and gives 4:3.
        const int divisor = std::gcd(width, height);
        return AspectRatio(width / divisor, height / divisor, DisplayAspectRatio);
    }
    return AspectRatio();
}

double AspectRatio::toDouble() const
{
    if (!isValid())
        return 1.0;
    return double(m_numerator) / double(m_denominator);
}

QString AspectRatio::toString() const
{
    const bool named = (m_numerator == 4 && m_denominator == 3) || (m_numerator == 16 && m_denominator == 9)
        || (m_numerator == 9 && m_denominator == 16);
    if (named)
        return toRatioString();
    // Two significant digits: 64:27 is about 2.37 and prints as 2.4:1. The terms are compared
    // unreduced above, so 8:6 prints as 1.3:1.
    return QStringLiteral("%1:1").arg(QString::number(toDouble(), 'g', 2));
}

QString AspectRatio::toRatioString() const
{
    return QStringLiteral("%1:%2").arg(m_numerator).arg(m_denominator);
}

QDataStream &operator<<(QDataStream &stream, const AspectRatio &ratio)
{
    return stream << qint32(ratio.numerator()) << qint32(ratio.denominator()) << qint8(ratio.kind());
}

QDataStream &operator>>(QDataStream &stream, AspectRatio &ratio)
{
    // A stream that ends before both terms are read leaves the missing ones zero, which isValid
    // rejects.
    qint32 numerator = 0;
    qint32 denominator = 0;
    qint8 kind = 0;
    stream >> numerator >> denominator >> kind;
    ratio = AspectRatio(numerator, denominator, AspectRatio::Kind(kind));
    return stream;
}

} // namespace Media
