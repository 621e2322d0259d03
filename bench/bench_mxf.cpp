// Wall time to open an MXF clip, build its index and read the first frame's
// essence, beside ffprobe (-show_format -show_streams) and mediainfo on the
// same files in the same run:
//  - a one-hour OP1a file (long-GOP MPEG-2 picture, 12-frame GOPs of I and P
//    pictures, so that the loops join without reordering, and
//    16-bit mono PCM, frame-wrapped and indexed);
//  - a one-hour OP-Atom picture file (MPEG-2, the index in the footer).
// The files are made in a temporary folder first (the hour is a short
// encoded loop copied over and over, which keeps the making quick). Each
// tool runs several times; the best time counts. Run:
//   build/bench/bench_mxf [seconds, default 3600] [runs, default 5]
//
// `bench_mxf wide [runs, default 3]` times instead, beside ffprobe, a small
// OP1a clip made wide three ways (tests/support/widemxf.h): 150,000 source
// clips read before the sequences that list them, 2,000 packages whose
// components come before their tracks, and 200,000 empty partitions, with
// the plain clip for scale. ffprobe refuses some of them; its time counts
// all the same.
//
// `bench_mxf seeds <small MXF file> <folder>` writes the small wide forms of
// a file that fuzz/corpus/fuzz_mxf/ keeps as seeds.
#include "media/reader/mxf/mxfcontainer.h"
#include "media/reader/mxf/registermxfcontainers.h"
#include "media/reader/videostream.h"
#include "support/widemxf.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>

namespace {

// Runs a program to its end, its output dropped; the wall time in seconds,
// or -1 when it failed.
double run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.setStandardOutputFile(QProcess::nullDevice());
    QElapsedTimer timer;
    timer.start();
    process.start(program, arguments);
    if (!process.waitForFinished(-1) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return -1;
    return timer.nsecsElapsed() / 1e9;
}

bool ffmpeg(const QStringList &arguments)
{
    return run(QStringLiteral("ffmpeg"), QStringList{"-hide_banner", "-loglevel", "error", "-nostdin", "-y"} + arguments)
        >= 0;
}

// Open, initialise (partitions, header metadata, index) and the first
// frame's packet.
double ours(const QString &path, int *frames)
{
    QElapsedTimer timer;
    timer.start();
    Media::OpenSpec spec;
    spec.setPrimary(path);
    spec.setFileType(Util::FileType::mxf());
    std::unique_ptr<Media::Container> container = Media::MxfContainer::create(spec);
    if (!container || !container->initialize() || container->videoStreamCount() < 1)
        return -1;
    if (container->videoStream(0)->getData().isNull())
        return -1;
    *frames = container->frameCount();
    return timer.nsecsElapsed() / 1e9;
}

template<typename F>
double best(int runs, F &&once)
{
    double fastest = -1;
    for (int i = 0; i < runs; ++i) {
        const double t = once();
        if (t < 0)
            return -1;
        if (fastest < 0 || t < fastest)
            fastest = t;
    }
    return fastest;
}

bool measure(const char *what, const QString &path, int runs)
{
    int frames = 0;
    const double mine = best(runs, [&] { return ours(path, &frames); });
    const double probe = best(runs, [&] {
        return run(QStringLiteral("ffprobe"), {"-v", "error", "-show_format", "-show_streams", path});
    });
    const double info = best(runs, [&] { return run(QStringLiteral("mediainfo"), {path}); });
    if (mine < 0 || probe < 0 || info < 0) {
        std::fprintf(stderr, "bench_mxf: %s did not open (ours %.3f, ffprobe %.3f, mediainfo %.3f)\n", what, mine,
                     probe, info);
        return false;
    }
    std::printf("%-34s %7d frames  ours %8.4f s  ffprobe %8.4f s  mediainfo %8.4f s  ratio ours/ffprobe %.2f"
                "  ours/mediainfo %.2f\n",
                what, frames, mine, probe, info, mine / probe, mine / info);
    return true;
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

namespace Wide = TestSupport::WideMxf;

// A small clip's wide forms, by name; the shapes the reader's tests open.
QList<QPair<QString, QByteArray>> wideForms(const QByteArray &plain, int clips, int packages, int partitions)
{
    return {{QStringLiteral("stray-clips"), Wide::withSetsAfterPrimer(plain, Wide::strayComponents(clips, qMax(2, clips / 3750)))},
            {QStringLiteral("components-ahead"),
             Wide::withSetsAfterPrimer(plain, Wide::componentsAheadOfTracks(packages, packages / 32 + 1, 500))},
            {QStringLiteral("partitions"), Wide::withEmptyPartitionsBeforeFooter(plain, partitions)}};
}

// The ratio the table ends each line with is ours over ffprobe's; ffprobe's
// time is taken whether it reads the file or refuses it.
bool measureWide(const QString &what, const QString &path, int runs)
{
    int frames = 0;
    const double mine = best(runs, [&] { return ours(path, &frames); });
    double probe = -1;
    bool refused = false;
    for (int i = 0; i < runs; ++i) {
        QProcess process;
        process.setStandardOutputFile(QProcess::nullDevice());
        process.setStandardErrorFile(QProcess::nullDevice());
        QElapsedTimer timer;
        timer.start();
        process.start(QStringLiteral("ffprobe"), {"-v", "error", "-show_format", "-show_streams", path});
        if (!process.waitForFinished(-1))
            return false;
        const double t = timer.nsecsElapsed() / 1e9;
        refused = process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0;
        if (probe < 0 || t < probe)
            probe = t;
    }
    if (mine < 0) {
        std::fprintf(stderr, "bench_mxf: %s did not open\n", qPrintable(what));
        return false;
    }
    std::printf("%-22s %9lld bytes %3d frames  ours %8.4f s  ffprobe %8.4f s%s  ratio ours/ffprobe %.2f\n",
                qPrintable(what), static_cast<long long>(QFileInfo(path).size()), frames, mine, probe,
                refused ? " (refused)" : "", mine / probe);
    return true;
}

int wide(int runs)
{
    QTemporaryDir dir;
    const QString plain = dir.filePath("plain.mxf");
    if (!ffmpeg({"-f", "lavfi", "-i", "testsrc=size=720x576:rate=25", "-f", "lavfi", "-i", "sine=sample_rate=48000",
                 "-t", "0.12", "-map", "0:v", "-map", "1:a", "-c:v", "dvvideo", "-pix_fmt", "yuv420p", "-c:a",
                 "pcm_s16le", "-f", "mxf", plain})) {
        std::fprintf(stderr, "bench_mxf: ffmpeg could not make the clip\n");
        return 1;
    }
    QFile file(plain);
    if (!file.open(QIODevice::ReadOnly))
        return 1;
    const QByteArray bytes = file.readAll();
    bool ok = measureWide(QStringLiteral("plain"), plain, runs);
    for (const auto &form : wideForms(bytes, 150000, 2000, 200000)) {
        const QString path = dir.filePath(form.first + ".mxf");
        ok = !form.second.isEmpty() && writeFile(path, form.second) && measureWide(form.first, path, runs) && ok;
    }
    return ok ? 0 : 1;
}

int seeds(const QString &from, const QString &folder)
{
    QFile file(from);
    if (!file.open(QIODevice::ReadOnly))
        return 1;
    const QByteArray bytes = file.readAll();
    for (const auto &form : wideForms(bytes, 1200, 150, 600)) {
        if (form.second.isEmpty() || !writeFile(folder + "/wide_" + form.first, form.second)) {
            std::fprintf(stderr, "bench_mxf: could not write %s\n", qPrintable(form.first));
            return 1;
        }
    }
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_LOGGING_RULES", "*.debug=false;*.info=false");
    QCoreApplication app(argc, argv);
    Media::registerMxfContainers();
    if (argc > 3 && QByteArray(argv[1]) == "seeds")
        return seeds(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    if (argc > 1 && QByteArray(argv[1]) == "wide")
        return wide(argc > 2 ? qMax(1, QString(argv[2]).toInt()) : 3);
    const int seconds = argc > 1 ? qMax(60, QString(argv[1]).toInt()) : 3600;
    const int runs = argc > 2 ? qMax(1, QString(argv[2]).toInt()) : 5;
    QTemporaryDir dir;
    std::printf("making %d s of OP1a and OP-Atom MXF in %s\n", seconds, qPrintable(dir.path()));
    const QString loopVideo = dir.filePath("loop.m2v");
    const QString loopAudio = dir.filePath("loop.wav");
    const QString loops = QString::number(seconds / 60 - 1);
    const QString op1a = dir.filePath("hour-op1a.mxf");
    const QString opAtom = dir.filePath("hour-opatom.mxf");
    if (!ffmpeg({"-f", "lavfi", "-i", "testsrc=size=320x240:rate=25", "-t", "60", "-c:v", "mpeg2video", "-g", "12",
                 "-bf", "0", "-b:v", "500k", loopVideo})
        || !ffmpeg({"-f", "lavfi", "-i", "sine=sample_rate=48000", "-t", "60", "-c:a", "pcm_s16le",
                    loopAudio})
        || !ffmpeg({"-stream_loop", loops, "-i", loopVideo, "-stream_loop", loops, "-i", loopAudio, "-map", "0:v",
                    "-map", "1:a", "-c", "copy", "-f", "mxf", op1a})
        || !ffmpeg({"-stream_loop", loops, "-i", loopVideo, "-c", "copy", "-f", "mxf_opatom", opAtom})) {
        std::fprintf(stderr, "bench_mxf: ffmpeg could not make the files\n");
        return 1;
    }
    const bool ok = measure("1 h OP1a MPEG-2 + PCM", op1a, runs) && measure("1 h OP-Atom MPEG-2", opAtom, runs);
    return ok ? 0 : 1;
}
