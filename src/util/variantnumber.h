#pragma once

#include <QVariant>

namespace Util {

//! The whole number a variant from a peer holds (a JSON number, an integer, a bool or
//! decimal text), without the undefined conversion Qt makes of a double outside the
//! integer range: false for non-finite numbers, numbers beyond ±2^53 and other types.
//! A fraction is dropped.
bool variantToInteger(const QVariant &value, qint64 &number);

//! The same, when it fits an int; false otherwise.
bool variantToInt(const QVariant &value, int &number);

//! The same, held within [minimum, maximum]; \a fallback when the value is no number.
qint64 variantToBoundedInteger(const QVariant &value, qint64 minimum, qint64 maximum, qint64 fallback);

} // namespace Util
