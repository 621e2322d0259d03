#pragma once

#include "util/rational.h"

#include <QMetaType>
#include <QString>

class QDataStream;

namespace Media {

//! The shape of a picture as a ratio, of display or pixel kind. The default
//! ratio (-1:-1, display) is invalid.
class AspectRatio
{
public:
    enum Kind : qint32 { PixelAspectRatio = 0, DisplayAspectRatio = 1 };

    static const QString InvalidText; // "-1:-1"

    AspectRatio() = default;
    AspectRatio(int numerator, int denominator, Kind kind)
        : m_numerator(numerator), m_denominator(denominator), m_kind(kind)
    {
    }
    //! 0 gives 1:1, 2 gives 16:9, 3 gives 4:3, all display ratios; other codes the invalid ratio.
    explicit AspectRatio(int code);

    static AspectRatio fromString(const QString &text, Kind kind);
    //! 16:9 for HD rasters, 4:3 for SD rasters, else the reduced size ratio.
    static AspectRatio fromSize(int width, int height);

    int numerator() const { return m_numerator; }
    int denominator() const { return m_denominator; }
    Kind kind() const { return m_kind; }
    bool isValid() const { return m_numerator >= 1 && m_denominator >= 1; }
    double toDouble() const;
    //! "4:3", "16:9" and "9:16" as they are, every other ratio as "%1:1" ("1.9:1").
    QString toString() const;
    QString toRatioString() const;
    //! The ratio reduced.
    Rational toRational() const { return Rational(m_numerator, m_denominator, true); }

    bool operator==(const AspectRatio &other) const
    {
        return m_numerator == other.m_numerator && m_denominator == other.m_denominator && m_kind == other.m_kind;
    }
    bool operator!=(const AspectRatio &other) const { return !(*this == other); }

private:
    qint32 m_numerator = -1;
    qint32 m_denominator = -1;
    Kind m_kind = DisplayAspectRatio;
};

QDataStream &operator<<(QDataStream &stream, const AspectRatio &ratio);
QDataStream &operator>>(QDataStream &stream, AspectRatio &ratio);

} // namespace Media

Q_DECLARE_METATYPE(Media::AspectRatio)
