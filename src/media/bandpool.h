#pragma once

#include <QVector>

class QThreadPool;

namespace Media {

//! The thread pool and the band arithmetic behind every band-parallel picture
//! operation. The pool is private to the pixel code: a picture conversion asked
//! for from a task of the global pool (or of this pool) never waits for a thread
//! that is itself waiting, because the dispatching thread runs every band that no
//! worker has picked up yet.
class BandPool
{
public:
    struct Band
    {
        int first = 0;
        int count = 0;
    };

    static BandPool &instance();

    //! 2, 4 or 8 bands for a dimension of at most 720, 1920, or more.
    static int bandCount(int dimension);
    //! 4, 8 or 16 bands: the rule of the heavier transfer dispatchers.
    static int transferBandCount(int referenceWidth);
    //! Pixels a band must hold before another thread pays: below it, waking a
    //! worker costs more than the work it takes over (the vector kernels do a
    //! quarter of a million pixels in about a tenth of a millisecond). Standard
    //! definition pictures stay on the calling thread; HD takes 8 bands.
    static constexpr qint64 MinBandPixels = 250000;
    //! bands lowered so that each holds at least MinBandPixels (at least 1).
    static int limitBands(int bands, qint64 pixels);
    //! The transfer band count for the width, limited by the area.
    static int areaBandCount(int width, int height) { return limitBands(transferBandCount(width), qint64(width) * height); }
    //! Whether an area is large enough for more than one thread, for the
    //! operations whose bands are part of their result (they keep their bands
    //! and run them on the calling thread).
    static bool worthThreads(qint64 pixels) { return pixels >= 2 * MinBandPixels; }
    //! Equal bands of lines / bands lines, the last one taking the remainder.
    static QVector<Band> split(int lines, int bands);

    //! Upper bound on the threads that work on one dispatch, the calling thread
    //! included; 1 runs every band on the calling thread.
    void setMaxThreads(int threads);
    int maxThreads() const;

    QThreadPool *pool() const { return m_pool; }

    //! Runs fn(first, count) once per band and returns when every band is done;
    //! all on the calling thread unless parallel.
    template <typename Fn>
    void run(const QVector<Band> &bands, const Fn &fn, bool parallel = true)
    {
        runBands(bands, &invoke<Fn>, &fn, parallel);
    }
    template <typename Fn>
    void run(int lines, int bands, const Fn &fn, bool parallel = true)
    {
        run(split(lines, bands), fn, parallel);
    }

private:
    using Trampoline = void (*)(const void *fn, int first, int count);
    template <typename Fn>
    static void invoke(const void *fn, int first, int count)
    {
        (*static_cast<const Fn *>(fn))(first, count);
    }

    BandPool();
    ~BandPool();
    void runBands(const QVector<Band> &bands, Trampoline trampoline, const void *fn, bool parallel);

    QThreadPool *m_pool;
    int m_maxThreads;
};

} // namespace Media
