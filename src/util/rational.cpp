#include "util/rational.h"

#include <QDebug>

#include <cstdlib>

namespace {
// Rationals are passed between threads as signal arguments.
const int rationalTypeId = qRegisterMetaType<Rational>("Rational");
} // namespace

void Rational::set(qint64 numerator, qint64 denominator, bool reduce)
{
    if (numerator == 0) {
        m_numerator = 0;
        m_denominator = 1;
        return;
    }
    if (denominator == 0) {
        qWarning() << "Rational::set: zero denominator for" << numerator;
        *this = invalid();
        return;
    }
    if (denominator < 0) {
        numerator = -numerator;
        denominator = -denominator;
    }
    if (reduce) {
        const qint64 divisor = gcd(numerator, denominator);
        numerator /= divisor;
        denominator /= divisor;
    }
    m_numerator = qint32(numerator);
    m_denominator = qint32(denominator);
}

Rational Rational::fromInt64(qint64 numerator, qint64 denominator)
{
    Rational value;
    value.set(numerator, denominator, true);
    return value;
}

Rational Rational::invalid()
{
    Rational value;
    value.m_denominator = 0;
    return value;
}

qint64 Rational::gcd(qint64 a, qint64 b)
{
    // Unsigned, so that the magnitude of the lowest 64-bit value is representable.
    quint64 x = a < 0 ? quint64(0) - quint64(a) : quint64(a);
    quint64 y = b < 0 ? quint64(0) - quint64(b) : quint64(b);
    while (y != 0) {
        const quint64 rest = x % y;
        x = y;
        y = rest;
    }
    return qint64(x);
}

int Rational::toInt() const
{
    if (!isValid()) {
        qWarning() << "Rational::toInt: invalid value";
        return 0;
    }
    return m_numerator / m_denominator;
}

double Rational::toDouble() const
{
    return isValid() ? double(m_numerator) / m_denominator : 0.0;
}

Rational Rational::operator*(const Rational &other) const
{
    if (!isValid() || !other.isValid()) {
        qWarning() << "Rational: multiplication with an invalid value";
        return invalid();
    }
    return fromInt64(qint64(m_numerator) * other.m_numerator, qint64(m_denominator) * other.m_denominator);
}

Rational Rational::operator/(const Rational &other) const
{
    if (!isValid() || !other.isValid() || other.m_numerator == 0) {
        qWarning() << "Rational: division" << *this << "by" << other;
        return invalid();
    }
    return fromInt64(qint64(m_numerator) * other.m_denominator, qint64(m_denominator) * other.m_numerator);
}

QDebug operator<<(QDebug debug, const Rational &value)
{
    QDebugStateSaver saver(debug);
    debug.noquote().nospace() << QStringLiteral("%1/%2").arg(value.numerator()).arg(value.denominator());
    return debug;
}
