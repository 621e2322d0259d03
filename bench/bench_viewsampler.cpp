// Milliseconds per picture of the view sampler (what the GL view runs on each
// picture on its way into the texture) at the benchmark's view size, beside
// sws_scale doing the same reduction (bilinear, to RGB at the view's size) on
// one thread; and its hot loops on one line of the sizes playback sees, the
// column blend in its plain and its SSE2 form. Run pinned, with
// repetitions, and read the medians:
//   taskset -c 5 bench_viewsampler --benchmark_repetitions=7 --benchmark_report_aggregates_only=true

#include "media/bandpool.h"
#include "media/ownedpicture.h"
#include "media/viewsampler.h"
#include "media/viewsampler_p.h"

#include <benchmark/benchmark.h>

extern "C" {
#include <libavutil/frame.h>
#include <libswscale/swscale.h>
}

#include <random>
#include <vector>

using namespace Media;

namespace {

constexpr int ViewWidth = 960;
constexpr int ViewHeight = 540;

struct Source
{
    const char *name;
    PixelPacking packing;
    int width;
    int height;
    AVPixelFormat sws; // the same samples for libswscale; none for "v210"
};

const Source Sources[] = {
    {"1080p yuv420p", PackingYuv420p, 1920, 1080, AV_PIX_FMT_YUV420P},
    {"1080p yuv422p", PackingYuv422p, 1920, 1080, AV_PIX_FMT_YUV422P},
    {"1080p yuyv422", PackingYuv422, 1920, 1080, AV_PIX_FMT_YUYV422},
    {"2160p v210", PackingUyvy10, 3840, 2160, AV_PIX_FMT_NONE},
};

void fillRandom(const Mem::Section &bytes)
{
    std::mt19937 rng(1);
    uchar *d = bytes.data();
    for (quint32 i = 0; i < bytes.size(); ++i)
        d[i] = uint8_t(rng() & 0x3f);
}

void sampler(benchmark::State &state, const Source &s, ViewSampler::Output output)
{
    BandPool::instance().setMaxThreads(1);
    OwnedPicture picture(s.packing, 1, 0, FrameGeometry::fromSize(s.width, s.height), ColorTable());
    fillRandom(picture.wholeBuffer());
    ViewSampler sampler;
    std::vector<uint8_t> pixels(size_t(ViewWidth) * ViewHeight * 3);
    ViewSampler::Target target;
    target.width = ViewWidth;
    target.height = ViewHeight;
    target.output = output;
    target.stride = ViewWidth * 3;
    target.data = pixels.data();
    const int step = ViewSampler::lineStepFor(picture.picture());
    for (auto _ : state) {
        if (!sampler.sample(picture.picture(), step, target))
            state.SkipWithError("sample failed");
        benchmark::DoNotOptimize(pixels.data());
    }
}

void swscale(benchmark::State &state, const Source &s, AVPixelFormat to)
{
    AVFrame *frame = av_frame_alloc();
    frame->format = s.sws;
    frame->width = s.width;
    frame->height = s.height;
    av_frame_get_buffer(frame, 64);
    for (int p = 0; p < 4 && frame->buf[p]; ++p)
        std::fill(frame->buf[p]->data, frame->buf[p]->data + frame->buf[p]->size, uint8_t(0x30));
    SwsContext *context = sws_getContext(s.width, s.height, s.sws, ViewWidth, ViewHeight, to, SWS_BILINEAR,
                                         nullptr, nullptr, nullptr);
    std::vector<uint8_t> pixels(size_t(ViewWidth) * ViewHeight * 3);
    uint8_t *dst[4] = {pixels.data(), nullptr, nullptr, nullptr};
    const int dstStride[4] = {ViewWidth * 3, 0, 0, 0};
    for (auto _ : state) {
        sws_scale(context, frame->data, frame->linesize, 0, s.height, dst, dstStride);
        benchmark::DoNotOptimize(pixels.data());
    }
    sws_freeContext(context);
    av_frame_free(&frame);
}

//! One line's columns for a source of `from` samples shown as `to`, as the sampler places them.
struct Columns
{
    std::vector<int32_t> x0, x1;
    std::vector<uint16_t> f;
};

Columns columns(int from, int to)
{
    Columns c;
    for (int i = 0; i < to; ++i) {
        const qint64 at = ((2 * qint64(i) + 1) * from - to) * 256 / (2 * qint64(to));
        const int first = at <= 0 ? 0 : std::min(int(at >> 8), from - 1);
        c.x0.push_back(first);
        c.x1.push_back(std::min(first + 1, from - 1));
        c.f.push_back(uint16_t(at <= 0 || first >= from - 1 ? 0 : at & 255));
    }
    return c;
}

void kernel(benchmark::State &state, const char *which, ViewKernels::Path path)
{
    std::vector<uint8_t> line(16 * 3840), out(4 * 3840);
    std::mt19937 rng(2);
    for (uint8_t &b : line)
        b = uint8_t(rng() & 0x3f);
    const std::string name(which);
    // 1920 samples to 1000 columns: a view that is not half the picture.
    const Columns c = columns(1920, 1000);
    for (auto _ : state) {
        if (name == "columns")
            ViewKernels::blendColumns(line.data(), c.x0.data(), c.x1.data(), c.f.data(), 1000, out.data(), path);
        else if (name == "pairs")
            ViewKernels::averagePairs(line.data(), 960, out.data());
        else if (name == "rows")
            ViewKernels::blendRows(line.data(), line.data() + 2880, 77, 2880, out.data());
        else
            ViewKernels::unpackV210(line.data(), 3840, out.data(), out.data() + 3840, out.data() + 5760);
        benchmark::DoNotOptimize(out.data());
    }
}

} // namespace

int main(int argc, char **argv)
{
    for (const Source &s : Sources) {
        benchmark::RegisterBenchmark((std::string("sampler/") + s.name + ">ycbcr").c_str(),
                                     [&s](benchmark::State &st) { sampler(st, s, ViewSampler::Output::Ycbcr24); })
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark((std::string("sampler/") + s.name + ">rgb").c_str(),
                                     [&s](benchmark::State &st) { sampler(st, s, ViewSampler::Output::Rgb24); })
            ->Unit(benchmark::kMillisecond);
        if (s.sws != AV_PIX_FMT_NONE) {
            benchmark::RegisterBenchmark((std::string("sws_scale/") + s.name + ">rgb").c_str(),
                                         [&s](benchmark::State &st) { swscale(st, s, AV_PIX_FMT_RGB24); })
                ->Unit(benchmark::kMillisecond);
        }
    }
    benchmark::RegisterBenchmark("kernel/columns/plain",
                                 [](benchmark::State &st) { kernel(st, "columns", ViewKernels::Path::Scalar); })
        ->Unit(benchmark::kMicrosecond);
    for (const char *which : {"columns", "pairs", "rows", "v210"}) {
        benchmark::RegisterBenchmark((std::string("kernel/") + which).c_str(),
                                     [which](benchmark::State &st) { kernel(st, which, ViewKernels::Path::Vector); })
            ->Unit(benchmark::kMicrosecond);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
