// Milliseconds per frame of the picture conversions the players run, beside
// sws_scale on the same number of threads, libyuv (one thread) and a memcpy of
// the destination's bytes.

#include "media/bandpool.h"
#include "media/picturescaling.h"
#include "media/pixeltransfer.h"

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

struct FrameDeleter
{
    void operator()(AVFrame *f) const { av_frame_free(&f); }
};
using FramePtr = std::unique_ptr<AVFrame, FrameDeleter>;

FramePtr makeFrame(AVPixelFormat format, int width, int height)
{
    FramePtr f(av_frame_alloc());
    f->format = format;
    f->width = width;
    f->height = height;
    av_frame_get_buffer(f.get(), 64);
    std::mt19937 rng(1);
    for (int p = 0; p < 4 && f->buf[p]; ++p)
        for (size_t i = 0; i < f->buf[p]->size; ++i)
            f->buf[p]->data[i] = uint8_t(rng() & 0x3f); // valid as 8- and 10-bit samples
    return f;
}

const uint16_t *p16(const AVFrame *f, int i)
{
    return reinterpret_cast<const uint16_t *>(f->data[i]);
}

uint16_t *w16(AVFrame *f, int i)
{
    return reinterpret_cast<uint16_t *>(f->data[i]);
}

PlanarSource planarOf(const AVFrame *f)
{
    return {f->data[0], f->data[1], f->data[2], f->linesize[0], f->linesize[1], f->linesize[2]};
}

size_t frameBytes(const AVFrame *f)
{
    size_t n = 0;
    for (int p = 0; p < 4 && f->buf[p]; ++p)
        n += f->buf[p]->size;
    return n;
}

int threadCount()
{
    return qMin(8, QThread::idealThreadCount());
}

//! One conversion: source and destination formats and sizes, and our route.
struct Conversion
{
    std::string name;
    AVPixelFormat src;
    AVPixelFormat dst; // AV_PIX_FMT_NONE when swscale has no such destination
    int destDivisor;   // destination size = source size / divisor (1 = no scaling)
    std::function<void(const AVFrame *, AVFrame *, AVFrame *scratch)> ours;
    AVPixelFormat scratch = AV_PIX_FMT_NONE;
    std::function<void(const AVFrame *, AVFrame *)> libyuv;
    AVPixelFormat oursDst = AV_PIX_FMT_NONE; // our destination when it differs from swscale's
};

std::vector<Conversion> conversions()
{
    std::vector<Conversion> list;
    auto to444 = [](auto kernel, int chromaShift) {
        return [kernel, chromaShift](const AVFrame *s, AVFrame *d, AVFrame *) {
            runPlanarTo444(kernel, chromaShift, s->width, s->height, planarOf(s), d->data[0], d->data[1],
                           d->data[2], false);
        };
    };
    list.push_back({"yuv420p>yuv444p", AV_PIX_FMT_YUV420P, AV_PIX_FMT_YUV444P, 1, to444(yuv420pToYuv444p, 1)});
    list.push_back({"yuv422p>yuv444p", AV_PIX_FMT_YUV422P, AV_PIX_FMT_YUV444P, 1, to444(yuv422pToYuv444p, 0)});
    list.push_back({"yuv422p10>yuv444p", AV_PIX_FMT_YUV422P10LE, AV_PIX_FMT_YUV444P, 1, to444(yuv422p10ToYuv444p, 0)});
    list.push_back({"yuv422p10>yuv444p10", AV_PIX_FMT_YUV422P10LE, AV_PIX_FMT_YUV444P10LE, 1,
                    [](const AVFrame *s, AVFrame *d, AVFrame *) {
                        runPlanarTo444(yuv422p10ToYuv444p10, 0, s->width, s->height, planarOf(s), w16(d, 0),
                                       w16(d, 1), w16(d, 2), false);
                    }});
    list.push_back({"yuv444p>rgb24", AV_PIX_FMT_YUV444P, AV_PIX_FMT_RGB24, 1, [](const AVFrame *s, AVFrame *d, AVFrame *) {
                        runFrom444(yuv444pToRgb24, s->width, s->height, s->data[0], s->data[1], s->data[2],
                                   d->data[0], d->linesize[0]);
                    }});
    list.push_back({"yuv444p>uyvy422", AV_PIX_FMT_YUV444P, AV_PIX_FMT_UYVY422, 1,
                    [](const AVFrame *s, AVFrame *d, AVFrame *) {
                        runFrom444(yuv444pToUyvy422, s->width, s->height, s->data[0], s->data[1], s->data[2],
                                   d->data[0], d->linesize[0]);
                    }});
    list.push_back({"yuv444p10>uyvy10", AV_PIX_FMT_YUV444P10LE, AV_PIX_FMT_NONE, 1,
                    [](const AVFrame *s, AVFrame *d, AVFrame *) {
                        const int stride = uyvy10Stride(s->width);
                        BandPool::instance().run(s->height, BandPool::transferBandCount(s->width), [&](int first, int count) {
                            const size_t o = size_t(first) * s->width;
                            yuv444p10ToUyvy10(s->width, count, p16(s, 0) + o, p16(s, 1) + o, p16(s, 2) + o,
                                              d->data[0] + size_t(first) * stride, stride);
                        });
                    },
                    AV_PIX_FMT_NONE, nullptr, AV_PIX_FMT_YUV444P10LE});
    list.push_back({"uyvy10>yuv444p", AV_PIX_FMT_NONE, AV_PIX_FMT_YUV444P, 1, [](const AVFrame *s, AVFrame *d, AVFrame *) {
                        transferPackedToPlanar(d->width, d->height, s->data[0], uyvy10Stride(d->width), d->data[0],
                                               d->data[1], d->data[2]);
                    }});
    // What a view asks for in one call: the planar picture to RGB or UYVY
    // through 4:4:4 (two passes) where swscale and libyuv go directly.
    list.push_back({"yuv420p>rgb24 (via 444)", AV_PIX_FMT_YUV420P, AV_PIX_FMT_RGB24, 1,
                    [](const AVFrame *s, AVFrame *d, AVFrame *t) {
                        runPlanarTo444(yuv420pToYuv444p, 1, s->width, s->height, planarOf(s), t->data[0],
                                       t->data[1], t->data[2], false);
                        runFrom444(yuv444pToRgb24, s->width, s->height, t->data[0], t->data[1], t->data[2],
                                   d->data[0], d->linesize[0]);
                    },
                    AV_PIX_FMT_YUV444P});
    list.push_back({"yuv422p>uyvy422 (via 444)", AV_PIX_FMT_YUV422P, AV_PIX_FMT_UYVY422, 1,
                    [](const AVFrame *s, AVFrame *d, AVFrame *t) {
                        runPlanarTo444(yuv422pToYuv444p, 0, s->width, s->height, planarOf(s), t->data[0],
                                       t->data[1], t->data[2], false);
                        runFrom444(yuv444pToUyvy422, s->width, s->height, t->data[0], t->data[1], t->data[2],
                                   d->data[0], d->linesize[0]);
                    },
                    AV_PIX_FMT_YUV444P});
    list.push_back({"thumbnail yuv444p>yuv420p /4", AV_PIX_FMT_YUV444P, AV_PIX_FMT_YUV420P, 4,
                    [](const AVFrame *s, AVFrame *d, AVFrame *) {
                        scaleYuv444pTo420p(s->width, s->height, d->width, d->height, s->data[0], s->data[1],
                                           s->data[2], d->data[0], d->data[1], d->data[2]);
                    }});
#ifdef KELM_HAVE_LIBYUV
    for (Conversion &c : list) {
        if (c.name == "yuv420p>yuv444p")
            c.libyuv = [](const AVFrame *s, AVFrame *d) {
                libyuv::I420ToI444(s->data[0], s->linesize[0], s->data[1], s->linesize[1], s->data[2], s->linesize[2],
                                   d->data[0], d->linesize[0], d->data[1], d->linesize[1], d->data[2], d->linesize[2],
                                   s->width, s->height);
            };
        else if (c.name == "yuv422p>yuv444p")
            c.libyuv = [](const AVFrame *s, AVFrame *d) {
                libyuv::I422ToI444(s->data[0], s->linesize[0], s->data[1], s->linesize[1], s->data[2], s->linesize[2],
                                   d->data[0], d->linesize[0], d->data[1], d->linesize[1], d->data[2], d->linesize[2],
                                   s->width, s->height);
            };
        else if (c.name == "yuv444p>rgb24")
            c.libyuv = [](const AVFrame *s, AVFrame *d) {
                libyuv::I444ToRAW(s->data[0], s->linesize[0], s->data[1], s->linesize[1], s->data[2], s->linesize[2],
                                  d->data[0], d->linesize[0], s->width, s->height);
            };
        else if (c.name == "yuv420p>rgb24 (via 444)")
            c.libyuv = [](const AVFrame *s, AVFrame *d) {
                libyuv::I420ToRAW(s->data[0], s->linesize[0], s->data[1], s->linesize[1], s->data[2], s->linesize[2],
                                  d->data[0], d->linesize[0], s->width, s->height);
            };
        else if (c.name == "yuv422p>uyvy422 (via 444)")
            c.libyuv = [](const AVFrame *s, AVFrame *d) {
                libyuv::I422ToUYVY(s->data[0], s->linesize[0], s->data[1], s->linesize[1], s->data[2], s->linesize[2],
                                   d->data[0], d->linesize[0], s->width, s->height);
            };
        else if (c.name == "thumbnail yuv444p>yuv420p /4")
            c.libyuv = [](const AVFrame *s, AVFrame *d) {
                // Box-filtered planes: luma to a quarter, chroma to an eighth.
                for (int p = 0; p < 3; ++p)
                    libyuv::ScalePlane(s->data[p], s->linesize[p], s->width, s->height, d->data[p], d->linesize[p],
                                       p ? d->width / 2 : d->width, p ? d->height / 2 : d->height,
                                       libyuv::kFilterBox);
            };
    }
#endif
    return list;
}

struct Inputs
{
    FramePtr src, dst, scratch;
};

Inputs inputsFor(const Conversion &c, int width, int height, bool forOurs)
{
    Inputs in;
    const int dw = width / c.destDivisor, dh = height / c.destDivisor;
    if (c.src == AV_PIX_FMT_NONE) { // a v210 frame
        in.src = makeFrame(AV_PIX_FMT_GRAY8, uyvy10Stride(width), height);
    } else {
        in.src = makeFrame(c.src, width, height);
    }
    AVPixelFormat dst = c.dst;
    if (forOurs && c.oursDst != AV_PIX_FMT_NONE)
        dst = AV_PIX_FMT_GRAY8;
    if (dst == AV_PIX_FMT_NONE || dst == AV_PIX_FMT_GRAY8)
        in.dst = makeFrame(AV_PIX_FMT_GRAY8, uyvy10Stride(dw), dh);
    else
        in.dst = makeFrame(dst, dw, dh);
    if (c.dst == AV_PIX_FMT_YUV444P || c.dst == AV_PIX_FMT_YUV444P10LE || c.dst == AV_PIX_FMT_RGB24
        || c.dst == AV_PIX_FMT_UYVY422 || c.dst == AV_PIX_FMT_YUV420P) {
        in.dst->width = dw;
        in.dst->height = dh;
    }
    if (c.scratch != AV_PIX_FMT_NONE)
        in.scratch = makeFrame(c.scratch, width, height);
    return in;
}

void runOurs(benchmark::State &state, const Conversion &c, int width, int height, int threads)
{
    Inputs in = inputsFor(c, width, height, true);
    if (c.src == AV_PIX_FMT_NONE) { // our own decoder of v210 works from the destination size
        in.dst->width = width;
        in.dst->height = height;
    }
    BandPool::instance().setMaxThreads(threads);
    for (auto _ : state) {
        c.ours(in.src.get(), in.dst.get(), in.scratch.get());
        benchmark::ClobberMemory();
    }
    BandPool::instance().setMaxThreads(QThread::idealThreadCount());
}

void runSws(benchmark::State &state, const Conversion &c, int width, int height, int threads)
{
    Inputs in = inputsFor(c, width, height, false);
    SwsContext *ctx = sws_alloc_context();
    av_opt_set_int(ctx, "srcw", width, 0);
    av_opt_set_int(ctx, "srch", height, 0);
    av_opt_set_int(ctx, "src_format", c.src, 0);
    av_opt_set_int(ctx, "dstw", in.dst->width, 0);
    av_opt_set_int(ctx, "dsth", in.dst->height, 0);
    av_opt_set_int(ctx, "dst_format", c.dst, 0);
    // swscale's fastest settings: point sampling for repackings, its fast
    // bilinear filter when it scales.
    av_opt_set_int(ctx, "sws_flags", c.destDivisor == 1 ? SWS_POINT : SWS_FAST_BILINEAR, 0);
    av_opt_set_int(ctx, "threads", threads, 0);
    if (sws_init_context(ctx, nullptr, nullptr) < 0) {
        state.SkipWithError("swscale refused the conversion");
        sws_freeContext(ctx);
        return;
    }
    for (auto _ : state) {
        sws_scale_frame(ctx, in.dst.get(), in.src.get());
        benchmark::ClobberMemory();
    }
    sws_freeContext(ctx);
}

void runLibyuv(benchmark::State &state, const Conversion &c, int width, int height)
{
    Inputs in = inputsFor(c, width, height, false);
    for (auto _ : state) {
        c.libyuv(in.src.get(), in.dst.get());
        benchmark::ClobberMemory();
    }
}

void runMemcpy(benchmark::State &state, const Conversion &c, int width, int height)
{
    Inputs in = inputsFor(c, width, height, true);
    const size_t n = frameBytes(in.dst.get());
    std::vector<uint8_t> from(n, 1);
    for (auto _ : state) {
        std::memcpy(in.dst->buf[0]->data, from.data(), qMin(n, size_t(in.dst->buf[0]->size)));
        for (int p = 1; p < 4 && in.dst->buf[p]; ++p)
            std::memcpy(in.dst->buf[p]->data, from.data(), in.dst->buf[p]->size);
        benchmark::ClobberMemory();
    }
}

void registerAll()
{
    const struct
    {
        const char *name;
        int width, height;
    } sizes[] = {{"1080p", 1920, 1080}, {"2160p", 3840, 2160}};
    const int many = threadCount();
    for (const Conversion &c : conversions()) {
        for (const auto &size : sizes) {
            const std::string base = c.name + "/" + size.name + "/";
            const int w = size.width, h = size.height;
            for (int threads : {1, many}) {
                const std::string t = std::to_string(threads) + "t";
                benchmark::RegisterBenchmark((base + "ours/" + t).c_str(), [=](benchmark::State &s) {
                    runOurs(s, c, w, h, threads);
                })->Unit(benchmark::kMillisecond)->UseRealTime();
                if (c.src != AV_PIX_FMT_NONE && c.dst != AV_PIX_FMT_NONE)
                    benchmark::RegisterBenchmark((base + "swscale/" + t).c_str(), [=](benchmark::State &s) {
                        runSws(s, c, w, h, threads);
                    })->Unit(benchmark::kMillisecond)->UseRealTime();
            }
            if (c.libyuv)
                benchmark::RegisterBenchmark((base + "libyuv/1t").c_str(), [=](benchmark::State &s) {
                    runLibyuv(s, c, w, h);
                })->Unit(benchmark::kMillisecond)->UseRealTime();
            benchmark::RegisterBenchmark((base + "memcpy/1t").c_str(), [=](benchmark::State &s) {
                runMemcpy(s, c, w, h);
            })->Unit(benchmark::kMillisecond)->UseRealTime();
        }
    }
}

} // namespace

int main(int argc, char **argv)
{
    registerAll();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
