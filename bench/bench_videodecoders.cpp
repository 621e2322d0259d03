// Frames per second of the codec layer's decoders on 1080p fixtures of each
// codec, beside `ffmpeg -f null` decoding the same file in the same run (its
// -benchmark real time, without start-up; where our decoder hands out
// pictures packed otherwise than decoded, ffmpeg packs them so too, with the
// same libavcodec encoder), single-threaded and with the
// threads the players use (libavcodec's choice); then the players' whole path
// from packet to the view's RGB or UYVY picture at 1080p and 2160p beside
// ffmpeg with `-vf format=...`. H.264 and HEVC are raw Annex B streams, as the
// containers hand them to the decoders. Both sides do the same work: ours reads
// the file's packets through libavformat in the timed part as ffmpeg does
// (for the raw streams, with the same splitting into pictures), and each row
// shows the pictures each side decoded, marked where they differ. Each figure
// is the median of five runs,
// ours and ffmpeg's taking turns; the machine may be shared, so only the ratios
// in one run are compared, and beside the real-time ratio stands the ratio of
// processor time (user and system, all threads), which other load on the
// machine disturbs far less. The single-threaded runs of both share one
// processor. ffmpeg's -benchmark figure starts once it has opened and probed
// the file (its probe decodes the first pictures) and includes opening its
// decoder; ours likewise includes making the decoder and its setting itself up
// from the first packets (what the reader does when a clip opens), then
// decodes every picture of the file, as ffmpeg does. With a few dozen frames
// the opening is a fair part of both sides' time.
//
// Usage: bench_videodecoders [frames] [--one-thread] [--runs N] [name]
//   frames 30 by default; --one-thread leaves out the runs with libavcodec's
//   own thread count; N turns each (5 by default); a name measures only the
//   rows whose name contains it.

#include "media/encodings.h"
#include "media/ownedpicture.h"
#include "media/pictureconversion.h"
#include "media/reader/codec/avcintradecoder.h"
#include "media/reader/codec/avcodecstream.h"
#include "media/reader/codec/dvdecoder.h"
#include "media/reader/codec/h264decoder.h"
#include "media/reader/codec/hevcdecoder.h"
#include "media/reader/codec/j2kdecoder.h"
#include "media/reader/codec/mjpegdecoder.h"
#include "media/reader/codec/mpeg2decoder.h"
#include "media/reader/dnx/dnxdecoder.h"
#include "media/reader/ffmpeg/avcodecdecoder.h"
#include "util/settings.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>

#include <sched.h>
#include <sys/resource.h>

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/log.h>
}

using namespace Media;

namespace {

void quiet(QtMsgType, const QMessageLogContext &, const QString &) {}

QList<QByteArray> packets(const QString &path)
{
    QList<QByteArray> list;
    AVFormatContext *format = nullptr;
    if (avformat_open_input(&format, path.toUtf8().constData(), nullptr, nullptr) < 0)
        return list;
    avformat_find_stream_info(format, nullptr);
    AVPacket *packet = av_packet_alloc();
    while (av_read_frame(format, packet) >= 0) {
        list << QByteArray(reinterpret_cast<const char *>(packet->data), packet->size);
        av_packet_unref(packet);
    }
    av_packet_free(&packet);
    avformat_close_input(&format);
    return list;
}

// Reads a file's packets, opened and probed as ffmpeg's figure has it
// before its clock starts.
class PacketReader
{
public:
    explicit PacketReader(const QString &path)
    {
        if (avformat_open_input(&m_format, path.toUtf8().constData(), nullptr, nullptr) < 0) {
            m_format = nullptr;
            return;
        }
        avformat_find_stream_info(m_format, nullptr);
        m_video = av_find_best_stream(m_format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
        m_packet = av_packet_alloc();
    }
    ~PacketReader()
    {
        av_packet_free(&m_packet);
        avformat_close_input(&m_format);
    }
    PacketReader(const PacketReader &) = delete;
    PacketReader &operator=(const PacketReader &) = delete;

    //! The next packet of the video stream, valid until the next call; null at the end.
    const AVPacket *next()
    {
        if (!m_format || !m_packet)
            return nullptr;
        av_packet_unref(m_packet);
        while (av_read_frame(m_format, m_packet) >= 0) {
            if (m_packet->stream_index == m_video)
                return m_packet;
            av_packet_unref(m_packet);
        }
        return nullptr;
    }

private:
    AVFormatContext *m_format = nullptr;
    AVPacket *m_packet = nullptr;
    int m_video = -1;
};

bool ffmpeg(const QStringList &args, QByteArray *err = nullptr)
{
    QProcess p;
    p.start("ffmpeg", QStringList{"-hide_banner", "-nostdin", "-y"} + args);
    p.waitForFinished(-1);
    if (err)
        *err = p.readAllStandardError();
    return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

double median(QList<double> v)
{
    std::sort(v.begin(), v.end());
    return v.isEmpty() ? 0 : v[v.size() / 2];
}

// Real and processor seconds of one run, and the pictures it decoded.
struct Times
{
    double real = 0;
    double cpu = 0;
    int frames = -1;
};

double processCpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// ffmpeg's own decoding times (its -benchmark line, without start-up);
// `output` are its output options that make the pictures ours hand out.
Times ffmpegRun(const QString &path, int threads, const QStringList &output)
{
    QByteArray err;
    const QStringList args{"-benchmark", "-threads", QString::number(threads), "-i", path};
    ffmpeg(args + output + QStringList{"-f", "null", "-"}, &err);
    const QString text = QString::fromLatin1(err);
    const QRegularExpressionMatch m =
        QRegularExpression("utime=([0-9.]+)s stime=([0-9.]+)s rtime=([0-9.]+)s").match(text);
    if (!m.hasMatch())
        return {};
    // Its last progress line counts the pictures it decoded.
    int frames = -1;
    QRegularExpressionMatchIterator progress = QRegularExpression("frame=\\s*([0-9]+)").globalMatch(text);
    while (progress.hasNext())
        frames = progress.next().captured(1).toInt();
    return {m.captured(3).toDouble(), m.captured(1).toDouble() + m.captured(2).toDouble(), frames};
}

using Factory = std::function<std::unique_ptr<VideoDecoder>()>;

// Our decoding of the file's packets, as the reader drives it; `convert`
// turns each picture into the view's picture when set. Timed from the making
// of the decoder, which sets itself up from the first packets of `list`.
Times oursRun(const Factory &make, const QString &path, const QList<QByteArray> &list, int &frames,
              const std::function<void(const Picture &)> &convert)
{
    QList<Mem::BlockPtr> blocks;
    QList<QByteArray> copies = list;
    for (QByteArray &p : copies)
        blocks << Mem::Section::wrap(p.data(), quint32(p.size()));
    PacketReader reader(path);
    const double cpu = processCpuSeconds();
    QElapsedTimer timer;
    timer.start();
    std::unique_ptr<VideoDecoder> decoder = make();
    int state = decoder->initialize();
    for (int i = 0; state == VideoDecoder::NeedsData && i < blocks.size(); ++i) {
        int used = 0;
        state = decoder->initializeWithData(Mem::Section::whole(blocks[i]), used);
    }
    decoder->flush();
    decoder->reset();
    frames = 0;
    auto take = [&] {
        while (decoder->hasPicture()) {
            const Picture p = decoder->takePicture();
            if (convert)
                convert(p);
            ++frames;
        }
    };
    while (const AVPacket *packet = reader.next()) {
        int used = 0, lost = 0;
        const Mem::BlockPtr block = Mem::Section::wrap(packet->data, quint32(packet->size));
        decoder->decode(Mem::Section::whole(block), used, lost);
        take();
    }
    for (int round = 0; round < 64 && decoder->flush() && decoder->hasPicture(); ++round)
        take();
    // The decoder's threads end with it: their time counts.
    decoder.reset();
    return {timer.nsecsElapsed() / 1e9, processCpuSeconds() - cpu, frames};
}

// Median times of the runs, ours and ffmpeg's taking turns so that a change
// in the machine's load falls on both; the ratios are the medians of each
// turn's own ratio, which a slow spell across several turns moves less than a
// ratio of the two medians.
struct Comparison
{
    Times ours;
    Times theirs;
    double realRatio = 1;
    double cpuRatio = 1;
    // The pictures each side decoded; -1 when the turns disagreed.
    int oursFrames = -1;
    int theirsFrames = -1;
};

// The row's pictures, "ours/ffmpeg", marked when the two differ.
QByteArray pictures(const Comparison &c)
{
    const QByteArray text = QByteArray::number(c.oursFrames) + '/' + QByteArray::number(c.theirsFrames);
    return c.oursFrames == c.theirsFrames && c.oursFrames > 0 ? text : text + " DIFFER";
}

int runs = 5;

Comparison compare(const std::function<Times()> &ours, const std::function<Times()> &theirs)
{
    QList<double> oursReal, oursCpu, theirsReal, theirsCpu, realRatios, cpuRatios;
    QSet<int> oursFrames, theirsFrames;
    for (int run = 0; run < runs; ++run) {
        const Times a = ours();
        const Times b = theirs();
        oursFrames << a.frames;
        theirsFrames << b.frames;
        oursReal << a.real;
        oursCpu << a.cpu;
        theirsReal << b.real;
        theirsCpu << b.cpu;
        if (b.real > 0 && b.cpu > 0) {
            realRatios << a.real / b.real;
            cpuRatios << a.cpu / b.cpu;
        }
    }
    return {{median(oursReal), median(oursCpu)},
            {median(theirsReal), median(theirsCpu)},
            median(realRatios),
            median(cpuRatios),
            oursFrames.size() == 1 ? *oursFrames.begin() : -1,
            theirsFrames.size() == 1 ? *theirsFrames.begin() : -1};
}

// Runs `measure` with this process, and the ffmpeg it starts, held to the
// processor it is on. The processors of a virtual machine need not be equally
// fast (their hosts' other load differs): one thread of ours on one and
// ffmpeg's on another made single-threaded ratios swing by a quarter from one
// run to the next. The processors allowed before are allowed again after.
Comparison onOneProcessor(const std::function<Comparison()> &measure)
{
    cpu_set_t before;
    CPU_ZERO(&before);
    const int cpu = sched_getcpu();
    if (cpu < 0 || sched_getaffinity(0, sizeof before, &before) != 0)
        return measure();
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(cpu, &one);
    const bool held = sched_setaffinity(0, sizeof one, &one) == 0;
    const Comparison c = measure();
    if (held)
        sched_setaffinity(0, sizeof before, &before);
    return c;
}

struct Fixture
{
    const char *name;
    const char *file;
    QStringList options;
    Factory make;
    //! What ffmpeg does besides decoding to hand out the pictures ours do:
    //! the 10-bit H.264 decoders give "v210" pictures, packed from the
    //! decoded planes, which `-f null` alone never packs.
    QStringList output = {};
};

// Ours packs with libavcodec's v210 encoder on one thread, in every run:
// ffmpeg's encoder would otherwise take frame threads of its own.
const QStringList PackedV210{"-c:v", "v210", "-threads", "1"};

Encoding sized(Encoding e, int w, int h)
{
    e.setGeometry(FrameGeometry::fromSize(w, h), true);
    return e;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    qInstallMessageHandler(quiet);
    // Our side's packet reading says what ffmpeg's says only at -loglevel info.
    av_log_set_level(AV_LOG_ERROR);
    int count = 30;
    bool oneThread = false;
    QString only;
    for (int i = 1; i < argc; ++i) {
        const QByteArray arg(argv[i]);
        bool number = false;
        const int n = arg.toInt(&number);
        if (number && n > 0)
            count = n;
        else if (arg == "--one-thread")
            oneThread = true;
        else if (arg == "--runs" && i + 1 < argc)
            runs = qBound(1, QByteArray(argv[++i]).toInt(), 99);
        else
            only = QString::fromLocal8Bit(arg);
    }
    QTemporaryDir dir;
    const QString frames = QString::number(count);
    const QList<Fixture> fixtures{
        {"H.264 4:2:0 8-bit", "h264.h264", {"-c:v", "libx264", "-preset", "veryfast", "-pix_fmt", "yuv420p"},
         [] { return std::make_unique<H264Decoder>(Encodings::h264()); }},
        {"H.264 4:2:2 10-bit", "h264p10.h264", {"-c:v", "libx264", "-preset", "veryfast", "-pix_fmt", "yuv422p10le"},
         [] { return std::make_unique<H264Decoder>(Encodings::h264()); }, PackedV210},
        {"AVC-Intra 100", "avci.mxf", {"-c:v", "libx264", "-avcintra-class", "100", "-pix_fmt", "yuv422p10le"},
         [] { return std::make_unique<AvcIntraDecoder>(Encodings::avc100_1080p(), FrameRate(25, 1, false)); },
         PackedV210},
        {"HEVC 8-bit", "hevc.hevc", {"-c:v", "libx265", "-preset", "veryfast", "-x265-params", "log-level=error"},
         [] { return std::make_unique<HevcDecoder>(sized(Encodings::hevc(), 1920, 1080)); }},
        {"HEVC 10-bit", "hevc10.hevc",
         {"-c:v", "libx265", "-preset", "veryfast", "-pix_fmt", "yuv420p10le", "-x265-params", "log-level=error"},
         [] { return std::make_unique<HevcDecoder>(sized(Encodings::hevc(), 1920, 1080)); }},
        {"MPEG-2 XDCAM 4:2:2", "xdcam.mxf",
         {"-c:v", "mpeg2video", "-pix_fmt", "yuv422p", "-b:v", "50M", "-g", "12", "-bf", "2"},
         [] { return std::make_unique<Mpeg2Decoder>(Encodings::xdcam_hd_422_cbr_1080p()); }},
        {"JPEG 2000", "j2k.mxf", {"-c:v", "jpeg2000", "-pix_fmt", "yuv422p"},
         [] { return std::make_unique<J2kDecoder>(sized(Encodings::jpeg2000(), 1920, 1080)); }},
        {"DVCPRO HD 1080i", "dv100.dv", {"-c:v", "dvvideo", "-pix_fmt", "yuv422p", "-s", "1440x1080", "-f", "dv"},
         [] { return std::make_unique<DvDecoder>(Encodings::misc_dv_100()); }},
        {"Motion JPEG", "mjpeg.avi", {"-c:v", "mjpeg", "-pix_fmt", "yuvj422p", "-q:v", "3"},
         [] { return std::make_unique<MjpegDecoder>(sized(Encodings::mjpg(), 1920, 1080)); }},
        {"DNxHR HQ", "dnx.mov", {"-c:v", "dnxhd", "-profile:v", "dnxhr_hq", "-pix_fmt", "yuv422p"},
         [] { return std::make_unique<DnxDecoder>(Encodings::dnxhr_hq()); }},
        {"ProRes 422 HQ 10-bit", "prores.mov", {"-c:v", "prores_ks", "-profile:v", "3", "-pix_fmt", "yuv422p10le"},
         [] { return std::make_unique<AvCodecDecoder>(sized(Encodings::prores_hq(), 1920, 1080), ColorTable()); }},
        {"ProRes 4444 10-bit", "prores4444.mov",
         {"-c:v", "prores_ks", "-profile:v", "4", "-pix_fmt", "yuv444p10le"},
         [] { return std::make_unique<AvCodecDecoder>(sized(Encodings::prores_4444(), 1920, 1080), ColorTable()); }},
    };
    std::printf("| codec (1080p, %d frames) | ours 1 thread fps | ffmpeg -threads 1 fps | ratio (real) | ratio (cpu) "
                "| ours auto fps | ffmpeg auto fps | ratio (real) | ratio (cpu) | pictures ours/ffmpeg |\n"
                "|---|---|---|---|---|---|---|---|---|---|\n",
                count);
    for (const Fixture &f : fixtures) {
        if (!QString::fromLatin1(f.name).contains(only, Qt::CaseInsensitive))
            continue;
        const QString path = dir.path() + "/" + f.file;
        if (!ffmpeg(QStringList{"-loglevel", "error", "-f", "lavfi", "-i", "testsrc2=size=1920x1080:rate=25",
                                "-frames:v", frames}
                    + f.options + QStringList{path})) {
            std::printf("| %s | fixture failed |\n", f.name);
            continue;
        }
        const QList<QByteArray> list = packets(path);
        int decoded = 0;
        auto threads = [](int n) {
            AvCodecStream::setDefaultThreads(n);
            AvCodecDecoder::setDefaultThreads(n);
            Settings::instance()->setValue(Settings::Key(Settings::Key("avid-dnxhd"), Settings::Key("thread-count")),
                                           n, Settings::SessionStore);
        };
        threads(1);
        const Comparison one = onOneProcessor([&] {
            return compare([&] { return oursRun(f.make, path, list, decoded, nullptr); },
                           [&] { return ffmpegRun(path, 1, f.output); });
        });
        threads(0);
        const Comparison many = oneThread ? Comparison{}
                                          : compare([&] { return oursRun(f.make, path, list, decoded, nullptr); },
                                                    [&] { return ffmpegRun(path, 0, f.output); });
        std::printf("| %s | %.1f | %.1f | %.2f | %.2f |", f.name, decoded / one.ours.real, count / one.theirs.real,
                    one.realRatio, one.cpuRatio);
        if (oneThread)
            std::printf(" - | - | - | - | %s |\n", pictures(one).constData());
        else
            std::printf(" %.1f | %.1f | %.2f | %.2f | %s |\n", decoded / many.ours.real, count / many.theirs.real,
                        many.realRatio, many.cpuRatio,
                        (pictures(one) + (one.oursFrames == many.oursFrames && one.theirsFrames == many.theirsFrames
                                              ? QByteArray()
                                              : ", auto " + pictures(many)))
                            .constData());
        std::fflush(stdout);
    }

    // The players' whole path: packet to the view's picture.
    std::printf("\n| path (H.264 4:2:0 proxy, auto threads) | ours fps | ffmpeg -vf format fps | ratio (real) | ratio "
                "(cpu) | pictures ours/ffmpeg |\n|---|---|---|---|---|---|\n");
    AvCodecStream::setDefaultThreads(0);
    for (const QString size : {QString("1920x1080"), QString("3840x2160")}) {
        if (!QStringLiteral("path ").append(size).contains(only, Qt::CaseInsensitive))
            continue;
        const QString path = dir.path() + "/proxy" + size + ".h264";
        if (!ffmpeg({"-loglevel", "error", "-f", "lavfi", "-i", "testsrc2=size=" + size + ":rate=25", "-frames:v",
                     frames, "-c:v", "libx264", "-preset", "veryfast", "-pix_fmt", "yuv420p", path}))
            continue;
        const QList<QByteArray> list = packets(path);
        const int w = size.section('x', 0, 0).toInt(), h = size.section('x', 1, 1).toInt();
        struct Target
        {
            PixelPacking packing;
            const char *filter;
        };
        for (const Target &t : {Target{PackingRgb, "format=rgb24"}, Target{PackingUyvy422, "format=uyvy422"}}) {
            OwnedPicture view(t.packing, 1, 0, FrameGeometry::fromSize(w, h), ColorTable());
            // The view's conversion, as the players call it: one converter
            // kept for the whole clip.
            PictureConverter::Holder holder;
            int decoded = 0;
            const Comparison c = compare(
                [&] {
                    return oursRun([] { return std::make_unique<H264Decoder>(Encodings::h264()); }, path, list, decoded,
                                   [&](const Picture &p) { scaleAndConvert(view.picture(), p, holder); });
                },
                [&] { return ffmpegRun(path, 0, {"-vf", t.filter}); });
            std::printf("| %s to %s | %.1f | %.1f | %.2f | %.2f | %s |\n", qPrintable(size), t.filter + 7,
                        decoded / c.ours.real, count / c.theirs.real, c.realRatio, c.cpuRatio, pictures(c).constData());
            std::fflush(stdout);
        }
    }
    return 0;
}
