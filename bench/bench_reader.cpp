// Frames per second of reading and decoding through the reading framework,
// beside the ffmpeg command line decoding the same files to nothing
// (`ffmpeg -i FILE -f null -`) in the same run:
//  - a 2160p 10-bit DPX sequence (the general reader, the image-sequence
//    stream and the DPX reader, to 8-bit `bgra` pictures);
//  - a one-hour 24-bit mono WAV (the WAV container and the PCM decoder,
//    to 16-bit samples), counted in frames of 1/25 s.
// The files are made in a temporary folder first. Run:
//   build/bench/bench_reader [dpx frames, default 24] [wav seconds, default 3600]
#include "media/reader/framestream.h"
#include "media/reader/reader.h"
#include "media/reader/uncompressedaudiostream.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>

namespace {

bool run(const QStringList &arguments, double *seconds = nullptr)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.setStandardOutputFile(QProcess::nullDevice());
    QElapsedTimer timer;
    timer.start();
    process.start(QStringLiteral("ffmpeg"), QStringList{"-hide_banner", "-loglevel", "error", "-nostdin", "-y"} + arguments);
    if (!process.waitForFinished(-1) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return false;
    if (seconds)
        *seconds = timer.nsecsElapsed() / 1e9;
    return true;
}

std::unique_ptr<Media::Reader> open(const QString &path, const Util::FileType &type)
{
    Media::OpenSpec spec;
    spec.setPrimary(path);
    spec.setFileType(type);
    std::unique_ptr<Media::Reader> reader = Media::Reader::create(spec);
    reader->setRawVideoEssence(false);
    if (!reader->initialize())
        return nullptr;
    return reader;
}

double readDpx(const QString &first, int *frames)
{
    QElapsedTimer timer;
    timer.start();
    std::unique_ptr<Media::Reader> reader = open(first, Util::FileType::dpx());
    if (!reader || !reader->frameStream())
        return -1;
    *frames = 0;
    const int count = reader->frameStream()->frameCount();
    while (*frames < count && !reader->frameStream()->getFrame().isNull())
        ++*frames;
    return timer.nsecsElapsed() / 1e9;
}

double readWav(const QString &path, qint64 *frames)
{
    QElapsedTimer timer;
    timer.start();
    std::unique_ptr<Media::Reader> reader = open(path, Util::FileType::wav());
    if (!reader || !reader->audioOutputStream())
        return -1;
    Media::UncompressedAudioStream *audio = reader->audioOutputStream();
    qint64 left = audio->duration().value_or(0);
    const int perFrame = audio->spec().sampleRate() / 25;
    *frames = 0;
    while (left > 0) {
        const int n = int(qMin<qint64>(left, perFrame));
        if (audio->getAudio(n).isNull())
            return -1;
        left -= n;
        ++*frames;
    }
    return timer.nsecsElapsed() / 1e9;
}

void report(const char *what, double frames, double ours, double theirs)
{
    std::printf("%-28s %10.1f fps  ffmpeg %10.1f fps  ratio (ours/ffmpeg) %.2f\n", what, frames / ours,
                frames / theirs, theirs / ours);
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_LOGGING_RULES", "*.debug=false;*.info=false");
    QCoreApplication app(argc, argv);
    const int dpxFrames = argc > 1 ? QString(argv[1]).toInt() : 24;
    const int wavSeconds = argc > 2 ? QString(argv[2]).toInt() : 3600;
    QTemporaryDir dir;
    std::printf("making %d frames of 2160p DPX and %d s of 24-bit WAV in %s\n", dpxFrames, wavSeconds,
                qPrintable(dir.path()));
    const QString pattern = dir.filePath("uhd_%04d.dpx");
    const QString wav = dir.filePath("hour.wav");
    if (!run({"-f", "lavfi", "-i", "testsrc2=size=3840x2160:rate=24", "-frames:v", QString::number(dpxFrames),
              "-pix_fmt", "gbrp10be", "-f", "image2", pattern})
        || !run({"-f", "lavfi", "-i", "sine=sample_rate=48000:frequency=440", "-t", QString::number(wavSeconds),
                 "-c:a", "pcm_s24le", wav})) {
        std::fprintf(stderr, "bench_reader: ffmpeg could not make the files\n");
        return 1;
    }

    int frames = 0;
    const double ours = readDpx(dir.filePath("uhd_0001.dpx"), &frames);
    double theirs = 0;
    if (ours < 0 || !run({"-i", pattern, "-f", "null", "-"}, &theirs)) {
        std::fprintf(stderr, "bench_reader: the DPX sequence did not read\n");
        return 1;
    }
    report("2160p 10-bit DPX sequence", frames, ours, theirs);

    qint64 audioFrames = 0;
    const double oursWav = readWav(wav, &audioFrames);
    double theirsWav = 0;
    if (oursWav < 0 || !run({"-i", wav, "-f", "null", "-"}, &theirsWav)) {
        std::fprintf(stderr, "bench_reader: the WAV file did not read\n");
        return 1;
    }
    report("1 h 24-bit WAV (1/25 s frames)", double(audioFrames), oursWav, theirsWav);
    return 0;
}
