#pragma once

#include <QtGlobal>

#include <atomic>

namespace Cache {

//! Since when a reading thread has awaited bytes of the proxy server that did
//! not come. A player's picture says that the server does not answer only
//! from this: a fetch that takes long because its decode is slow (a first
//! decode on a busy machine) is not the server's doing.
//!
//! A thread that reads for a player watches its reads with a Watch; the
//! device of a proxy file notes each read it asks the cache stack for. The
//! time counts from the first read not answered and stops when a read is
//! answered; a read that failed leaves it counting (the server still owes
//! those bytes). Threads without a Watch note nothing.
class ServerWait
{
public:
    //! Steady-clock milliseconds, -1 while nothing is awaited.
    using Since = std::atomic<qint64>;

    //! While it lives, reads on the constructing thread are noted in \a since,
    //! which must outlive it; scopes nest, the innermost noting.
    class Watch
    {
    public:
        explicit Watch(Since *since);
        ~Watch();
        Watch(const Watch &) = delete;
        Watch &operator=(const Watch &) = delete;

    private:
        Since *m_outer;
    };

    //! A read of the server's bytes begins on the calling thread.
    static void reading();
    //! The read begun last on the calling thread was answered.
    static void answered();
    //! How long \a since has been counting at the steady-clock time \a nowMs; 0 when it is not.
    static qint64 awaitedForMs(const Since &since, qint64 nowMs);
    static qint64 nowMs();
};

} // namespace Cache
