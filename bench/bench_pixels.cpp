// Milliseconds per frame of the picture conversions the players run, through
// the entry points the product calls (Picture::convertTo, scaleAndConvert,
// Picture::toQImage), beside sws_scale on the same number of threads: with the
// flags the product gives libswscale (point sampling or bicubic scaling, exact
// rounding, full chroma) and with its fastest settings. Run with repetitions
// and read the medians, for example:
//   bench_pixels --benchmark_repetitions=7 --benchmark_report_aggregates_only=true

#include "media/bandpool.h"
#include "media/ownedpicture.h"
#include "media/pictureconversion.h"

#include <benchmark/benchmark.h>

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

#ifdef KELM_HAVE_LIBYUV
#include <libyuv.h>
#endif

#include <QThread>

#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <string>

using namespace Media;

namespace {

// Registers a benchmark for each conversion in a table at three picture sizes, for our code and
// for the libraries that can do the same conversion, and lets the benchmark library run them. The
// table's rows pass from registerAll() into the closures, which call runOurs(), runSws() or
// runLibyuv() later. Each of these makes its pictures from pseudo-random bytes before its timed
// loop, so the loop holds little but the conversion. The thread limit for our side sits in a
// shared pool, which runOurs() sets before converting and puts back afterwards.
enum class Entry { ConvertTo, ScaleAndConvert, ToQImage };

//! One conversion the player makes: the entry point, the two packings, the
//! destination size as a fraction of the source's, and libswscale's formats.
struct Conversion
{
    // Becomes the first part of the benchmark's name, so it must differ between rows for the
    // results to be told apart.
    std::string name;
    Entry entry;
    PixelPacking from;
    PixelPacking to; // for toQImage: the RGB888 image
    // Divides width and height alike: with 4, 1920x1080 becomes 480x270. It also selects the
    // libswscale filter in runSws(), where 1 means no scaling.
    int divisor;     // destination = source / divisor
    // Set both formats or neither: registerAll() looks only at swsTo to decide whether libswscale
    // takes part, and runSws() then uses both.
    AVPixelFormat swsFrom = AV_PIX_FMT_NONE;
    AVPixelFormat swsTo = AV_PIX_FMT_NONE; // none: libswscale has no such layout
};

const std::vector<Conversion> &conversions()
{
    // Built on the first call and kept, so the reference returned stays valid for the rest of the
    // process.
    static const std::vector<Conversion> list = {
        {"yuv420p>rgb/toQImage", Entry::ToQImage, PackingYuv420p, PackingRgb, 1, AV_PIX_FMT_YUV420P,
         AV_PIX_FMT_RGB24},
        {"yuv420p>rgb/scaleAndConvert", Entry::ScaleAndConvert, PackingYuv420p, PackingRgb, 1, AV_PIX_FMT_YUV420P,
         AV_PIX_FMT_RGB24},
        {"yuv422p>uyvy422/scaleAndConvert", Entry::ScaleAndConvert, PackingYuv422p, PackingUyvy422, 1,
         AV_PIX_FMT_YUV422P, AV_PIX_FMT_UYVY422},
        {"yuv422p>rgb/toQImage", Entry::ToQImage, PackingYuv422p, PackingRgb, 1, AV_PIX_FMT_YUV422P, AV_PIX_FMT_RGB24},
        {"yuyv422>rgb/toQImage", Entry::ToQImage, PackingYuv422, PackingRgb, 1, AV_PIX_FMT_YUYV422, AV_PIX_FMT_RGB24},
        {"yuv444p>rgb/toQImage", Entry::ToQImage, PackingYuv444p, PackingRgb, 1, AV_PIX_FMT_YUV444P, AV_PIX_FMT_RGB24},
        {"yuv420p>yuv444p/convertTo", Entry::ConvertTo, PackingYuv420p, PackingYuv444p, 1, AV_PIX_FMT_YUV420P,
         AV_PIX_FMT_YUV444P},
        {"yuv422p>yuv444p/convertTo", Entry::ConvertTo, PackingYuv422p, PackingYuv444p, 1, AV_PIX_FMT_YUV422P,
         AV_PIX_FMT_YUV444P},
        {"yuv422p10>yuv444p/convertTo", Entry::ConvertTo, PackingYuv422p10, PackingYuv444p, 1,
         AV_PIX_FMT_YUV422P10LE, AV_PIX_FMT_YUV444P},
        {"yuv422p10>yuv444p10/convertTo", Entry::ConvertTo, PackingYuv422p10, PackingYuv444p10, 1,
         AV_PIX_FMT_YUV422P10LE, AV_PIX_FMT_YUV444P10LE},
        {"uyvy10>yuv444p/convertTo", Entry::ConvertTo, PackingUyvy10, PackingYuv444p, 1},
        {"yuv444p>rgb/scaleAndConvert", Entry::ScaleAndConvert, PackingYuv444p, PackingRgb, 1, AV_PIX_FMT_YUV444P,
         AV_PIX_FMT_RGB24},
        {"yuv444p>uyvy422/scaleAndConvert", Entry::ScaleAndConvert, PackingYuv444p, PackingUyvy422, 1,
         AV_PIX_FMT_YUV444P, AV_PIX_FMT_UYVY422},
        {"yuv444p10>uyvy10/scaleAndConvert", Entry::ScaleAndConvert, PackingYuv444p10, PackingUyvy10, 1},
        {"yuv444p>yuv420p-quarter/scaleAndConvert", Entry::ScaleAndConvert, PackingYuv444p, PackingYuv420p, 4,
         AV_PIX_FMT_YUV444P, AV_PIX_FMT_YUV420P},
    };
    return list;
}

//! Random samples valid at 8 and 10 bits.
void fillRandom(const Mem::Section &bytes)
{
    // The fixed seed gives the same bytes in each run, which keeps the timings comparable from one
    // run to the next.
    std::mt19937 rng(1);
    uchar *d = bytes.data();
    for (quint32 i = 0; i < bytes.size(); ++i)
        d[i] = uint8_t(rng() & 0x3f);
}

struct FrameDeleter
{
    // av_frame_free takes the address of a pointer and sets that pointer to null; here that is the
    // parameter, a copy, which leaves the unique_ptr's own handling undisturbed.
    void operator()(AVFrame *f) const { av_frame_free(&f); }
};
using FramePtr = std::unique_ptr<AVFrame, FrameDeleter>;

// Format, width and height must be set before av_frame_get_buffer, which works out the plane sizes
// from them. The caller owns the frame and its buffers through the FramePtr.
FramePtr makeFrame(AVPixelFormat format, int width, int height)
{
    FramePtr f(av_frame_alloc());
    f->format = format;
    f->width = width;
    f->height = height;
    av_frame_get_buffer(f.get(), 64);
    std::mt19937 rng(1);
    // Goes by buffer and not by plane, ending at the first empty slot, so the pixels are filled
    // whether the planes share one buffer or have one each. Row padding is filled too.
    for (int p = 0; p < 4 && f->buf[p]; ++p)
        for (size_t i = 0; i < f->buf[p]->size; ++i)
            f->buf[p]->data[i] = uint8_t(rng() & 0x3f);
    return f;
}

// The pool is a single shared instance, so the limit outlasts the benchmark that sets it.
void useThreads(int threads)
{
    BandPool::instance().setMaxThreads(threads);
}

void runOurs(benchmark::State &state, const Conversion &c, int width, int height, int threads)
{
    OwnedPicture src(c.from, 1, 0, FrameGeometry::fromSize(width, height), ColorTable());
    fillRandom(src.wholeBuffer());
    OwnedPicture dst;
    // toQImage() returns an image of its own, so dst stays empty for that entry, and any cost of
    // making the image falls inside the timed call. The other two entries write into this one
    // picture again and again.
    if (c.entry != Entry::ToQImage)
        dst = OwnedPicture(c.to, 1, 0, FrameGeometry::fromSize(width / c.divisor, height / c.divisor), ColorTable());
    // Comes before the untimed first call, so that this call already runs with the thread count
    // being measured.
    useThreads(threads);
    auto convert = [&] {
        switch (c.entry) {
        case Entry::ConvertTo: return Picture::convertTo(dst.picture(), src.picture());
        case Entry::ScaleAndConvert: return scaleAndConvert(dst.picture(), src.picture());
        case Entry::ToQImage: return !src.picture().toQImage().isNull();
        }
        // No present Entry value gets here; one added without a case would be reported as a failed
        // conversion.
        return false;
    };
    // A player converts into pictures it keeps: the first call, which touches
    // the destination's fresh pages, is not timed.
    if (!convert())
        state.SkipWithError("the conversion failed");
    // If the first call failed, the library runs no iteration here, because the state is already
    // marked as skipped.
    for (auto _ : state) {
        if (!convert()) {
            state.SkipWithError("the conversion failed");
            // SkipWithError only marks the state and does not leave the loop, so the break is
            // needed.
            break;
        }
        // Makes the compiler treat the written pixels as used, so it cannot drop the stores.
        benchmark::ClobberMemory();
    }
    useThreads(QThread::idealThreadCount());
}

void runSws(benchmark::State &state, const Conversion &c, int width, int height, int threads, bool productFlags)
{
    const int dw = width / c.divisor, dh = height / c.divisor;
    FramePtr src = makeFrame(c.swsFrom, width, height);
    // makeFrame() fills the destination as well, so its pages have been touched before the timing
    // starts, as the untimed first call does in runOurs().
    FramePtr dst = makeFrame(c.swsTo, dw, dh);
    SwsContext *ctx = sws_alloc_context();
    av_opt_set_int(ctx, "srcw", width, 0);
    av_opt_set_int(ctx, "srch", height, 0);
    av_opt_set_int(ctx, "src_format", c.swsFrom, 0);
    av_opt_set_int(ctx, "dstw", dw, 0);
    av_opt_set_int(ctx, "dsth", dh, 0);
    av_opt_set_int(ctx, "dst_format", c.swsTo, 0);
    // What the product's converter asks for, or libswscale's fastest: point
    // sampling for repackings, its fast bilinear filter when it scales.
    const int flags = productFlags ? (c.divisor == 1 ? SWS_POINT : SWS_BICUBIC) | SWS_ACCURATE_RND
                                         | SWS_FULL_CHR_H_INT
                                   : (c.divisor == 1 ? SWS_POINT : SWS_FAST_BILINEAR);
    // With the product's flags, exact rounding and full chroma apply whether or not the picture is
    // scaled. The quarter-size row thus gets bicubic with both, or fast bilinear alone for the
    // fastest setting; the other rows use point sampling either way. Like the options above, this
    // must be set before sws_init_context.
    av_opt_set_int(ctx, "sws_flags", flags, 0);
    av_opt_set_int(ctx, "threads", threads, 0);
    if (sws_init_context(ctx, nullptr, nullptr) < 0) {
        state.SkipWithError("libswscale refused the conversion");
        // The early return has to free the context itself; the two frames free themselves through
        // FramePtr.
        sws_freeContext(ctx);
        return;
    }
    for (auto _ : state) {
        sws_scale_frame(ctx, dst.get(), src.get());
        benchmark::ClobberMemory();
    }
    sws_freeContext(ctx);
}

#ifdef KELM_HAVE_LIBYUV
//! libyuv's single-thread converters for the two routes the player uses most.
std::function<void(const AVFrame *, AVFrame *)> libyuvFor(const Conversion &c)
{
    // Matches on the packings alone, so both yuv420p to RGB rows, toQImage and scaleAndConvert,
    // get the libyuv comparison. The divisor is not looked at: the rows that match here have 1.
    if (c.from == PackingYuv420p && c.to == PackingRgb)
        return [](const AVFrame *s, AVFrame *d) {
            // RAW is libyuv's name for bytes in the order R, G, B, which is AV_PIX_FMT_RGB24;
            // libyuv's own RGB24 stores B first.
            libyuv::I420ToRAW(s->data[0], s->linesize[0], s->data[1], s->linesize[1], s->data[2], s->linesize[2],
                              d->data[0], d->linesize[0], s->width, s->height);
        };
    if (c.from == PackingYuv422p && c.to == PackingUyvy422)
        return [](const AVFrame *s, AVFrame *d) {
            libyuv::I422ToUYVY(s->data[0], s->linesize[0], s->data[1], s->linesize[1], s->data[2], s->linesize[2],
                               d->data[0], d->linesize[0], s->width, s->height);
        };
    // An empty function means libyuv has no part in this conversion. registerAll() tests for it
    // before registering, since calling an empty std::function throws.
    return nullptr;
}

// Both frames have the source's size, so only conversions that do not scale may come here, and
// libyuvFor() must have returned a converter for them.
void runLibyuv(benchmark::State &state, const Conversion &c, int width, int height)
{
    FramePtr src = makeFrame(c.swsFrom, width, height);
    FramePtr dst = makeFrame(c.swsTo, width, height);
    const auto convert = libyuvFor(c);
    for (auto _ : state) {
        convert(src.get(), dst.get());
        benchmark::ClobberMemory();
    }
}
#endif

void registerAll()
{
    const struct
    {
        const char *name;
        int width, height;
    } sizes[] = {{"576p", 720, 576}, {"1080p", 1920, 1080}, {"2160p", 3840, 2160}};
    // At most eight threads, fewer on a machine with fewer cores: four cores give runs named 1t
    // and 4t.
    const int many = qMin(8, QThread::idealThreadCount());
    for (const Conversion &c : conversions()) {
        for (const auto &size : sizes) {
            // A full name reads, for example, "yuv420p>rgb/toQImage/1080p/ours/1t", so a name
            // filter can pick out a conversion, a size, a side or a thread count.
            const std::string base = c.name + "/" + size.name + "/";
            const int w = size.width, h = size.height;
            for (int threads : {1, many}) {
                const std::string t = "/" + std::to_string(threads) + "t";
                // The closure runs after registerAll() has returned, so it captures by value; c is
                // a reference, and capturing it this way copies the whole Conversion. Real time is
                // reported because the processor time of the calling thread would leave out work
                // done on other threads.
                benchmark::RegisterBenchmark((base + "ours" + t).c_str(), [=](benchmark::State &s) {
                    runOurs(s, c, w, h, threads);
                })->Unit(benchmark::kMillisecond)->UseRealTime();
                // Formats libswscale lacks, here the uyvy10 rows, are measured for our side only.
                if (c.swsTo == AV_PIX_FMT_NONE)
                    continue;
                benchmark::RegisterBenchmark((base + "sws" + t).c_str(), [=](benchmark::State &s) {
                    runSws(s, c, w, h, threads, true);
                })->Unit(benchmark::kMillisecond)->UseRealTime();
                benchmark::RegisterBenchmark((base + "sws-fastest" + t).c_str(), [=](benchmark::State &s) {
                    runSws(s, c, w, h, threads, false);
                })->Unit(benchmark::kMillisecond)->UseRealTime();
            }
#ifdef KELM_HAVE_LIBYUV
            // Stands outside the loop over thread counts because these converters run on one
            // thread; the figure to set beside it is ours/1t.
            if (libyuvFor(c))
                benchmark::RegisterBenchmark((base + "libyuv/1t").c_str(), [=](benchmark::State &s) {
                    runLibyuv(s, c, w, h);
                })->Unit(benchmark::kMillisecond)->UseRealTime();
#endif
        }
    }
}

} // namespace

int main(int argc, char **argv)
{
    // The names are put together at run time, so registration is done by hand here and must come
    // before RunSpecifiedBenchmarks, which runs what is registered by then.
    registerAll();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
