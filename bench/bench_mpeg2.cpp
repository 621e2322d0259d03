// Seconds for 100 random frame seeks with decoding in a 10-minute MPEG-2
// transport stream (made at start, small pictures) through the MPEG-2
// container and decoder as the reader drives them (GOP index built on the
// way), beside libavformat/libavcodec doing the same in this process
// (av_seek_frame back to a key frame, decode forward to the frame; once as a
// plain loop that may end on another picture, and once exact: a GOP further
// back while it misses) and
// beside the ffmpeg command line seeking (-ss, a process per seek). Each
// figure is the median of three runs (the command line runs once) of
// processor time (user and system; decoding on one thread on both sides),
// which other load on a shared machine disturbs far less than real time;
// the command line's figure is real time.
//
// Usage: bench_mpeg2 [video minutes] [--in-process] [--file PATH] [--ours] [--runs N]
//   10 minutes by default; --in-process leaves the command line out;
//   --file keeps the stream at PATH (made there when missing), so that a
//   profile of several runs need not include making it; --ours runs only
//   our side (for a profile); --runs sets the runs (3 by default).

#include "media/reader/codec/avcodecstream.h"
#include "media/reader/codec/demuxrecords.h"
#include "media/reader/codec/mpeg2container.h"
#include "media/reader/codec/mpeg2decoder.h"
#include "media/reader/videostream.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

#include <sys/resource.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

using namespace Media;

namespace {

constexpr int Rate = 25;

void quiet(QtMsgType, const QMessageLogContext &, const QString &) {}

bool ffmpeg(const QStringList &args)
{
    QProcess p;
    p.start("ffmpeg", QStringList{"-hide_banner", "-nostdin", "-y", "-loglevel", "error"} + args);
    p.waitForFinished(-1);
    return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

double processCpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

double median(QList<double> v)
{
    std::sort(v.begin(), v.end());
    return v.isEmpty() ? 0 : v[v.size() / 2];
}

//! Seeks and decodes through our classes; the pictures decoded in `pictures`.
double oursSeconds(const QString &path, const QList<int> &frames, int &pictures, double &open, DemuxTraffic &seeking)
{
    OpenSpec spec;
    spec.setPrimary(path);
    spec.setFileType(Util::FileType::mpegTs());
    const double cpu = processCpuSeconds();
    Mpeg2Container container(spec);
    if (!container.initialize())
        return 0;
    Mpeg2Decoder decoder(container.encoding());
    VideoStream *stream = container.videoStream(0);
    int state = decoder.initialize();
    while (state == VideoDecoder::NeedsData) {
        const Mem::Section data = stream->getData();
        if (Stream::isEmpty(data))
            break;
        int used = int(data.size());
        state = decoder.initializeWithData(data, used);
        stream->consume(int(data.size()));
    }
    decoder.flush();
    open = processCpuSeconds() - cpu;
    const DemuxTraffic opening = container.demuxTraffic();
    pictures = 0;
    for (int frame : frames) {
        const int start = container.gopStartToDecode(frame).value_or(frame);
        container.seek(start);
        decoder.reset();
        for (int at = start; at <= frame;) {
            const Mem::Section data = stream->getData();
            if (Stream::isEmpty(data))
                break;
            int used = 0, lost = 0;
            decoder.decode(data, used, lost);
            stream->consume(int(data.size()));
            while (decoder.hasPicture() && at <= frame) {
                decoder.takePicture();
                ++at;
                ++pictures;
            }
        }
    }
    const double seconds = processCpuSeconds() - cpu;
    seeking = container.demuxTraffic();
    seeking.seeks -= opening.seeks;
    seeking.packetReads -= opening.packetReads;
    seeking.fileMoves -= opening.fileMoves;
    seeking.bytesRead -= opening.bytesRead;
    return seconds;
}

//! Decodes from a backward seek to `from` until a picture at or past
//! `target` came out; true when one was exactly at the target.
bool decodeTo(AVFormatContext *format, AVCodecContext *context, AVPacket *packet, AVFrame *picture, int index,
              qint64 from, qint64 target, int &pictures)
{
    av_seek_frame(format, index, from, AVSEEK_FLAG_BACKWARD);
    avcodec_flush_buffers(context);
    bool reached = false;
    bool exact = false;
    while (!reached && av_read_frame(format, packet) >= 0) {
        if (packet->stream_index == index && avcodec_send_packet(context, packet) >= 0) {
            while (avcodec_receive_frame(context, picture) >= 0) {
                ++pictures;
                if (!reached && picture->best_effort_timestamp >= target) {
                    reached = true;
                    exact = picture->best_effort_timestamp == target;
                }
            }
        }
        av_packet_unref(packet);
    }
    return exact;
}

//! The same with libavformat and libavcodec in this process. The plain loop
//! seeks once; `exact` seeks a GOP further back each time the first picture
//! at or past the target is not the target's (a time-stamp seek that lands
//! on the next GOP's key frame, whose leading pictures the decoder drops),
//! which is the work ours does to give the exact frame. `wrong` counts the
//! seeks that ended on another picture than the target's.
double libavSeconds(const QString &path, const QList<int> &frames, bool exact, int &pictures, int &wrong,
                    double &open)
{
    const double cpu = processCpuSeconds();
    AVFormatContext *format = nullptr;
    if (avformat_open_input(&format, path.toUtf8().constData(), nullptr, nullptr) < 0)
        return 0;
    avformat_find_stream_info(format, nullptr);
    const int index = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    AVStream *video = format->streams[index];
    const AVCodec *codec = avcodec_find_decoder(video->codecpar->codec_id);
    AVCodecContext *context = avcodec_alloc_context3(codec);
    avcodec_parameters_to_context(context, video->codecpar);
    context->thread_count = 1;
    avcodec_open2(context, codec, nullptr);
    AVPacket *packet = av_packet_alloc();
    AVFrame *picture = av_frame_alloc();
    open = processCpuSeconds() - cpu;
    const qint64 start = video->start_time;
    const qint64 step = av_rescale_q(1, AVRational{1, Rate}, video->time_base);
    pictures = 0;
    wrong = 0;
    for (int frame : frames) {
        const qint64 target = start + frame * step;
        // Time-stamp seeks in transport streams may land past the key frame
        // before the target: go back a GOP (15 frames) first.
        bool hit = false;
        for (int gops = 1; gops <= (exact ? 4 : 1) && !hit; ++gops)
            hit = decodeTo(format, context, packet, picture, index, target - gops * 15 * step, target, pictures);
        if (!hit)
            ++wrong;
    }
    av_frame_free(&picture);
    av_packet_free(&packet);
    avcodec_free_context(&context);
    avformat_close_input(&format);
    return processCpuSeconds() - cpu;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    qInstallMessageHandler(quiet);
    AvCodecStream::setDefaultThreads(1);
    int minutes = 10;
    bool commandLine = true;
    bool oursOnly = false;
    int runs = 3;
    QString kept;
    for (int i = 1; i < argc; ++i) {
        if (QByteArray(argv[i]) == "--in-process")
            commandLine = false;
        else if (QByteArray(argv[i]) == "--ours")
            oursOnly = true;
        else if (QByteArray(argv[i]) == "--runs" && i + 1 < argc)
            runs = qBound(1, atoi(argv[++i]), 1000);
        else if (QByteArray(argv[i]) == "--file" && i + 1 < argc)
            kept = QString::fromLocal8Bit(argv[++i]);
        else
            minutes = qMax(1, atoi(argv[i]));
    }
    QTemporaryDir dir;
    const QString path = kept.isEmpty() ? dir.filePath("video.ts") : kept;
    if (!QFile::exists(path)
        && !ffmpeg({"-f", "lavfi", "-i", QStringLiteral("testsrc=size=320x180:rate=%1:duration=%2").arg(Rate).arg(minutes * 60),
                 "-f", "lavfi", "-i", QStringLiteral("sine=frequency=440:sample_rate=48000:duration=%1").arg(minutes * 60),
                 "-c:v", "mpeg2video", "-g", "15", "-bf", "2", "-c:a", "mp2", "-f", "mpegts", path})) {
        std::fprintf(stderr, "cannot make the transport stream\n");
        return 1;
    }
    QList<int> frames;
    QRandomGenerator random(1);
    for (int i = 0; i < 100; ++i)
        frames << int(random.bounded(minutes * 60 * Rate - 1));
    QList<double> ours, libav, exact, command, oursOpen, libavOpen;
    int ourPictures = 0, libavPictures = 0, exactPictures = 0, libavWrong = 0, exactWrong = 0;
    DemuxTraffic traffic;
    for (int run = 0; run < runs; ++run) {
        double opened = 0;
        ours << oursSeconds(path, frames, ourPictures, opened, traffic);
        oursOpen << opened;
        if (oursOnly)
            continue;
        libav << libavSeconds(path, frames, false, libavPictures, libavWrong, opened);
        libavOpen << opened;
        exact << libavSeconds(path, frames, true, exactPictures, exactWrong, opened);
        // A process per seek is slow: once is enough to show the order.
        if (run > 0 || !commandLine)
            continue;
        QElapsedTimer timer;
        timer.start();
        for (int frame : frames)
            ffmpeg({"-ss", QString::number(double(frame) / Rate, 'f', 3), "-i", path, "-frames:v", "1", "-f", "null",
                    "-"});
        command << timer.nsecsElapsed() / 1e9;
    }
    const double o = median(ours), l = median(libav), e = median(exact), c = median(command);
    std::printf("seek 100 frames, %d min MPEG-2 TS, medians of %d runs: ours %.3f s cpu (%d pictures)\n", minutes,
                runs, o, ourPictures);
    std::printf("  libav plain loop %.3f s cpu (%d pictures, %d seeks off the target), ratio %.2f\n", l,
                libavPictures, libavWrong, l > 0 ? o / l : 0.0);
    std::printf("  libav exact loop %.3f s cpu (%d pictures, %d seeks off the target), ratio %.2f\n", e,
                exactPictures, exactWrong, e > 0 ? o / e : 0.0);
    if (c > 0)
        std::printf("  ffmpeg (a process per seek) %.2f s real, ratio %.2f\n", c, o / c);
    std::printf("of which opening: ours %.3f s cpu, libav %.3f s cpu\n", median(oursOpen), median(libavOpen));
    const double n = qMax(1, frames.size());
    std::printf("ours per seek (after the open): %.2f libav seeks, %.1f packet reads, %.2f file moves, %.0f KiB read\n",
                traffic.seeks / n, traffic.packetReads / n, traffic.fileMoves / n, traffic.bytesRead / n / 1024);
    return 0;
}
