// The QuickTime reader on a one-hour MOV (25 fps H.264 with 48 kHz stereo PCM
// and a timecode track), beside ffprobe on the same file in the same run:
//  - open + first frame: the QuickTime container opened (the whole index
//    read) and the first video packet read, against ffprobe reading the
//    first video packet (`-read_intervals %+#1`);
//  - sample lookups: the byte range of every video frame and of every sound
//    packet through the tracks, against ffprobe listing the position and
//    size of every packet of the file.
// The file is made in a temporary folder first (10 s encoded, then looped by
// stream copy). Run:
//   build/bench/bench_mov [minutes, default 60] [rounds, default 3]
#include "media/reader/mov/audiotrack.h"
#include "media/reader/mov/movcontainer.h"
#include "media/reader/mov/movreader.h"
#include "media/reader/mov/videotrack.h"
#include "media/reader/videostream.h"
#include "util/filetype.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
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

bool ffmpeg(const QStringList &arguments)
{
    return run("ffmpeg", QStringList{"-hide_banner", "-loglevel", "error", "-nostdin", "-y"} + arguments);
}

//! Seconds for the container to open the file and hand out its first frame.
double openAndFirstFrame(const QString &path)
{
    QElapsedTimer timer;
    timer.start();
    Media::OpenSpec spec;
    spec.setPrimary(path);
    spec.setFileType(Util::FileType::mov());
    Media::MovContainer container(spec);
    if (!container.initialize() || container.videoStreamCount() < 1)
        return -1;
    if (Media::Stream::isEmpty(container.videoStream(0)->getData()))
        return -1;
    return timer.nsecsElapsed() / 1e9;
}

//! Seconds to look up the byte range of every frame and sound packet.
double lookups(const Mov::Reader &reader, qint64 *count)
{
    QElapsedTimer timer;
    timer.start();
    qint64 sum = 0;
    *count = 0;
    for (const Mov::VideoTrack *video : reader.videoTracks()) {
        const qint64 frames = video->frameCount();
        for (qint64 f = 0; f < frames; ++f)
            sum += video->rangeOfFrame(f).length();
        *count += frames;
    }
    for (const Mov::AudioTrack *audio : reader.audioTracks()) {
        const qint64 frames = audio->audioFrameCount();
        for (qint64 f = 0; f < frames; f += 1920) {
            qint64 obtained = 0;
            sum += audio->rangeOfFrames(f, 1920, obtained).length();
            ++*count;
        }
    }
    if (sum <= 0)
        return -1;
    return timer.nsecsElapsed() / 1e9;
}

void report(const char *what, double ours, double theirs)
{
    std::printf("%-34s ours %9.4f s  ffprobe %9.4f s  ratio (ffprobe/ours) %.1f\n", what, ours, theirs,
                theirs / ours);
}

double best(double a, double b)
{
    return a < 0 ? b : std::min(a, b);
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_LOGGING_RULES", "*.debug=false;*.info=false");
    QCoreApplication app(argc, argv);
    const int minutes = argc > 1 ? QString(argv[1]).toInt() : 60;
    const int rounds = argc > 2 ? qMax(1, QString(argv[2]).toInt()) : 3;
    QTemporaryDir dir;
    const QString piece = dir.filePath("piece.mov");
    const QString hour = dir.filePath("hour.mov");
    std::printf("making a %d min MOV in %s\n", minutes, qPrintable(dir.path()));
    if (!ffmpeg({"-f", "lavfi", "-i", "testsrc=size=320x180:rate=25", "-f", "lavfi", "-i",
                 "sine=sample_rate=48000", "-t", "10", "-map", "0:v", "-map", "1:a", "-c:v", "libx264", "-preset",
                 "ultrafast", "-g", "25", "-c:a", "pcm_s16le", "-ac", "2", piece})
        || !ffmpeg({"-stream_loop", QString::number(minutes * 6 - 1), "-i", piece, "-map", "0", "-c", "copy",
                    "-timecode", "10:00:00:00", hour})) {
        std::fprintf(stderr, "bench_mov: ffmpeg could not make the file\n");
        return 1;
    }

    double ours = -1, theirs = -1;
    for (int i = 0; i < rounds; ++i) {
        double t = 0;
        const double o = openAndFirstFrame(hour);
        if (o < 0 || !run("ffprobe", {"-v", "error", "-select_streams", "v:0", "-read_intervals", "%+#1",
                                      "-show_entries", "packet=pos,size", hour},
                          &t)) {
            std::fprintf(stderr, "bench_mov: the file did not open\n");
            return 1;
        }
        ours = best(ours, o);
        theirs = best(theirs, t);
    }
    report("open + first frame", ours, theirs);

    QFile file(hour);
    if (!file.open(QIODevice::ReadOnly))
        return 1;
    const Mov::Reader reader(&file);
    qint64 count = 0;
    ours = theirs = -1;
    for (int i = 0; i < rounds; ++i) {
        double t = 0;
        const double o = lookups(reader, &count);
        if (o < 0 || !run("ffprobe", {"-v", "error", "-show_entries", "packet=pos,size", hour}, &t)) {
            std::fprintf(stderr, "bench_mov: the lookups failed\n");
            return 1;
        }
        ours = best(ours, o);
        theirs = best(theirs, t);
    }
    std::printf("%lld lookups\n", static_cast<long long>(count));
    report("byte range of every packet", ours, theirs);
    return 0;
}
