#pragma once

#include <QString>

#include <atomic>

//! A live-instance count per class, for finding leaked objects. The counted
//! class names itself with a public static `counterName`.
template <typename T>
class Counter
{
public:
    Counter() { ++s_count; }
    Counter(const Counter &) { ++s_count; }
    Counter &operator=(const Counter &) { return *this; }
    ~Counter() { --s_count; }

    static int count() { return s_count.load(); }
    static QString className() { return QString::fromLatin1(T::counterName); }

private:
    static inline std::atomic<int> s_count{0};
};
