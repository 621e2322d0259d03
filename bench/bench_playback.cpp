// Real-time playback through the player widget beside mpv, on the same files
// and the same view size, in the same minutes, ours and mpv's taking turns
// for a number of rounds (medians):
//  - processor time (user + system, the whole process) per second of playback,
//    with the OpenGL view against mpv's OpenGL output (`--vo=gpu --gpu-sw`),
//    and without a view (the pacing thread keeping every picture as the
//    widget does) against `--vo=null`; beside each, the X server's processor
//    time per second over the same run (its share of drawing either side),
//  - pictures painted, replaced unseen, late (more than one frame period) and
//    skipped, against mpv's delayed and dropped frames,
//  - time from opening a clip to its first picture, each side a fresh process:
//    this program started again for one picture, mpv and ffplay stopping after
//    their first frame; ours split into the steps from its launch (libraries
//    loaded, application ready, clip open, picture shown, process ended).
// The clips (1080p25 ProRes 422 HQ, DNxHR SQ and H.264, 1080p50 and 720p59.94
// H.264, 2160p25 10-bit HEVC from x265) are made in a temporary folder first. mpv is a Debian package
// (`apt-get install mpv`). Both sides draw with OpenGL in software (Mesa) on
// a display without a GPU. Run on a display (`xvfb-run -s "-screen 0
// 1920x1080x24"`), pinned when the machine is shared (`taskset -c 4-7`, the X
// server started under it too):
//   build/bench/bench_playback [seconds of each clip, default 20]
//       [prores] [dnxhr] [h264] [h264-50] [h264-5994] [hevc] [--rounds N] [--first-picture] [--no-sound]
// It ends with a table of the clips side by side. bench/playback-vs-mpv.sh
// does all of that in one command: builds it, starts the display and pins both.
// The first-picture figures (five fresh processes of each side) are taken
// with --first-picture only.
#include "benchcontrol.h"
#include "media/picturepool.h"
#include "media/reader/codec/codecaudiodecoders.h"
#include "media/reader/codec/codecdecoders.h"
#include "media/reader/dnx/dnxdecoders.h"
#include "media/reader/ffmpeg/ffmpegformats.h"
#include "media/reader/framestream.h"
#include "media/reader/mov/movcontainer.h"
#include "player/mediainput.h"
#include "player/mediaplayerthread.h"
#include "player/mediaplayerwidget.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <sys/resource.h>
#include <unistd.h>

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

// The X server of the display: its processor time is what drawing costs
// beyond either process's own.
qint64 xServerPid()
{
    // A server started with -displayfd has no display in its command line:
    // whoever started it names it.
    const qint64 named = qgetenv("BENCH_X_SERVER_PID").toLongLong();
    if (named > 0)
        return named;
    QByteArray display = qgetenv("DISPLAY");
    display = display.mid(display.indexOf(':'));
    const int dot = display.indexOf('.');
    if (dot > 0)
        display.truncate(dot);
    const QDir proc(QStringLiteral("/proc"));
    for (const QString &entry : proc.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool number = false;
        const qint64 pid = entry.toLongLong(&number);
        if (!number)
            continue;
        QFile file(proc.filePath(entry + QStringLiteral("/cmdline")));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QList<QByteArray> arguments = file.readAll().split('\0');
        if (arguments.isEmpty() || !(arguments.first().endsWith("Xvfb") || arguments.first().endsWith("Xorg")))
            continue;
        if (arguments.contains(display))
            return pid;
    }
    return -1;
}

double processCpuSeconds(qint64 pid)
{
    QFile file(QStringLiteral("/proc/%1/stat").arg(pid));
    if (pid <= 0 || !file.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray text = file.readAll();
    // The fields after the command's closing parenthesis: utime and stime
    // are the 14th and 15th of the whole line.
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13)
        return 0;
    return (fields[11].toLongLong() + fields[12].toLongLong()) / double(sysconf(_SC_CLK_TCK));
}

struct Playback {
    double wall = 0;
    // From the clip opened to its end (mpv's own measure, without its start).
    double playing = 0;
    double cpu = 0;
    double xCpu = 0;
    MediaPlayerThread::PacingFigures figures;
    MediaPlayerWidget::PictureFigures pictures;
    qint64 frames = 0;
};

// The pacing thread in real time without a view: each picture is kept as the
// widget keeps it, and dropped.
class KeepingSink : public PictureSink
{
public:
    void offerPicture(const Media::Picture &picture) override { pool.keep(picture); }
    Media::PicturePool pool;
};

bool playWithoutView(const QString &path, Playback *result)
{
    MediaInput *input = MediaInput::createForFiles(QUrl::fromLocalFile(path), {});
    if (!input->init()) {
        delete input;
        return false;
    }
    BenchControl player(input);
    result->frames = player.frameCount();
    KeepingSink sink;
    MediaPlayerThread thread(nullptr, nullptr, &sink);
    thread.setControlInterface(&player);
    QElapsedTimer wall;
    const double cpuBefore = cpuSeconds(RUSAGE_SELF);
    wall.start();
    thread.addCommand({MediaPlayerThread::Command::SetSpeed, 1});
    const int last = int(result->frames) - 1;
    while (wall.elapsed() < 500 || thread.speed() != 0 || player.currentFrame() != last)
        QThread::msleep(20);
    result->wall = wall.nsecsElapsed() / 1e9;
    result->playing = result->wall;
    result->cpu = cpuSeconds(RUSAGE_SELF) - cpuBefore;
    result->figures = thread.figures();
    thread.setControlInterface(nullptr);
    thread.shutdown();
    return true;
}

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
    const qint64 xServer = xServerPid();
    // Processor time from the clip's opening, as mpv's is of its whole run.
    const double cpuBefore = cpuSeconds(RUSAGE_SELF);
    const double xBefore = processCpuSeconds(xServer);
    widget.setControlInterface(&player);
    // The clip opens with its first picture on the screen before it is
    // played, as a logger meets it (and as mpv sets up its output before its
    // clock starts): the view's first paint, which makes its context and
    // compiles its programs, is not part of the run.
    widget.playerThread()->addCommand({MediaPlayerThread::Command::JumpTo, 0});
    QElapsedTimer opened;
    opened.start();
    while (widget.pictureFigures().shown < 1 && opened.elapsed() < 10000) {
        QCoreApplication::processEvents();
        QThread::msleep(2);
    }
    QElapsedTimer wall;
    wall.start();
    widget.playerThread()->resetFigures();
    widget.resetPictureFigures();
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
    result->playing = result->wall;
    result->cpu = cpuSeconds(RUSAGE_SELF) - cpuBefore;
    result->xCpu = processCpuSeconds(xServer) - xBefore;
    result->figures = widget.playerThread()->figures();
    result->pictures = widget.pictureFigures();
    widget.setControlInterface(nullptr);
    return true;
}

// mpv's own counters, printed by a script when playback ends.
// Dropped frames are the output's and the decoder's together (mpv drops at
// either to keep up). Late pictures are counted as the player counts its
// own: a picture shown more than one frame period after its time, here by
// how far the picture behind the sound was when mpv showed it (the sound
// track keeps mpv's clock). The script sees that distance only when it
// changes and may miss some while mpv is busy, so the count is a floor; the
// worst distance is kept beside it. The time from the clip opened to its end
// tells a run slowed down below real time.
const char *const MpvCounters = R"(local loaded = nil
local late = 0
local worst = 0
local period = 0.04
mp.register_event("file-loaded", function()
  loaded = mp.get_time()
  local fps = mp.get_property_number("container-fps", 25)
  if fps and fps > 0 then period = 1 / fps end
end)
mp.observe_property("avsync", "number", function(_, behind)
  if not behind then return end
  if behind > period then late = late + 1 end
  if behind > worst then worst = behind end
end)
mp.register_event("end-file", function()
  local dropped = mp.get_property_number("frame-drop-count", 0) + mp.get_property_number("decoder-frame-drop-count", 0)
  io.stderr:write(string.format("bench-counters %d %d %.3f %d %.0f %d\n", dropped,
                                mp.get_property_number("vo-delayed-frame-count", 0),
                                loaded and (mp.get_time() - loaded) or 0, late, worst * 1000,
                                mp.get_property_number("mistimed-frame-count", 0)))
end))";

struct MpvCounts
{
    qint64 dropped = 0, delayed = 0, late = 0, worstLateMs = 0, mistimed = 0;
};

// With `output` "gpu" mpv draws with OpenGL (in software without a GPU),
// with "null" it decodes and paces without drawing.
bool playInMpv(const QString &path, const QString &script, const QString &output, Playback *result,
               MpvCounts *counts)
{
    QProcess process;
    const double cpuBefore = cpuSeconds(RUSAGE_CHILDREN);
    const qint64 xServer = xServerPid();
    const double xBefore = processCpuSeconds(xServer);
    QElapsedTimer wall;
    wall.start();
    QStringList arguments{"--no-config", "--ao=null", "--vo=" + output, "--hwdec=no", "--really-quiet",
                          "--osc=no", QStringLiteral("--geometry=%1x%2").arg(ViewSize.width()).arg(ViewSize.height()),
                          "--script=" + script, path};
    if (output == QLatin1String("gpu"))
        arguments.prepend(QStringLiteral("--gpu-sw"));
    process.start(QStringLiteral("mpv"), arguments);
    if (!process.waitForFinished(-1) || process.exitStatus() != QProcess::NormalExit)
        return false;
    result->wall = wall.nsecsElapsed() / 1e9;
    result->cpu = cpuSeconds(RUSAGE_CHILDREN) - cpuBefore;
    result->xCpu = processCpuSeconds(xServer) - xBefore;
    for (const QByteArray &line : process.readAllStandardError().split('\n')) {
        if (line.startsWith("bench-counters ")) {
            const QList<QByteArray> parts = line.split(' ');
            counts->dropped = parts.value(1).toLongLong();
            counts->delayed = parts.value(2).toLongLong();
            result->playing = parts.value(3).toDouble();
            counts->late = parts.value(4).toLongLong();
            counts->worstLateMs = parts.value(5).toLongLong();
            counts->mistimed = parts.value(6).toLongLong();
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

void printLoad()
{
    double load[3] = {};
    if (getloadavg(load, 3) > 0)
        std::printf("  load average %.2f %.2f %.2f\n", load[0], load[1], load[2]);
}

// One clip's medians over the rounds, for the closing table. Processor
// time is per second of the clip: the same work on either side, whether a
// side played it in real time or slowed down.
struct Row
{
    QString name;
    double view = -1, viewX = -1, viewPlaying = -1, gpu = -1, gpuX = -1, gpuPlaying = -1;
    double bare = -1, bareX = -1, barePlaying = -1, null = -1, nullX = -1, nullPlaying = -1;
    double skipped = -1, late = -1, unseen = -1, painted = -1, bareSkipped = -1, bareLate = -1;
    double dropped = -1, nullDropped = -1, mpvLate = -1, nullLate = -1;
    qint64 frames = 0;
    double loadBefore = 0, loadAfter = 0;
};

double loadNow()
{
    double load[3] = {};
    return getloadavg(load, 3) > 0 ? load[0] : -1;
}

void compare(const char *name, const QString &path, double rate, const QString &script, int rounds,
             bool firstPictures, Row *row)
{
    std::printf("%s, view %dx%d, %d rounds (medians)\n", name, ViewSize.width(), ViewSize.height(), rounds);
    printLoad();
    row->name = QString::fromLatin1(name);
    row->loadBefore = loadNow();
    QList<double> view, viewX, viewPlaying, gpu, gpuX, gpuPlaying, bare, barePlaying, null, nullPlaying;
    QList<double> skipped, late, unseen, painted, bareSkipped, bareLate, mpvDropped, mpvNullDropped, mpvLate,
        mpvNullLate;
    for (int round = 0; round < rounds; ++round) {
        Playback ours, noView, mpvGpu, mpvNull;
        MpvCounts gpuCounts, nullCounts;
        if (!playInWidget(path, &ours) || !playWithoutView(path, &noView)) {
            std::printf("%s: the player could not open the clip\n", name);
            return;
        }
        const bool mpvRan = playInMpv(path, script, QStringLiteral("gpu"), &mpvGpu, &gpuCounts)
                            && playInMpv(path, script, QStringLiteral("null"), &mpvNull, &nullCounts);
        const double clip = ours.frames / rate;
        std::printf("  round %d, %lld frames; processor time per second of the clip\n", round + 1, ours.frames);
        std::printf("    player, OpenGL view   played in %6.2f s, %.3f s/s, X server %.3f s/s; %lld offered, "
                    "%lld painted, %lld replaced unseen, %lld late, %lld skipped, worst %lld ms late, "
                    "%lld fresh blocks\n",
                    ours.playing, ours.cpu / clip, ours.xCpu / clip, ours.pictures.offered, ours.pictures.shown,
                    ours.pictures.unseen, ours.figures.late, ours.figures.dropped, ours.figures.worstLateMs,
                    ours.pictures.freshBlocks);
        std::printf("    player, no view       played in %6.2f s, %.3f s/s; %lld handed over, %lld late, "
                    "%lld skipped\n",
                    noView.playing, noView.cpu / clip, noView.figures.shown, noView.figures.late,
                    noView.figures.dropped);
        view << ours.cpu / clip;
        viewX << ours.xCpu / clip;
        viewPlaying << ours.playing;
        bare << noView.cpu / clip;
        barePlaying << noView.playing;
        skipped << double(ours.figures.dropped);
        late << double(ours.figures.late);
        unseen << double(ours.pictures.unseen);
        painted << double(ours.pictures.shown);
        bareSkipped << double(noView.figures.dropped);
        bareLate << double(noView.figures.late);
        row->frames = ours.frames;
        if (mpvRan) {
            std::printf("    mpv --vo=gpu --gpu-sw played in %6.2f s (%.2f s with its start), %.3f s/s, X server "
                        "%.3f s/s; %lld dropped, %lld late (at least), worst %lld ms late, %lld delayed, "
                        "%lld mistimed\n",
                        mpvGpu.playing, mpvGpu.wall, mpvGpu.cpu / clip, mpvGpu.xCpu / clip, gpuCounts.dropped,
                        gpuCounts.late, gpuCounts.worstLateMs, gpuCounts.delayed, gpuCounts.mistimed);
            std::printf("    mpv --vo=null         played in %6.2f s (%.2f s with its start), %.3f s/s; "
                        "%lld dropped, %lld late (at least), worst %lld ms late\n",
                        mpvNull.playing, mpvNull.wall, mpvNull.cpu / clip, nullCounts.dropped, nullCounts.late,
                        nullCounts.worstLateMs);
            gpu << mpvGpu.cpu / clip;
            gpuX << mpvGpu.xCpu / clip;
            gpuPlaying << mpvGpu.playing;
            null << mpvNull.cpu / clip;
            nullPlaying << mpvNull.playing;
            mpvDropped << double(gpuCounts.dropped);
            mpvNullDropped << double(nullCounts.dropped);
            mpvLate << double(gpuCounts.late);
            mpvNullLate << double(nullCounts.late);
        }
        std::fflush(stdout);
    }
    row->view = median(view);
    row->viewX = median(viewX);
    row->viewPlaying = median(viewPlaying);
    row->gpu = median(gpu);
    row->gpuX = median(gpuX);
    row->gpuPlaying = median(gpuPlaying);
    row->bare = median(bare);
    row->barePlaying = median(barePlaying);
    row->null = median(null);
    row->nullPlaying = median(nullPlaying);
    row->skipped = median(skipped);
    row->late = median(late);
    row->unseen = median(unseen);
    row->painted = median(painted);
    row->bareSkipped = median(bareSkipped);
    row->bareLate = median(bareLate);
    row->dropped = median(mpvDropped);
    row->nullDropped = median(mpvNullDropped);
    row->mpvLate = median(mpvLate);
    row->nullLate = median(mpvNullLate);
    row->loadAfter = loadNow();
    printLoad();
    if (!firstPictures)
        return;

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

// The clips side by side: processor time (user and system, the whole
// process) per second of the clip, the X server's beside it, the ratio to
// mpv, the time each side took to play the clip, and the pictures each side
// did not show in time (medians of the rounds).
void printTable(const QList<Row> &rows, int rounds, int seconds, bool sound)
{
    std::printf("\nSide by side, medians of %d alternating rounds of %d s clips%s; s/s = processor seconds per second "
                "of the clip (X = the X server's); played = seconds from start to end\n\n",
                rounds, seconds, sound ? " with a sound track" : " without sound");
    std::printf("| clip | player, GL view: s/s (X), played | mpv --vo=gpu --gpu-sw: s/s (X), played | ratio (with X) |"
                " player, no view: s/s, played | mpv --vo=null: s/s, played | ratio |"
                " player, GL view: skipped / late / replaced unseen (painted) | mpv gpu: dropped / late |"
                " no view: skipped / late | mpv null: dropped / late | load (1 min) |\n");
    std::printf("|---|---|---|---|---|---|---|---|---|---|---|---|\n");
    for (const Row &r : rows) {
        std::printf("| %s | %.3f (%.3f), %.1f s | %.3f (%.3f), %.1f s | %.2fx (%.2fx) | %.3f, %.1f s | %.3f, %.1f s |"
                    " %.2fx | %.0f / %.0f / %.0f (%.0f of %lld) | %.0f / %.0f | %.0f / %.0f | %.0f / %.0f |"
                    " %.1f-%.1f |\n",
                    qPrintable(r.name), r.view, r.viewX, r.viewPlaying, r.gpu, r.gpuX, r.gpuPlaying, r.view / r.gpu,
                    (r.view + r.viewX) / (r.gpu + r.gpuX), r.bare, r.barePlaying, r.null, r.nullPlaying,
                    r.bare / r.null, r.skipped, r.late, r.unseen, r.painted, r.frames, r.dropped, r.mpvLate,
                    r.bareSkipped, r.bareLate, r.nullDropped, r.nullLate, r.loadBefore, r.loadAfter);
    }
    std::fflush(stdout);
}

} // namespace

int main(int argc, char **argv)
{
    const qint64 mainEntered = realtimeNs();
    qputenv("QT_LOGGING_RULES", "*.debug=false;*.info=false;default.info=true");
    QApplication app(argc, argv);
    Media::registerCodecDecoders();
    Media::registerCodecAudioDecoders();
    Media::registerDnxDecoders();
    Media::registerMovContainer();
    Media::registerFfmpegFormats();
    if (argc > 2 && QByteArray(argv[1]) == "--first-picture")
        return firstPicture(QString::fromLocal8Bit(argv[2]), qgetenv(LaunchVariable).toLongLong(), mainEntered,
                            realtimeNs());
    if (QStandardPaths::findExecutable(QStringLiteral("mpv")).isEmpty()) {
        std::fprintf(stderr, "bench_playback: mpv is not installed (apt-get install mpv)\n");
        return 1;
    }
    int seconds = 20;
    int rounds = 3;
    bool firstPictures = false;
    bool sound = true;
    QList<QByteArray> which;
    for (int i = 1; i < argc; ++i) {
        const QByteArray arg(argv[i]);
        if (arg == "--rounds" && i + 1 < argc)
            rounds = qBound(1, atoi(argv[++i]), 99);
        else if (arg == "--first-picture")
            firstPictures = true;
        else if (arg == "--no-sound")
            sound = false;
        else if (arg.toInt() > 0)
            seconds = arg.toInt();
        else
            which << arg;
    }
    QTemporaryDir dir;
    const QString script = dir.filePath(QStringLiteral("counters.lua"));
    QFile lua(script);
    if (!lua.open(QIODevice::WriteOnly) || lua.write(MpvCounters) < 0)
        return 1;
    lua.close();
    const QString length = QString::number(seconds);
    struct Clip {
        const char *key;
        const char *name;
        const char *file;
        const char *size;
        //! Frames per second as ffmpeg takes it, and its value.
        const char *rate;
        double fps;
        QStringList codec;
    };
    const QList<Clip> clips{
        {"prores", "1080p25 ProRes 422 HQ 10-bit", "prores-1080.mov", "1920x1080", "25", 25.0,
         {"-c:v", "prores_ks", "-profile:v", "3", "-pix_fmt", "yuv422p10le"}},
        {"dnxhr", "1080p25 DNxHR SQ", "dnxhr-1080.mov", "1920x1080", "25", 25.0,
         {"-c:v", "dnxhd", "-profile:v", "dnxhr_sq", "-pix_fmt", "yuv422p"}},
        {"h264", "1080p25 H.264", "h264-1080.mov", "1920x1080", "25", 25.0,
         {"-c:v", "libx264", "-pix_fmt", "yuv420p", "-g", "25"}},
        // Camera rates: a picture every 20 ms and every 16.7 ms.
        {"h264-50", "1080p50 H.264", "h264-1080p50.mov", "1920x1080", "50", 50.0,
         {"-c:v", "libx264", "-pix_fmt", "yuv420p", "-g", "50"}},
        {"h264-5994", "720p59.94 H.264", "h264-720p5994.mov", "1280x720", "60000/1001", 60000.0 / 1001,
         {"-c:v", "libx264", "-pix_fmt", "yuv420p", "-g", "60"}},
        {"hevc", "2160p25 HEVC 10-bit", "hevc10-2160.mov", "3840x2160", "25", 25.0,
         {"-c:v", "libx265", "-preset", "ultrafast", "-x265-params", "log-level=error", "-pix_fmt", "yuv420p10le",
          "-tag:v", "hvc1"}},
    };
    QList<Row> rows;
    for (const Clip &clip : clips) {
        if (!which.isEmpty() && !which.contains(clip.key))
            continue;
        const QString path = dir.filePath(QString::fromLatin1(clip.file));
        // A sound track, as the clips a logger meets have: it keeps mpv to
        // real time (it drops late pictures instead of slowing down), as the
        // player keeps to its frame clock.
        const QStringList audio = sound ? QStringList{"-f", "lavfi", "-i", "sine=frequency=1000:sample_rate=48000",
                                                      "-c:a", "pcm_s16le", "-ac", "2"}
                                        : QStringList();
        const QStringList audioInput = audio.mid(0, 4);
        const QStringList audioCodec = audio.mid(4);
        const QString source =
            QStringLiteral("testsrc2=size=%1:rate=%2").arg(QLatin1String(clip.size), QLatin1String(clip.rate));
        if (!ffmpeg(QStringList{"-f", "lavfi", "-i", source}
                    + audioInput + QStringList{"-t", length} + clip.codec + audioCodec + QStringList{path})) {
            std::fprintf(stderr, "bench_playback: ffmpeg could not make %s\n", clip.name);
            return 1;
        }
        rows << Row();
        compare(clip.name, path, clip.fps, script, rounds, firstPictures, &rows.last());
    }
    printTable(rows, rounds, seconds, sound);
    return 0;
}
