// Frames per second from a file to a shown picture through the player: the
// frame input decodes, the pacing thread (with a clock that never waits)
// fetches every frame, and each picture is kept as the player widget keeps it
// and turned into the 32-bit RGB image a view shows. Beside it, in the same
// run, the ffmpeg command line doing the same work on the same frames (open,
// decode, convert to 32-bit RGB: `ffmpeg -i FILE -an -pix_fmt bgra -f null -`)
// and decoding only (`-f null` without a conversion), and mpv --vo=null when
// it is installed. Each side opens the file itself; ffmpeg and mpv also start
// a process, which a one-frame run of each shows. Beside the frame rates, the
// processor time (user + system, all threads) each side spends on the same
// work: on a machine others share, wall time mostly measures them. The files
// are made in a
// temporary folder first. Run (pinned when the machine is shared):
//   taskset -c 4-7 build/bench/bench_player [seconds of each clip, default 10] [h264|dnxhr|prores]
#include "benchcontrol.h"
#include "media/reader/codec/codecaudiodecoders.h"
#include "media/reader/codec/codecdecoders.h"
#include "media/picturepool.h"
#include "media/reader/dnx/dnxdecoders.h"
#include "media/reader/ffmpeg/ffmpegformats.h"
#include "media/reader/mov/movcontainer.h"
#include "player/mediainput.h"
#include "player/mediaplayerthread.h"
#include "player/pacingclock.h"
#include "player/picturesink.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <atomic>
#include <cstdio>

#include <sys/resource.h>

namespace
{

//! Processor seconds (user + system) of this process, or of its children
//! waited for.
double cpuSeconds(int who)
{
    rusage usage{};
    getrusage(who, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

double lastChildCpu = 0;

bool run(const QString &program, const QStringList &arguments, double *seconds = nullptr)
{
    const double cpuBefore = cpuSeconds(RUSAGE_CHILDREN);
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.setStandardOutputFile(QProcess::nullDevice());
    QElapsedTimer timer;
    timer.start();
    process.start(program, arguments);
    if (!process.waitForFinished(-1) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0)
        return false;
    if (seconds)
        *seconds = timer.nsecsElapsed() / 1e9;
    lastChildCpu = cpuSeconds(RUSAGE_CHILDREN) - cpuBefore;
    return true;
}

bool ffmpeg(const QStringList &arguments, double *seconds = nullptr)
{
    return run(QStringLiteral("ffmpeg"),
               QStringList{"-hide_banner", "-loglevel", "error", "-nostdin", "-y"} + arguments, seconds);
}

// Never waits, and its time stands still: frames go as fast as they decode,
// and none is ever behind the clock and skipped.
class NoWaitClock : public PacingClock
{
public:
    qint64 elapsed() const override { return 0; }
    void sleep(int) override {}
};

// What the player widget does with each picture it is handed: it keeps it
// (holding the decoder's buffer, else a copy into a block of its pool), then
// the RGB image the painter view paints.
class ShowingSink : public PictureSink
{
public:
    void offerPicture(const Media::Picture &picture) override
    {
        const Media::OwnedPicture copy = pool.keep(picture);
        if (!copy.isNull() && !copy.picture().toQImage().isNull())
            ++shown;
    }
    Media::PicturePool pool;
    std::atomic<int> shown{0};
};

double playThrough(const QString &path, int *frames, qint64 *freshBlocks, double *cpu)
{
    QElapsedTimer timer;
    timer.start();
    const double cpuBefore = cpuSeconds(RUSAGE_SELF);
    MediaInput *input = MediaInput::createForFiles(QUrl::fromLocalFile(path), {});
    if (!input->init()) {
        delete input;
        return -1;
    }
    BenchControl player(input);
    ShowingSink sink;
    MediaPlayerThread thread(nullptr, nullptr, &sink);
    thread.setClock(new NoWaitClock);
    thread.setControlInterface(&player);
    thread.addCommand({MediaPlayerThread::Command::JumpTo, 0});
    while (sink.shown < 1)
        QThread::msleep(1);
    thread.addCommand({MediaPlayerThread::Command::SetSpeed, 1});
    const int last = input->frameCount() - 1;
    while (thread.speed() != 0 || player.currentFrame() != last)
        QThread::msleep(1);
    const double seconds = timer.nsecsElapsed() / 1e9;
    *cpu = cpuSeconds(RUSAGE_SELF) - cpuBefore;
    *frames = sink.shown;
    *freshBlocks = sink.pool.buffersMade();
    thread.setControlInterface(nullptr);
    thread.shutdown();
    return seconds;
}

void compare(const char *name, const QString &path)
{
    int frames = 0;
    qint64 freshBlocks = 0;
    double cpu = 0;
    const double player = playThrough(path, &frames, &freshBlocks, &cpu);
    double same = 0, decodeOnly = 0, start = 0, sameCpu = 0;
    bool ffmpegRan = ffmpeg({"-i", path, "-an", "-pix_fmt", "bgra", "-f", "null", "-"}, &same);
    sameCpu = lastChildCpu;
    ffmpegRan = ffmpegRan && ffmpeg({"-i", path, "-an", "-f", "null", "-"}, &decodeOnly) &&
                ffmpeg({"-i", path, "-an", "-frames:v", "1", "-f", "null", "-"}, &start);
    std::printf("%-24s player %4d frames %7.1f fps (%lld fresh blocks)", name, frames,
                player > 0 ? frames / player : 0.0, freshBlocks);
    if (ffmpegRan)
        std::printf(" | ffmpeg same work %7.1f fps, ratio %.2f | ffmpeg decode only %7.1f fps, ratio %.2f"
                    " | ffmpeg one frame %.0f ms",
                    frames / same, player > 0 ? (frames / player) / (frames / same) : 0.0,
                    frames / decodeOnly, player > 0 ? (frames / player) / (frames / decodeOnly) : 0.0,
                    start * 1e3);
    std::printf(" | processor time: player %.2f s", cpu);
    if (ffmpegRan)
        std::printf(", ffmpeg same work %.2f s, ratio %.2f", sameCpu, sameCpu > 0 ? cpu / sameCpu : 0.0);
    double mpv = 0;
    if (!QStandardPaths::findExecutable(QStringLiteral("mpv")).isEmpty() &&
        run(QStringLiteral("mpv"),
            {"--no-config", "--vo=null", "--ao=null", "--untimed", "--really-quiet", path}, &mpv))
        std::printf(" | mpv --vo=null %7.1f fps", frames / mpv);
    std::printf("\n");
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int seconds = argc > 1 ? qMax(1, atoi(argv[1])) : 10;
    Media::registerCodecDecoders();
    Media::registerCodecAudioDecoders();
    Media::registerDnxDecoders();
    Media::registerMovContainer();
    Media::registerFfmpegFormats();
    QTemporaryDir dir;
    const QString h264 = dir.filePath(QStringLiteral("h264-1080.mov"));
    const QString dnxhr = dir.filePath(QStringLiteral("dnxhr-1080.mov"));
    const QString prores = dir.filePath(QStringLiteral("prores-1080.mov"));
    const QString length = QString::number(seconds);
    if (!ffmpeg({"-f", "lavfi", "-i", "testsrc2=size=1920x1080:rate=25", "-t", length, "-c:v", "libx264",
                 "-pix_fmt", "yuv420p", "-g", "25", h264}) ||
        !ffmpeg({"-f", "lavfi", "-i", "testsrc2=size=1920x1080:rate=25", "-t", length, "-c:v", "dnxhd",
                 "-profile:v", "dnxhr_sq", "-pix_fmt", "yuv422p", dnxhr}) ||
        !ffmpeg({"-f", "lavfi", "-i", "testsrc2=size=1920x1080:rate=25", "-t", length, "-c:v", "prores_ks",
                 "-profile:v", "3", "-pix_fmt", "yuv422p10le", prores})) {
        std::fprintf(stderr, "bench_player: ffmpeg could not make the clips\n");
        return 1;
    }
    qputenv("QT_LOGGING_RULES", "*.debug=false;*.info=false");
    const QString only = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString();
    if (only.isEmpty() || only == QLatin1String("h264"))
        compare("1080p25 H.264", h264);
    if (only.isEmpty() || only == QLatin1String("dnxhr"))
        compare("1080p25 DNxHR SQ", dnxhr);
    if (only.isEmpty() || only == QLatin1String("prores"))
        compare("1080p25 ProRes 422 HQ", prores);
    return 0;
}
