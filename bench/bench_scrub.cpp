// Scrubbing long-GOP clips: 50 exact seeks per clip, each decoding the
// frame sought, through the product's seek path in two ways: the reader
// alone (its container's decode start, its decoder, the pictures before the
// frame dropped) and the player's whole road (a paused player as a logger
// scrubs it: each jump queued on the pacing thread, which moves the input,
// fetches the frame and hands its picture to a sink that keeps it as the
// player widget does; the next jump once the picture is there). Beside them
// libavformat/libavcodec doing an exact seek in this process as ffmpeg's
// accurate -ss does (av_seek_frame back to the key frame before the target,
// decode forward to the target's picture; a GOP further back only when it
// landed past it), and mpv's exact seek through libmpv in this process too
// (paused, `seek <t> absolute+exact`, waiting for the picture to be shown;
// no picture output, its own demuxer and cache as they come). Every side
// decodes with --threads threads (default 1; 0 is each library's own choice,
// the product's default). Per clip: processor time (user and system, which
// other load disturbs far less than real time; the median of the runs) per
// seek, real time per seek for the player and mpv (what a logger waits), the
// pictures decoded per seek (ours: from the first picture decoded from the
// decode start the container answers to the frame) and the seeks that landed
// on another frame. Instruction counts,
// which load does not move at all, come from running one side under
// callgrind (valgrind 3.19 stops at an rdtscp some libraries run on newer
// processors; perf stat -e instructions:u then), e.g.
//   valgrind --tool=callgrind --toggle-collect='*scrubOurs*' bench_scrub --ours --seeks 10 --size 720x576 mxf-mpeg2
//   valgrind --tool=callgrind --toggle-collect='*scrubLibav*' bench_scrub --libav --seeks 10 --size 720x576 mxf-mpeg2
//
// Usage: bench_scrub [--ours | --player | --libav | --mpv] [--threads N] [--seeks N] [--runs N] [--size WxH]
//                    [--clips DIR] [clip keys]
//   clips: mxf-mpeg2 (MPEG-2 4:2:2 interlaced, GOP 12, in MXF), ts-mpeg2 (the
//   same in a transport stream), mov-h264 (H.264, GOP 50, B-frames),
//   mov-h264-open (the same with every group open), mxf-h264 (the same in MXF), mov-hevc (HEVC, GOP 50); 25 frames a
//   second, 1920x1080 unless --size says otherwise, 20 s each, made with
//   ffmpeg at start (in DIR with --clips, kept there and made only once).

#include "media/openspec.h"
#include "media/picture.h"
#include "media/reader/codec/avcodecstream.h"
#include "media/reader/codec/codecdecoders.h"
#include "media/reader/codec/mpeg2container.h"
#include "media/reader/container.h"
#include "media/reader/generalreader.h"
#include "media/reader/mov/movcontainer.h"
#include "media/reader/mxf/registermxfcontainers.h"
#include "media/reader/picturestream.h"
#include "media/reader/reader.h"
#include "player/mediainput.h"
#include "player/mediaplayerthread.h"
#include "player/picturesink.h"
#include "util/filetype.h"

#include "benchcontrol.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QElapsedTimer>
#include <QMutex>
#include <QWaitCondition>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <algorithm>
#include <utility>
#include <cstdio>

#include <sys/resource.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#ifdef KELM_BENCH_MPV
#include <mpv/client.h>
#endif

namespace {

constexpr int Seconds = 20;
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

struct Clip
{
    const char *key;
    const char *name;
    const char *file;
    Util::FileType type;
    int gop;
    QStringList codec;
    //! Seconds mpv's demuxer seeks before an exact seek's target, where its
    //! own estimate lands past the target's key frame (null: mpv's default).
    const char *mpvDemuxerOffset = nullptr;
};

//! The frames sought through the reader; false when it does not open or a
//! seek gives no picture. `pictures` counts those from each decode start.
bool scrubOurs(const QString &path, const Util::FileType &type, const QList<int> &frames, qint64 &pictures)
{
    Media::OpenSpec spec;
    spec.setPrimary(path);
    spec.setFileType(type);
    std::unique_ptr<Media::Reader> reader = Media::Reader::create(spec);
    if (!reader || !reader->initialize() || !reader->pictureStream())
        return false;
    auto *general = dynamic_cast<Media::GeneralReader *>(reader.get());
    Media::PictureStream *stream = reader->pictureStream();
    pictures = 0;
    for (int frame : frames) {
        if (general) {
            // Leading pictures of an open group that the decoder drops at
            // the start are not decoded.
            const int start = general->gopStartToDecode(frame);
            pictures += frame - qBound(start, general->container()->firstDecodedFrame(start), frame) + 1;
        }
        if (!stream->seek(frame) || stream->getPicture().isNull())
            return false;
    }
    // Pictures no other refers to, shown before the frame, are not decoded.
    if (general)
        pictures -= general->packetsLeftOut();
    return true;
}

//! Where the pacing thread hands the pictures of the jumps: each kept as the
//! player widget keeps it, with the input's position at the hand-over (the
//! player is paused, so nothing else moves the input meanwhile).
class LandingSink : public PictureSink
{
public:
    explicit LandingSink(ControlInterface *control) : m_control(control) {}
    void offerPicture(const Media::Picture &picture) override
    {
        if (picture.isNull())
            return;
        Media::OwnedPicture kept = copyOf(picture);
        QMutexLocker locker(&m_lock);
        m_kept = std::move(kept);
        m_position = m_control->currentFrame();
        ++m_offered;
        m_changed.wakeAll();
    }
    //! The position of the picture handed over after `offered` others; -1
    //! when none came within 30 s.
    int awaitPicture(qint64 offered)
    {
        QMutexLocker locker(&m_lock);
        while (m_offered <= offered) {
            if (!m_changed.wait(&m_lock, 30000))
                return -1;
        }
        return m_position;
    }
    qint64 offered()
    {
        QMutexLocker locker(&m_lock);
        return m_offered;
    }

private:
    ControlInterface *m_control;
    QMutex m_lock;
    QWaitCondition m_changed;
    Media::OwnedPicture m_kept;
    qint64 m_offered = 0;
    int m_position = -1;
};

//! The frames sought through the player's whole road, paused as a logger
//! scrubs: a jump queued on the pacing thread, the input moved and the frame
//! fetched there, the picture handed to the view's sink. Each jump is queued
//! once the picture of the one before was handed over. `wrong` counts the
//! pictures handed over for another frame than the one sought.
bool scrubPlayer(const QString &path, const QList<int> &frames, int &wrong)
{
    MediaInput *input = MediaInput::createForFiles(QUrl::fromLocalFile(path), {});
    if (!input->init()) {
        delete input;
        return false;
    }
    BenchControl player(input);
    LandingSink sink(&player);
    bool ok = true;
    wrong = 0;
    {
        MediaPlayerThread thread(nullptr, nullptr, &sink);
        thread.setControlInterface(&player);
        for (int frame : frames) {
            const qint64 before = sink.offered();
            thread.addCommand({MediaPlayerThread::Command::JumpTo, frame});
            const int landed = sink.awaitPicture(before);
            if (landed < 0) {
                ok = false;
                break;
            }
            if (landed != frame)
                ++wrong;
        }
        thread.setControlInterface(nullptr);
        thread.shutdown();
    }
    return ok;
}

//! Decodes from a backward seek to `from` until a picture at or past
//! `target` came out; true when one was exactly at the target.
bool decodeTo(AVFormatContext *format, AVCodecContext *context, AVPacket *packet, AVFrame *picture, int index,
              qint64 from, qint64 target, qint64 &pictures)
{
    av_seek_frame(format, index, from, AVSEEK_FLAG_BACKWARD);
    avcodec_flush_buffers(context);
    bool reached = false;
    bool exact = false;
    bool ended = false;
    while (!reached) {
        if (!ended && av_read_frame(format, packet) < 0) {
            ended = true;
            avcodec_send_packet(context, nullptr);
        }
        if (!ended && (packet->stream_index != index || avcodec_send_packet(context, packet) < 0)) {
            av_packet_unref(packet);
            continue;
        }
        if (!ended)
            av_packet_unref(packet);
        bool any = false;
        while (avcodec_receive_frame(context, picture) >= 0) {
            any = true;
            ++pictures;
            if (!reached && picture->best_effort_timestamp >= target) {
                reached = true;
                exact = picture->best_effort_timestamp == target;
            }
        }
        if (ended && !any)
            break;
    }
    return exact;
}

//! The same frames with libavformat and libavcodec; `wrong` counts the seeks
//! that ended on another picture than the target's.
bool scrubLibav(const QString &path, const QList<int> &frames, int gop, int threads, qint64 &pictures, int &wrong)
{
    AVFormatContext *format = nullptr;
    if (avformat_open_input(&format, path.toUtf8().constData(), nullptr, nullptr) < 0)
        return false;
    avformat_find_stream_info(format, nullptr);
    const int index = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (index < 0) {
        avformat_close_input(&format);
        return false;
    }
    AVStream *video = format->streams[index];
    const AVCodec *codec = avcodec_find_decoder(video->codecpar->codec_id);
    AVCodecContext *context = avcodec_alloc_context3(codec);
    avcodec_parameters_to_context(context, video->codecpar);
    context->thread_count = threads;
    avcodec_open2(context, codec, nullptr);
    AVPacket *packet = av_packet_alloc();
    AVFrame *picture = av_frame_alloc();
    const qint64 start = video->start_time == AV_NOPTS_VALUE ? 0 : video->start_time;
    const qint64 step = av_rescale_q(1, AVRational{1, Rate}, video->time_base);
    pictures = 0;
    wrong = 0;
    for (int frame : frames) {
        const qint64 target = start + frame * step;
        bool hit = false;
        for (int back = 0; back <= 3 && !hit; ++back)
            hit = decodeTo(format, context, packet, picture, index, target - back * gop * step, target, pictures);
        if (!hit)
            ++wrong;
    }
    av_frame_free(&picture);
    av_packet_free(&packet);
    avcodec_free_context(&context);
    avformat_close_input(&format);
    return true;
}

#ifdef KELM_BENCH_MPV
//! Waits for `wanted` from mpv; false on shutdown, an end of file or 30 s
//! without it.
bool waitFor(mpv_handle *mpv, mpv_event_id wanted)
{
    for (;;) {
        const mpv_event *event = mpv_wait_event(mpv, 30);
        if (event->event_id == wanted)
            return true;
        if (event->event_id == MPV_EVENT_NONE || event->event_id == MPV_EVENT_SHUTDOWN
            || event->event_id == MPV_EVENT_END_FILE)
            return false;
    }
}

//! The same frames with mpv's exact seek, paused, each waited for until mpv
//! has shown the picture; `wrong` counts those that ended on another frame.
bool scrubMpv(const QString &path, const QList<int> &frames, int threads, const char *demuxerOffset, int &wrong)
{
    mpv_handle *mpv = mpv_create();
    if (!mpv)
        return false;
    for (const auto &option : {std::pair<const char *, const char *>{"vo", "null"}, {"ao", "null"}, {"audio", "no"},
                               {"pause", "yes"}, {"hr-seek", "yes"}, {"terminal", "no"},
                               {"config", "no"}, {"keep-open", "always"}})
        mpv_set_option_string(mpv, option.first, option.second);
    mpv_set_option_string(mpv, "vd-lavc-threads", QByteArray::number(threads).constData());
    if (demuxerOffset)
        mpv_set_option_string(mpv, "hr-seek-demuxer-offset", demuxerOffset);
    bool ok = mpv_initialize(mpv) >= 0;
    const QByteArray file = path.toUtf8();
    const char *load[] = {"loadfile", file.constData(), nullptr};
    ok = ok && mpv_command(mpv, load) >= 0 && waitFor(mpv, MPV_EVENT_PLAYBACK_RESTART);
    wrong = 0;
    for (int i = 0; ok && i < frames.size(); ++i) {
        const QByteArray at = QByteArray::number(double(frames[i]) / Rate, 'f', 6);
        const char *seek[] = {"seek", at.constData(), "absolute+exact", nullptr};
        ok = mpv_command(mpv, seek) >= 0 && waitFor(mpv, MPV_EVENT_PLAYBACK_RESTART);
        double position = -1;
        if (ok && mpv_get_property(mpv, "time-pos", MPV_FORMAT_DOUBLE, &position) >= 0) {
            if (qRound(position * Rate) != frames[i])
                ++wrong;
        } else {
            ++wrong;
        }
    }
    mpv_terminate_destroy(mpv);
    return ok;
}
#endif

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    qInstallMessageHandler(quiet);
    // libavcodec's complaints about the encoder's own SEI in MXF would drown the table.
    av_log_set_level(AV_LOG_FATAL);
    Media::registerMxfContainers();
    Media::registerMpeg2Container();
    Media::registerMovContainer();
    Media::registerCodecDecoders();
    bool ours = true, libav = true, road = true;
#ifdef KELM_BENCH_MPV
    bool mpv = true;
#else
    bool mpv = false;
#endif
    int seeks = 50, runs = 3, threads = 1;
    QString size = QStringLiteral("1920x1080");
    QString clipDir;
    QStringList which;
    for (int i = 1; i < argc; ++i) {
        const QByteArray arg(argv[i]);
        if (arg == "--ours")
            libav = mpv = road = false;
        else if (arg == "--libav")
            ours = mpv = road = false;
        else if (arg == "--mpv")
            ours = libav = road = false;
        else if (arg == "--player")
            ours = libav = mpv = false;
        else if (arg == "--threads" && i + 1 < argc)
            threads = qBound(0, atoi(argv[++i]), 64);
        else if (arg == "--seeks" && i + 1 < argc)
            seeks = qBound(1, atoi(argv[++i]), 10000);
        else if (arg == "--runs" && i + 1 < argc)
            runs = qBound(1, atoi(argv[++i]), 100);
        else if (arg == "--clips" && i + 1 < argc)
            clipDir = QString::fromLocal8Bit(argv[++i]);
        else if (arg == "--size" && i + 1 < argc)
            size = QString::fromLatin1(argv[++i]);
        else
            which << QString::fromLatin1(arg);
    }
    const QStringList interlaced{"-flags", "+ildct+ilme", "-top", "1"};
    const QList<Clip> clips{
        {"mxf-mpeg2", "MPEG-2 4:2:2 interlaced GOP 12 in MXF", "mpeg2.mxf", Util::FileType::mxf(), 12,
         QStringList{"-c:v", "mpeg2video", "-pix_fmt", "yuv422p", "-b:v", "50M", "-g", "12", "-bf", "2"} + interlaced
             + QStringList{"-f", "mxf"}},
        {"ts-mpeg2", "MPEG-2 4:2:2 interlaced GOP 12 in TS", "mpeg2.ts", Util::FileType::mpegTs(), 12,
         QStringList{"-c:v", "mpeg2video", "-pix_fmt", "yuv422p", "-b:v", "50M", "-g", "12", "-bf", "2"} + interlaced
             + QStringList{"-f", "mpegts"},
         // A transport stream is sought by its bytes: by default mpv lands
         // on the key frame after the target in about half the seeks.
         "1"},
        {"mov-h264", "H.264 GOP 50 in MOV", "h264.mov", Util::FileType::mov(), 50,
         {"-c:v", "libx264", "-pix_fmt", "yuv420p", "-g", "50", "-bf", "3"}},
        // Every group open (its leading pictures refer to the group before),
        // as broadcast encoders write.
        {"mov-h264-open", "H.264 open GOP 50 in MOV", "h264-open.mov", Util::FileType::mov(), 50,
         {"-c:v", "libx264", "-pix_fmt", "yuv420p", "-x264-params", "open-gop=1:keyint=50:min-keyint=50:scenecut=0",
          "-bf", "3"}},
        {"mxf-h264", "H.264 GOP 50 in MXF", "h264.mxf", Util::FileType::mxf(), 50,
         {"-c:v", "libx264", "-pix_fmt", "yuv420p", "-g", "50", "-bf", "3", "-f", "mxf"}},
        {"mov-hevc", "HEVC GOP 50 in MOV", "hevc.mov", Util::FileType::mov(), 50,
         {"-c:v", "libx265", "-preset", "ultrafast", "-x265-params", "log-level=error:keyint=50", "-pix_fmt",
          "yuv420p", "-tag:v", "hvc1"}},
    };
    // Every side decodes with as many threads (0: each library's choice).
    Media::AvCodecStream::setDefaultThreads(threads);
    QTemporaryDir dir;
    const int count = Seconds * Rate;
    QList<int> frames;
    QRandomGenerator random(1);
    for (int i = 0; i < seeks; ++i)
        frames << int(random.bounded(count - 1));
    std::printf("%d exact seeks per clip of %d s, %s, %d decoding threads, medians of %d runs of processor time\n",
                seeks, Seconds, qPrintable(size), threads, runs);
    for (const Clip &clip : clips) {
        if (!which.isEmpty() && !which.contains(QLatin1String(clip.key)))
            continue;
        const QString path = clipDir.isEmpty() ? dir.filePath(QLatin1String(clip.file))
                                                : QDir(clipDir).filePath(QLatin1String(clip.file));
        if (!(!clipDir.isEmpty() && QFileInfo::exists(path)) && !ffmpeg(QStringList{"-f", "lavfi", "-i",
                                QStringLiteral("testsrc2=size=%1:rate=%2:duration=%3").arg(size).arg(Rate).arg(Seconds)}
                    + clip.codec + QStringList{path})) {
            std::printf("%s: ffmpeg could not make the clip\n", clip.name);
            continue;
        }
        QList<double> oursCpu, roadCpu, libavCpu, mpvCpu, roadWall, mpvWall;
        qint64 oursPictures = 0, libavPictures = 0;
        int wrong = 0, mpvWrong = 0, roadWrong = 0;
        bool failed = false;
        for (int run = 0; run < runs && !failed; ++run) {
            if (ours) {
                const double cpu = processCpuSeconds();
                failed = !scrubOurs(path, clip.type, frames, oursPictures);
                oursCpu << processCpuSeconds() - cpu;
            }
            if (road && !failed) {
                const double cpu = processCpuSeconds();
                QElapsedTimer wall;
                wall.start();
                failed = !scrubPlayer(path, frames, roadWrong);
                roadCpu << processCpuSeconds() - cpu;
                roadWall << wall.nsecsElapsed() / 1e9;
            }
            if (libav && !failed) {
                const double cpu = processCpuSeconds();
                failed = !scrubLibav(path, frames, clip.gop, threads, libavPictures, wrong);
                libavCpu << processCpuSeconds() - cpu;
            }
#ifdef KELM_BENCH_MPV
            if (mpv && !failed) {
                const double cpu = processCpuSeconds();
                QElapsedTimer wall;
                wall.start();
                failed = !scrubMpv(path, frames, threads, clip.mpvDemuxerOffset, mpvWrong);
                mpvCpu << processCpuSeconds() - cpu;
                mpvWall << wall.nsecsElapsed() / 1e9;
            }
#endif
        }
        if (failed) {
            std::printf("%s: a seek failed\n", clip.name);
            continue;
        }
        const double n = frames.size();
        const double o = median(oursCpu) / n * 1000, r = median(roadCpu) / n * 1000, l = median(libavCpu) / n * 1000,
                     m = median(mpvCpu) / n * 1000;
        std::printf("%-40s", clip.name);
        if (ours)
            std::printf("  ours %6.1f ms cpu, %5.1f pictures per seek", o, oursPictures / n);
        if (road)
            std::printf("  player %6.1f ms cpu %6.1f ms wall (%d off)", r, median(roadWall) / n * 1000, roadWrong);
        if (libav)
            std::printf("  libav exact %6.1f ms cpu, %5.1f pictures per seek (%d off)", l, libavPictures / n, wrong);
        if (mpv)
            std::printf("  mpv exact%s %6.1f ms cpu %6.1f ms wall (%d off)",
                        clip.mpvDemuxerOffset ? " (demuxer offset)" : "", m, median(mpvWall) / n * 1000, mpvWrong);
        if (ours && libav && l > 0)
            std::printf("  ratio to libav %.2f", o / l);
        if (ours && mpv && m > 0)
            std::printf("  ratio to mpv %.2f", o / m);
        if (road && mpv && m > 0)
            std::printf("  player to mpv %.2f", r / m);
        std::printf("\n");
    }
    return 0;
}
