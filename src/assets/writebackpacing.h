#pragma once

#include <QtGlobal>

#include <atomic>
#include <functional>

namespace Kelm {

//! When the update thread's passes try a failed write-back again: at every pass
//! while writes go through, and after a failure only once a delay has gone by,
//! doubling from the first delay up to the last. A service that is away is then
//! asked a few times a minute, not at every pass, and the write still goes
//! within the last delay of its coming back. Read and written from any thread.
class WriteBackPacing
{
public:
    //! Milliseconds on a clock that never goes back.
    using Clock = std::function<qint64()>;

    static constexpr qint64 firstDelayMs = 2000;
    static constexpr qint64 lastDelayMs = 60000;

    //! Replaces the clock of every pacing (an empty one restores the real
    //! clock) and returns the previous one; tests step time with it.
    static Clock setClock(Clock clock);

    //! Whether a pass may try now: also at once after the session signed in
    //! again, for a write that waited for a sign-in.
    bool due() const;
    //! A write failed: returns the delay before the next pass may try.
    qint64 failed();
    //! A write went through (or there was nothing left to write).
    void succeeded();

private:
    static qint64 now();

    std::atomic<int> m_failures{ 0 };
    std::atomic<qint64> m_next{ 0 };
    //! The session's sign-ins counted at the last failure.
    std::atomic<int> m_signInsAtFailure{ 0 };
};

} // namespace Kelm
