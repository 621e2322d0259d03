#pragma once

#include <QObject>
#include <QTimer>

#include <memory>

namespace Util {

//! Hands the heap's free pages back to the system now and then. The C library
//! keeps what a thread frees in that thread's arena (up to eight arenas a core),
//! and a run whose threads come and go (searches, picture fetches, decoding,
//! writes) leaves free pages spread over dozens of arenas, never given back:
//! the program's memory then grows all day while what it holds stays flat.
//! Each trim runs on the global pool, never on the owner's thread, one at a time.
class HeapTrim : public QObject
{
    Q_OBJECT

public:
    static constexpr int DefaultIntervalMs = 60000;

    explicit HeapTrim(int intervalMs = DefaultIntervalMs, QObject *parent = nullptr);
    ~HeapTrim() override;

    //! The arenas the C library may make for the threads of a run.
    static constexpr int DefaultArenas = 4;
    //! Caps the C library's arenas (eight a core by default) at \a arenas. A
    //! run's threads come and go all day, and each new one may be given an
    //! arena of its own: the free space left in one arena is then seldom used
    //! again while another grows, and pages that hold a few live bytes stay
    //! the program's though a trim gives back the rest. Fewer arenas reuse
    //! their holes. Call first in main, before any thread starts: the library
    //! fixes its bound when the first threads ask for arenas. A bound set in
    //! the environment (MALLOC_ARENA_MAX, GLIBC_TUNABLES) is left as it is.
    //! Whether the bound was set (never where the C library has no such call).
    static bool limitArenas(int arenas = DefaultArenas);
    //! Trims on the calling thread; whether the library gave pages back (never
    //! where the C library has no such call).
    static bool trimNow();
    //! How many trims have ended.
    int trims() const;

private:
    struct State;
    void start();

    QTimer m_timer;
    std::shared_ptr<State> m_state;
};

} // namespace Util
