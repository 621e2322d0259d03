#pragma once

#include <QMetaType>
#include <QtGlobal>

class QDebug;

//! An exact fraction of two 32-bit integers, the sign on the numerator.
//! Values set with reduction have no common divisor and a zero numerator
//! comes with the denominator 1. A zero denominator is never stored: the
//! operations that would make one give the invalid value 0/0 with a warning.
class Rational
{
public:
    Rational() = default;
    Rational(int whole) : m_numerator(whole) {}
    Rational(qint64 numerator, qint64 denominator, bool reduce = true) { set(numerator, denominator, reduce); }

    int numerator() const { return m_numerator; }
    int denominator() const { return m_denominator; }
    bool isValid() const { return m_denominator != 0; }
    bool isInteger() const { return m_denominator == 1; }
    //! Numerator / denominator, truncated toward zero; 0 for the invalid value.
    int toInt() const;
    double toDouble() const;

    void set(qint64 numerator, qint64 denominator, bool reduce = true);
    static Rational fromInt64(qint64 numerator, qint64 denominator);
    static Rational invalid();
    //! Euclid's algorithm on absolute values; gcd(a, 0) is |a|.
    static qint64 gcd(qint64 a, qint64 b);

    Rational operator*(const Rational &other) const;
    Rational operator/(const Rational &other) const;
    bool operator==(const Rational &other) const
    {
        return m_numerator == other.m_numerator && m_denominator == other.m_denominator;
    }
    bool operator!=(const Rational &other) const { return !(*this == other); }

private:
    qint32 m_numerator = 0;
    qint32 m_denominator = 1;
};

QDebug operator<<(QDebug debug, const Rational &value);

Q_DECLARE_METATYPE(Rational)
