// Real-time playback through the player widget beside mpv, on the same files
// and the same view size, in the same minutes:
//  - processor time (user + system, the whole process) per second of playback,
//  - pictures shown, late (more than one frame period) and skipped, against
//    mpv's delayed and dropped frames,
//  - time from opening a clip to its first picture, each side a fresh process:
//    this program started again for one picture, mpv and ffplay stopping after
//    their first frame; ours split into the steps from its launch (libraries
//    loaded, application ready, clip open, picture shown, process ended).
// The clips (1080p25 H.264, 2160p25 10-bit HEVC from x265) are made in a
// temporary folder first. mpv is a Debian package (`apt-get install mpv`).
// mpv draws with its X11 output (software, as both sides do on a display
// without a GPU). Run on a display (`xvfb-run -s "-screen 0 1920x1080x24"`),
// pinned when the machine is shared (`taskset -c 4-7`):
//   build/bench/bench_playback [seconds of each clip, default 20] [h264|hevc]
#include "benchcontrol.h"
#include "media/reader/codec/codecaudiodecoders.h"
#include "media/reader/codec/codecdecoders.h"
#include "media/reader/framestream.h"
#include "media/reader/mov/movcontainer.h"
#include "player/mediainput.h"
#include "player/mediaplayerthread.h"
#include "player/mediaplayerwidget.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <ctime>

namespace
{

const QSize ViewSize(960, 540);

double cpuSeconds(int who)
{
    rusage usage{};
    getrusage(who, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

bool ffmpeg(const QStringList &arguments)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(QStringLiteral("ffmpeg"),
                  QStringList{"-hide_banner", "-loglevel", "error", "-nostdin", "-y"} + arguments);
    return process.waitForFinished(-1) && process.exitStatus() == QProcess::NormalExit &&
           process.exitCode() == 0;
}

struct Playback {
    double wall = 0;
    double cpu = 0;
    MediaPlayerThread::PacingFigures figures;
    qint64 frames = 0;
};

bool playInWidget(const QString &path, Playback *result)
{
    MediaPlayerWidget widget;
    widget.resize(ViewSize);
    widget.show();
    MediaInput *input = MediaInput::createForFiles(QUrl::fromLocalFile(path), {});
    if (!input->init()) {
        delete input;
        return false;
    }
    BenchControl player(input, &widget);
    result->frames = player.frameCount();
    widget.setControlInterface(&player);
    QElapsedTimer wall;
    const double cpuBefore = cpuSeconds(RUSAGE_SELF);
    wall.start();
    widget.playerThread()->resetFigures();
    widget.startLoop();
    QEventLoop loop;
    QTimer poll;
    poll.setInterval(20);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (wall.elapsed() > 500 && !widget.isPlaying())
            loop.quit();
    });
    poll.start();
    loop.exec();
    result->wall = wall.nsecsElapsed() / 1e9;
    result->cpu = cpuSeconds(RUSAGE_SELF) - cpuBefore;
    result->figures = widget.playerThread()->figures();
    widget.setControlInterface(nullptr);
    return true;
}

// mpv's own counters, printed by a script when playback ends.
const char *const MpvCounters = R"(mp.register_event("end-file", function()
  io.stderr:write(string.format("bench-counters %s %s\n", mp.get_property("frame-drop-count", "0"),
                                mp.get_property("vo-delayed-frame-count", "0")))
end))";

bool playInMpv(const QString &path, const QString &script, Playback *result, qint64 *dropped, qint64 *delayed)
{
    QProcess process;
    const double cpuBefore = cpuSeconds(RUSAGE_CHILDREN);
    QElapsedTimer wall;
    wall.start();
    process.start(QStringLiteral("mpv"),
                  {"--no-config", "--ao=null", "--vo=x11", "--hwdec=no", "--really-quiet", "--osc=no",
                   QStringLiteral("--geometry=%1x%2").arg(ViewSize.width()).arg(ViewSize.height()),
                   "--script=" + script, path});
    if (!process.waitForFinished(-1) || process.exitStatus() != QProcess::NormalExit)
        return false;
    result->wall = wall.nsecsElapsed() / 1e9;
    result->cpu = cpuSeconds(RUSAGE_CHILDREN) - cpuBefore;
    for (const QByteArray &line : process.readAllStandardError().split('\n')) {
        if (line.startsWith("bench-counters ")) {
            const QList<QByteArray> parts = line.split(' ');
            *dropped = parts.value(1).toLongLong();
            *delayed = parts.value(2).toLongLong();
        }
    }
    return true;
}

qint64 realtimeNs()
{
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// The environment variable that gives the first-picture child its launch time.
const char *const LaunchVariable = "BENCH_PLAYBACK_LAUNCH_NS";

// A fresh process for each figure: (program, arguments) to its exit; the
// child's standard output in `output` when asked for.
double processSeconds(const QString &program, const QStringList &arguments, QByteArray *output = nullptr)
{
    QProcess process;
    if (!output)
        process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(LaunchVariable), QString::number(realtimeNs()));
    process.setProcessEnvironment(environment);
    QElapsedTimer timer;
    timer.start();
    process.start(program, arguments);
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0)
        return -1;
    const double seconds = timer.nsecsElapsed() / 1e9;
    if (output)
        *output = process.readAllStandardOutput();
    return seconds;
}

// Where the first-picture child's time goes, in milliseconds from its
// launch: main() entered (loading and relocating the libraries), the
// application and the decoders set up, the clip opened (probe, container,
// decoder), the first picture in the widget, and the process ended; and the
// time the bench's own check of the picture took (converted and scaled).
struct FirstPictureSplit
{
    QList<double> main, app, open, picture, check, exit;
};

void addSplit(FirstPictureSplit &split, const QByteArray &output, double total)
{
    for (const QByteArray &line : output.split('\n')) {
        const QList<QByteArray> fields = line.split(' ');
        if (fields.size() != 6 || fields[0] != "split")
            continue;
        split.main << fields[1].toDouble();
        split.app << fields[2].toDouble();
        split.open << fields[3].toDouble();
        split.picture << fields[4].toDouble();
        split.check << fields[5].toDouble();
        split.exit << total * 1e3;
    }
}

// The child of the first-picture figure: open, show the first picture in the
// widget, leave.
int firstPicture(const QString &path, qint64 launched, qint64 mainEntered, qint64 appReady)
{
    MediaPlayerWidget widget;
    widget.resize(ViewSize);
    widget.show();
    MediaInput *input = MediaInput::createForFiles(QUrl::fromLocalFile(path), {});
    if (!input->init())
        return 1;
    const qint64 opened = realtimeNs();
    BenchControl player(input, &widget);
    widget.setControlInterface(&player);
    widget.setCurrentTimecode(Media::Timecode::fromFrames(0, player.frameRate()));
    QElapsedTimer timer;
    timer.start();
    // The check converts the picture to an image (and scales it to the
    // view): that is the bench's cost, not the player's, and is told apart.
    qint64 check = 0;
    bool shownYet = false;
    while (!shownYet && timer.elapsed() < 30000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        const qint64 before = realtimeNs();
        shownYet = !widget.image().isNull();
        check = realtimeNs() - before;
    }
    const qint64 shown = realtimeNs() - check;
    widget.setControlInterface(nullptr);
    if (launched > 0)
        std::printf("split %.1f %.1f %.1f %.1f %.1f\n", (mainEntered - launched) / 1e6,
                    (appReady - launched) / 1e6, (opened - launched) / 1e6, (shown - launched) / 1e6, check / 1e6);
    return widget.image().isNull() ? 1 : 0;
}

double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    return values.isEmpty() ? -1 : values.at(values.size() / 2);
}

void compare(const char *name, const QString &path, const QString &script)
{
    Playback ours;
    if (!playInWidget(path, &ours)) {
        std::printf("%s: the player could not open the clip\n", name);
        return;
    }
    std::printf("%s, %lld frames, view %dx%d\n", name, ours.frames, ViewSize.width(), ViewSize.height());
    std::printf(
        "  player  %6.2f s playing, %6.2f s processor, %.3f s per s; %lld shown, %lld late, %lld skipped, "
        "worst %lld ms late\n",
        ours.wall, ours.cpu, ours.cpu / ours.wall, ours.figures.shown, ours.figures.late,
        ours.figures.dropped, ours.figures.worstLateMs);
    Playback mpv;
    qint64 dropped = 0, delayed = 0;
    if (playInMpv(path, script, &mpv, &dropped, &delayed))
        std::printf("  mpv     %6.2f s playing, %6.2f s processor, %.3f s per s; %lld dropped, %lld delayed\n"
                    "  ratio player/mpv processor per second %.2f\n",
                    mpv.wall, mpv.cpu, mpv.cpu / mpv.wall, dropped, delayed,
                    (ours.cpu / ours.wall) / (mpv.cpu / mpv.wall));

    QList<double> self, mpvFirst, ffplayFirst;
    FirstPictureSplit split;
    for (int i = 0; i < 5; ++i) {
        QByteArray output;
        self << processSeconds(QCoreApplication::applicationFilePath(), {"--first-picture", path}, &output);
        addSplit(split, output, self.last());
        mpvFirst << processSeconds(
            QStringLiteral("mpv"),
            {"--no-config", "--ao=null", "--vo=x11", "--hwdec=no", "--frames=1", "--really-quiet",
             QStringLiteral("--geometry=%1x%2").arg(ViewSize.width()).arg(ViewSize.height()), path});
        ffplayFirst << processSeconds(QStringLiteral("ffplay"),
                                      {"-v", "quiet", "-an", "-autoexit", "-t", "0.04", "-x",
                                       QString::number(ViewSize.width()), "-y",
                                       QString::number(ViewSize.height()), path});
    }
    std::printf("  first picture, fresh process, median of 5: player %.0f ms, mpv %.0f ms (ratio %.2f), "
                "ffplay %.0f ms (ratio %.2f)\n",
                median(self) * 1e3, median(mpvFirst) * 1e3, median(self) / median(mpvFirst),
                median(ffplayFirst) * 1e3, median(self) / median(ffplayFirst));
    std::printf("  player's first picture, ms from launch (medians): main() %.0f, application ready %.0f, "
                "clip open %.0f, picture shown %.0f, process ended %.0f (of which the bench's check of "
                "the picture %.0f)\n",
                median(split.main), median(split.app), median(split.open), median(split.picture),
                median(split.exit), median(split.check));
}

} // namespace

int main(int argc, char **argv)
{
    const qint64 mainEntered = realtimeNs();
    qputenv("QT_LOGGING_RULES", "*.debug=false;*.info=false;default.info=true");
    QApplication app(argc, argv);
    Media::registerCodecDecoders();
    Media::registerCodecAudioDecoders();
    Media::registerMovContainer();
    if (argc > 2 && QByteArray(argv[1]) == "--first-picture")
        return firstPicture(QString::fromLocal8Bit(argv[2]), qgetenv(LaunchVariable).toLongLong(), mainEntered,
                            realtimeNs());
    if (QStandardPaths::findExecutable(QStringLiteral("mpv")).isEmpty()) {
        std::fprintf(stderr, "bench_playback: mpv is not installed (apt-get install mpv)\n");
        return 1;
    }
    const int seconds = argc > 1 ? qMax(1, atoi(argv[1])) : 20;
    // "h264" or "hevc" plays that clip alone.
    const QByteArray which = argc > 2 ? QByteArray(argv[2]) : QByteArray();
    QTemporaryDir dir;
    const QString script = dir.filePath(QStringLiteral("counters.lua"));
    QFile lua(script);
    if (!lua.open(QIODevice::WriteOnly) || lua.write(MpvCounters) < 0)
        return 1;
    lua.close();
    const QString length = QString::number(seconds);
    const QString h264 = dir.filePath(QStringLiteral("h264-1080.mov"));
    const QString hevc = dir.filePath(QStringLiteral("hevc10-2160.mov"));
    const bool madeH264 =
        which == "hevc" || ffmpeg({"-f", "lavfi", "-i", "testsrc2=size=1920x1080:rate=25", "-t", length,
                                   "-c:v", "libx264", "-pix_fmt", "yuv420p", "-g", "25", h264});
    const bool madeHevc =
        which == "h264" || ffmpeg({"-f", "lavfi", "-i", "testsrc2=size=3840x2160:rate=25", "-t", length,
                                   "-c:v", "libx265", "-preset", "ultrafast", "-x265-params",
                                   "log-level=error", "-pix_fmt", "yuv420p10le", "-tag:v", "hvc1", hevc});
    if (!madeH264 || !madeHevc) {
        std::fprintf(stderr, "bench_playback: ffmpeg could not make the clips\n");
        return 1;
    }
    double load[3] = {};
    if (getloadavg(load, 3) > 0)
        std::printf("load average %.2f %.2f %.2f\n", load[0], load[1], load[2]);
    if (which != "hevc")
        compare("1080p25 H.264", h264, script);
    if (which != "h264")
        compare("2160p25 HEVC 10-bit", hevc, script);
    if (getloadavg(load, 3) > 0)
        std::printf("load average %.2f %.2f %.2f\n", load[0], load[1], load[2]);
    return 0;
}
