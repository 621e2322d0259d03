#pragma once

#include "util/retrydelay.h"

#include <QCoreApplication>
#include <QThread>

#include <atomic>

namespace TestSupport {

//! Counts the retry pauses of the clients by the thread that takes them; they do
//! not sleep, so a failing call ends at once with the client's retries on, and a
//! pause taken on the GUI thread (the window frozen for up to 80 s each) shows in
//! the count.
struct CountedPauses
{
    std::atomic<int> onGui{ 0 };
    std::atomic<int> elsewhere{ 0 };
    Util::RetrySleeper previous;
    CountedPauses()
    {
        previous = Util::setRetrySleeper([this](quint64) {
            ++(QThread::currentThread() == QCoreApplication::instance()->thread() ? onGui : elsewhere);
        });
    }
    ~CountedPauses() { Util::setRetrySleeper(previous); }
    CountedPauses(const CountedPauses &) = delete;
    CountedPauses &operator=(const CountedPauses &) = delete;
};

} // namespace TestSupport
