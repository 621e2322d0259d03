#pragma once

#include <QtGlobal>

namespace Media {

//! A nominal bitrate in megabits per second; 0 means unset.
class Bitrate
{
public:
    Bitrate() = default;
    explicit Bitrate(double megabitsPerSecond) : m_megabits(megabitsPerSecond) {}

    static Bitrate fromBitsPerSecond(int bitsPerSecond) { return Bitrate(bitsPerSecond / 1000000.0); }

    double megabitsPerSecond() const { return m_megabits; }
    bool isSet() const { return m_megabits != 0.0; }
    //! Truncated toward zero; a value beyond the int range saturates.
    qint32 toBitsPerSecond() const;

    bool operator==(const Bitrate &other) const { return m_megabits == other.m_megabits; }
    bool operator!=(const Bitrate &other) const { return !(*this == other); }

private:
    double m_megabits = 0.0;
};

} // namespace Media
