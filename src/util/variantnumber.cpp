/*
 * Converts loosely typed values to integers in three layers: variantToInteger decides which types
 * and ranges count as a number, and the other two narrow its result to an int or clamp it to a
 * range.
 */
#include "util/variantnumber.h"

#include <cmath>
#include <limits>

namespace Util {

bool variantToInteger(const QVariant &value, qint64 &number)
{
    switch (value.userType()) {
    case QMetaType::Double:
    case QMetaType::Float: {
        const double d = value.toDouble();
        // Beyond 2^53 a double no longer holds every whole number.
        if (!std::isfinite(d) || std::fabs(d) > 9007199254740992.0)
            return false;
        // The cast truncates towards zero, so 3.9 gives 3 and -3.9 gives -3.
        number = qint64(d);
        return true;
    }
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::QString: {
        bool ok = false;
        // Text that does not parse sets number to 0 as well as returning false, so callers must
        // test the result.
        number = value.toLongLong(&ok);
        return ok;
    }
    case QMetaType::ULongLong: {
        const qulonglong unsignedValue = value.toULongLong();
        if (unsignedValue > qulonglong(std::numeric_limits<qint64>::max()))
            return false;
        number = qint64(unsignedValue);
        return true;
    }
    default:
        return false;
    }
}

bool variantToInt(const QVariant &value, int &number)
{
    qint64 whole = 0;
    if (!variantToInteger(value, whole) || whole < std::numeric_limits<int>::min()
        || whole > std::numeric_limits<int>::max())
        return false;
    number = int(whole);
    return true;
}

qint64 variantToBoundedInteger(const QVariant &value, qint64 minimum, qint64 maximum, qint64 fallback)
{
    qint64 number = 0;
    if (!variantToInteger(value, number))
        return fallback;
    // The fallback is returned unclamped; only a converted number is bounded, so 500 within 1..100
    // gives 100.
    return qBound(minimum, number, maximum);
}

} // namespace Util
