// Frames per second from a file to a shown picture through the player: the
// frame input decodes, the pacing thread (with a clock that never waits)
// fetches every frame, and each picture is copied and turned into the RGB
// image a view shows, as the player widget does with every picture it is
// handed. Beside it, in the same run, the ffmpeg command line decoding the
// same file to nothing (`ffmpeg -i FILE -f null -`), and mpv --vo=null when
// it is installed. The files are made in a temporary folder first. Run:
//   build/bench/bench_player [seconds of each clip, default 10]
#include "media/reader/codec/codecaudiodecoders.h"
#include "media/reader/codec/codecdecoders.h"
#include "media/reader/dnx/dnxdecoders.h"
#include "media/reader/mov/movcontainer.h"
#include "player/controlinterface.h"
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

namespace {

bool run(const QString &program, const QStringList &arguments, double *seconds = nullptr)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.setStandardOutputFile(QProcess::nullDevice());
    QElapsedTimer timer;
    timer.start();
    process.start(program, arguments);
    if (!process.waitForFinished(-1) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return false;
    if (seconds)
        *seconds = timer.nsecsElapsed() / 1e9;
    return true;
}

bool ffmpeg(const QStringList &arguments, double *seconds = nullptr)
{
    return run(QStringLiteral("ffmpeg"),
               QStringList{"-hide_banner", "-loglevel", "error", "-nostdin", "-y"} + arguments, seconds);
}

// Never waits: frames go as fast as they decode.
class NoWaitClock : public PacingClock
{
public:
    void sleep(int) override {}
};

// What the player widget does with each picture it is handed: a copy that
// owns its pixels, then the RGB image the view paints.
class ShowingSink : public PictureSink
{
public:
    void offerPicture(const Media::Picture &picture) override
    {
        const Media::OwnedPicture copy = copyOf(picture);
        if (!copy.isNull() && !copy.picture().toQImage().isNull())
            ++shown;
    }
    std::atomic<int> shown{0};
};

class BenchPlayer : public ControlInterface
{
public:
    BenchPlayer(MediaInput *input) : ControlInterface(nullptr)
    {
        setInput(input);
        setFrameCount(input->frameCount());
    }
    bool isLive() override { return false; }
    State state() override { return Stopped; }
    bool isPlaying() override { return false; }
    double speed() override { return 1.0; }
    Media::FrameRate frameRate() override { return Media::FrameRate(25, 1, false); }
    void toStart() override {}
    void toEnd() override {}
    void rewind() override {}
    void forward() override {}
    void framesBack(int) override {}
    void framesForward(int) override {}
    void stop() override {}
    void play() override {}
    void shuttle(double) override {}
    void seek(const Media::Timecode &) override {}
    void jog(int) override {}
};

double playThrough(const QString &path, int *frames)
{
    QElapsedTimer timer;
    timer.start();
    MediaInput *input = MediaInput::createForFiles(QUrl::fromLocalFile(path), {});
    if (!input->init()) {
        delete input;
        return -1;
    }
    BenchPlayer player(input);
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
    *frames = sink.shown;
    thread.setControlInterface(nullptr);
    thread.shutdown();
    return seconds;
}

void compare(const char *name, const QString &path)
{
    int frames = 0;
    const double player = playThrough(path, &frames);
    double reference = 0;
    const bool ffmpegRan = ffmpeg({"-i", path, "-an", "-f", "null", "-"}, &reference);
    std::printf("%-28s player %4d frames %7.1f fps", name, frames, player > 0 ? frames / player : 0.0);
    if (ffmpegRan)
        std::printf(" | ffmpeg -f null %7.1f fps | ratio %.2f", frames / reference,
                    player > 0 ? (frames / player) / (frames / reference) : 0.0);
    double mpv = 0;
    if (!QStandardPaths::findExecutable(QStringLiteral("mpv")).isEmpty()
        && run(QStringLiteral("mpv"), {"--no-config", "--vo=null", "--ao=null", "--untimed", "--really-quiet", path},
               &mpv))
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
    QTemporaryDir dir;
    const QString h264 = dir.filePath(QStringLiteral("h264-1080.mov"));
    const QString dnxhr = dir.filePath(QStringLiteral("dnxhr-1080.mov"));
    const QString length = QString::number(seconds);
    if (!ffmpeg({"-f", "lavfi", "-i", "testsrc2=size=1920x1080:rate=25", "-t", length, "-c:v", "libx264", "-pix_fmt",
                 "yuv420p", "-g", "25", h264})
        || !ffmpeg({"-f", "lavfi", "-i", "testsrc2=size=1920x1080:rate=25", "-t", length, "-c:v", "dnxhd",
                    "-profile:v", "dnxhr_sq", "-pix_fmt", "yuv422p", dnxhr})) {
        std::fprintf(stderr, "bench_player: ffmpeg could not make the clips\n");
        return 1;
    }
    qputenv("QT_LOGGING_RULES", "*.debug=false;*.info=false");
    compare("1080p25 H.264", h264);
    compare("1080p25 DNxHR SQ", dnxhr);
    return 0;
}
