// Reading a proxy file through the block cache from a local HTTP server,
// beside reading the same file from the local disk, in the same run:
//  - bytes: the whole file read sequentially in 64 KiB pieces through the
//    cache device, first with an empty cache (every block over HTTP), then
//    with the blocks on disk from the first pass (a new cache, as after a
//    restart), against QFile;
//  - frames: every frame of the proxy decoded through the reading framework
//    from the "http" URL (empty cache) against the file URL.
// The proxy (H.264 in MP4, 960x540, 25 fps) is made with ffmpeg in a
// temporary folder; the server is the test stand-in on 127.0.0.1, honouring
// byte ranges. Run:
//   build/bench/bench_proxycache [seconds of proxy, default 120] [rounds, default 3]
#include "media/reader/codec/codecdecoders.h"
#include "media/reader/framestream.h"
#include "media/reader/mov/movcontainer.h"
#include "media/reader/reader.h"
#include "media/reader/urlopener.h"
#include "player/proxyfilecache.h"
#include "support/httpstandin.h"
#include "util/filetype.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>

namespace {

bool ffmpeg(const QStringList &arguments)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(QStringLiteral("ffmpeg"), QStringList{ "-hide_banner", "-loglevel", "error", "-nostdin", "-y" } + arguments);
    return process.waitForFinished(-1) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

struct Pass
{
    double firstBytes = -1; // open and the first piece, seconds
    double rest = -1;       // everything after it, seconds
    qint64 restBytes = 0;
    qint64 total = 0;
};

//! Reads the device to its end; the first piece is timed apart, since it
//! carries the fixed cost of a first request to a server.
bool readBytes(QIODevice *device, QElapsedTimer &timer, Pass *pass)
{
    QByteArray buffer(64 * 1024, Qt::Uninitialized);
    for (;;) {
        const qint64 n = device->read(buffer.data(), buffer.size());
        if (n < 0)
            return false;
        if (n == 0)
            break;
        if (pass->total == 0) {
            pass->firstBytes = timer.nsecsElapsed() / 1e9;
            timer.restart();
        } else {
            pass->restBytes += n;
        }
        pass->total += n;
    }
    pass->rest = timer.nsecsElapsed() / 1e9;
    return true;
}

bool readUrl(const QUrl &url, Pass *pass)
{
    QElapsedTimer timer;
    timer.start();
    std::unique_ptr<QIODevice> device = Media::UrlOpener::openUrl(url);
    return device && readBytes(device.get(), timer, pass);
}

double decode(const QUrl &url, int *frames)
{
    QElapsedTimer timer;
    timer.start();
    Media::OpenSpec spec;
    spec.setPrimary(url);
    spec.setFileType(Util::FileType::mp4());
    std::unique_ptr<Media::Reader> reader = Media::Reader::create(spec);
    if (!reader)
        return -1;
    reader->setRawVideoEssence(false);
    if (!reader->initialize() || !reader->frameStream())
        return -1;
    const int count = reader->frameStream()->frameCount();
    *frames = 0;
    while (*frames < count && !reader->frameStream()->getFrame().isNull())
        ++*frames;
    return *frames == count ? timer.nsecsElapsed() / 1e9 : -1;
}

ProxyFileCacheConfig configIn(const QString &folder)
{
    ProxyFileCacheConfig c; // the defaults of the settings
    c.cacheDir = folder;
    return c;
}

double best(double a, double b)
{
    return a < 0 ? b : qMin(a, b);
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_LOGGING_RULES", "*.debug=false;*.info=false");
    QCoreApplication app(argc, argv);
    const int seconds = argc > 1 ? QString(argv[1]).toInt() : 120;
    const int rounds = argc > 2 ? qMax(1, QString(argv[2]).toInt()) : 3;
    Media::registerCodecDecoders();
    Media::registerMovContainer();

    QTemporaryDir dir;
    const QString path = dir.filePath("proxy.mp4");
    std::printf("making a %d s 960x540 H.264 proxy in %s\n", seconds, qPrintable(dir.path()));
    if (!ffmpeg({ "-f", "lavfi", "-i", "testsrc2=size=960x540:rate=25", "-t", QString::number(seconds), "-c:v",
                  "libx264", "-preset", "ultrafast", "-b:v", "3M", "-g", "25", "-pix_fmt", "yuv420p", "-movflags",
                  "+faststart", path })) {
        std::fprintf(stderr, "bench_proxycache: ffmpeg could not make the proxy\n");
        return 1;
    }
    QFile source(path);
    if (!source.open(QIODevice::ReadOnly))
        return 1;
    const QByteArray file = source.readAll();
    source.close();

    TestSupport::HttpStandIn server;
    server.setHandler([&file](const TestSupport::HttpStandInRequest &request) {
        return TestSupport::HttpStandIn::rangeReply(request, file, "Mon, 07 Dec 2026 10:00:00 GMT");
    });
    if (!server.start()) {
        std::fprintf(stderr, "bench_proxycache: no local server\n");
        return 1;
    }
    const QUrl url(QStringLiteral("http://127.0.0.1:%1/proxy/proxy-01/proxy.mp4").arg(server.port()));
    const QUrl local = QUrl::fromLocalFile(path);

    Pass disk, cold, warm;
    double decodeLocal = -1, decodeHttp = -1;
    int frames = 0;
    auto keep = [](Pass &kept, const Pass &p) {
        if (kept.rest < 0 || p.rest < kept.rest)
            kept = p;
    };
    for (int round = 0; round < rounds; ++round) {
        QTemporaryDir cacheDir;
        Pass d, c, w;
        if (!readUrl(local, &d))
            return 1;
        {
            ProxyFileCache cache(configIn(cacheDir.path()));
            if (!readUrl(url, &c) || c.total != file.size()) {
                std::fprintf(stderr, "bench_proxycache: read through the cache failed\n");
                return 1;
            }
        }
        {
            ProxyFileCache cache(configIn(cacheDir.path()));
            if (!readUrl(url, &w) || w.total != file.size())
                return 1;
        }
        keep(disk, d);
        keep(cold, c);
        keep(warm, w);
        QTemporaryDir decodeDir;
        ProxyFileCache cache(configIn(decodeDir.path()));
        const double l = decode(local, &frames);
        const double h = decode(url, &frames);
        if (l < 0 || h < 0) {
            std::fprintf(stderr, "bench_proxycache: the proxy did not decode\n");
            return 1;
        }
        decodeLocal = best(decodeLocal, l);
        decodeHttp = best(decodeHttp, h);
    }
    auto rate = [](const Pass &p) { return p.restBytes / 1e6 / p.rest; };
    std::printf("%.1f MB, %d frames, best of %d\n", file.size() / 1e6, frames, rounds);
    std::printf("%-32s first 64 KiB %7.1f ms  then %8.1f MB/s\n", "local disk (QFile)", disk.firstBytes * 1e3,
                rate(disk));
    std::printf("%-32s first 64 KiB %7.1f ms  then %8.1f MB/s  ratio (cache/disk) %.3f\n",
                "over HTTP, empty cache", cold.firstBytes * 1e3, rate(cold), rate(cold) / rate(disk));
    std::printf("%-32s first 64 KiB %7.1f ms  then %8.1f MB/s  ratio (cache/disk) %.3f\n",
                "from the block files", warm.firstBytes * 1e3, rate(warm), rate(warm) / rate(disk));
    std::printf("%-32s %9.1f fps\n", "decode from local file", frames / decodeLocal);
    std::printf("%-32s %9.1f fps   ratio (cache/disk) %.3f\n", "decode over HTTP, empty cache", frames / decodeHttp,
                decodeLocal / decodeHttp);
    return 0;
}
