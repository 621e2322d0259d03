// Two figures of the preview:
//  - time to first frame: from selecting a clip in the preview to the first
//    frame shown, for a local 1080p H.264 file and for the same file as an
//    HTTP proxy through the block cache (served by the test stand-in on
//    127.0.0.1); beside them ffplay's run with SDL's dummy driver reading
//    only the first frame's time (`-t 0.04`, so that it neither demuxes nor
//    decodes the rest of the clip), and `ffmpeg -frames:v 1 -f null`, on the
//    same file. Ours runs in a warm process, theirs each start one: the one-
//    frame run of a 16x16 clip shows that start, and the difference is the
//    same work on both sides (bench_playback compares fresh processes);
//  - the timeline's paint time with 10,000 log marks on a 1920 pixel view.
// The files are made in a temporary folder first. Run offscreen:
//   QT_QPA_PLATFORM=offscreen build/bench/bench_preview [runs, default 5]
#include "assets/assetsystemholder.h"
#include "assets/clip.h"
#include "clients/json/kelmapi.h"
#include "data/clipdata.h"
#include "media/reader/codec/codecaudiodecoders.h"
#include "media/reader/codec/codecdecoders.h"
#include "media/reader/ffmpeg/ffmpegformats.h"
#include "media/reader/mov/movcontainer.h"
#include "media/reader/urlopener.h"
#include "player/mediaplayerwidget.h"
#include "player/proxyfilecache.h"
#include "preview/preview.h"
#include "preview/timelineslider.h"
#include "services/servicekind.h"
#include "services/servicemonitor.h"
#include "support/httpstandin.h"
#include "support/proxystandinopener.h"
#include "util/settings.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QPainter>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <memory>

namespace {

// Times a Preview from being given a clip to its first time signal, then a TimelineSlider full of
// marks, and prints both. The process-wide objects (settings, KelmAPI, service monitor) are set up
// once, before the first clip is opened; the URL opener is swapped inside each round. A round
// takes one local and one proxied sample through clipOf and firstFrame, then runs the external
// tools through run, and the medians of these lists are printed. The paint part needs no clip or
// server and shares only the 25 fps rate.
const Media::FrameRate pal(25, 1, false);

// True only when the program ends normally with exit code 0 within 60 seconds. The time covers
// process start to exit and is written only on success, so a failed run leaves the caller's old
// value; the pointer must not be null.
bool run(const QString &program, const QStringList &arguments, double *seconds,
         const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment())
{
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    QElapsedTimer timer;
    timer.start();
    process.start(program, arguments);
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return false;
    *seconds = timer.nsecsElapsed() / 1e9;
    return true;
}

// Each kind of record gets its own number derived from the clip's: id 101 gives metadata 1101,
// capture 2101 and asset 3101. With an empty proxy name the record gets no proxy at all.
Kelm::ClipPtr clipOf(int id, const QString &file, const QString &proxy)
{
    Kelm::ClipData record;
    record.setClipID(id);
    record.metadata().setMetadataID(id + 1000);
    record.metadata().setClipName(QStringLiteral("bench %1").arg(id));
    record.capture().setCaptureID(id + 2000);
    record.asset().setAssetID(id + 3000);
    Kelm::VideoEssenceData video;
    video.setFrameRate(pal);
    video.setTimecodeStart(Media::Timecode(10, 0, 0, 0, pal));
    // The end is the last frame itself, not the one after it: 00:00 to 01:24 at 25 fps is frames 0
    // to 49, the 50 frames of the two-second clip.
    video.setTimecodeEnd(Media::Timecode(10, 0, 1, 24, pal));
    Kelm::FileLocationData location(Kelm::FileData{});
    location.setFileInfo(QFileInfo(file));
    location.fileData().setType(Util::FileType::fromFileName(file));
    video.setFile(location);
    record.setVideo({ video });
    if (!proxy.isEmpty())
        record.setProxy(1, id, proxy);
    record.clearModified();
    return Kelm::Clip::fromData(record);
}

// Seconds from selecting the clip to the first frame the preview shows.
double firstFrame(const Kelm::ClipPtr &clip)
{
    // Declared before the preview that points to it, so it is destroyed after it.
    MediaPlayerWidget widget;
    widget.resize(960, 540);
    Preview preview(&widget);
    QEventLoop loop;
    bool shown = false;
    // The loop is the context object and is destroyed before the preview, so signals sent while
    // the preview is torn down no longer reach these captured locals.
    QObject::connect(&preview, &Preview::currentTimeChanged, &loop, [&] {
        shown = true;
        loop.quit();
    });
    // A failure ends the wait with the flag still false, which gives -1 as the result, as does the
    // 30 second limit below.
    QObject::connect(&preview, &Preview::playbackFailed, &loop, [&] { loop.quit(); });
    QTimer::singleShot(30000, &loop, &QEventLoop::quit);
    QElapsedTimer timer;
    timer.start();
    preview.setPlaybackClip(clip);
    // The signal may already have come during setPlaybackClip. Its quit() would then have had no
    // effect on a loop not yet running, and exec() would sit until the time limit.
    if (!shown)
        loop.exec();
    const double seconds = timer.nsecsElapsed() / 1e9;
    // The time is already taken, so detaching the widget is not part of the figure.
    widget.setControlInterface(nullptr);
    return shown ? seconds : -1;
}

// Sorts its own copy, so the caller's list keeps its order. For an even count it takes the upper
// middle value: of 4 values, the third smallest.
double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    return values.isEmpty() ? -1 : values.at(values.size() / 2);
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    // At least one run: text that is not a number reads as 0 and becomes 1.
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 5;
    Media::registerCodecDecoders();
    Media::registerCodecAudioDecoders();
    Media::registerMovContainer();
    Media::registerFfmpegFormats();
    Preview::setMessageBoxesEnabled(false);

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("hd.mp4"));
    double made = 0;
    if (!run(QStringLiteral("ffmpeg"),
             { "-v", "error", "-y", "-f", "lavfi", "-i", "testsrc2=size=1920x1080:rate=25", "-t", "2", "-c:v",
               "libx264", "-pix_fmt", "yuv420p", "-g", "25", path },
             &made)) {
        std::printf("ffmpeg could not make the clip\n");
        return 1;
    }
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    const QByteArray bytes = file.readAll();

    TestSupport::HttpStandIn server;
    // Any name below /proxy/ gets the same bytes, so each run can ask for a new name. The bytes
    // are captured by reference and declared before the server, so they outlive it.
    server.setHandler([&bytes](const TestSupport::HttpStandInRequest &request) {
        if (request.target.startsWith("/proxy/"))
            return TestSupport::HttpStandIn::rangeReply(request, bytes, "Mon, 07 Dec 2026 10:00:00 GMT");
        return TestSupport::HttpStandInReply{ 404, {}, "" };
    });
    // Must come before the port is read for the API and for the opener.
    if (!server.start())
        return 1;
    Settings::instance()->setValue(Settings::Key("client/allow-basic-over-http"), true, Settings::SessionStore);
    KelmAPI::instance()->pointAt(QHostAddress(QHostAddress::LocalHost), server.port(), 0);
    // Without retries, a failed request cannot add their pauses to a measured time.
    KelmAPI::instance()->setRetry(false);
    KelmAPI::setCredentials(QStringLiteral("bench"), QStringLiteral("bench"));
    Kelm::AssetSystemHolder assets(3600 * 1000);
    ServiceMonitor::instance()->setStaticHost(ServiceKind::FilesHttp, QHostAddress(QHostAddress::LocalHost));

    QList<double> local, proxied, ffplay, ffplayStart, ffmpeg;
    const QString tiny = dir.filePath(QStringLiteral("tiny.mov"));
    // The time goes unused; the pointer is passed because run writes through it on success.
    run(QStringLiteral("ffmpeg"),
        { "-v", "error", "-y", "-f", "lavfi", "-i", "testsrc2=size=16x16:rate=25", "-frames:v", "1", "-c:v", "libx264",
          "-pix_fmt", "yuv420p", tiny },
        &made);
    int id = 100;
    // The sides take turns within each round, so a change in the machine's load falls on all of
    // them.
    for (int i = 0; i < runs; ++i) {
        // Preferring local files: the proxy is not asked.
        Settings::instance()->setValue(Settings::Key("play-proxy-file"), false, Settings::SessionStore);
        // The id goes up for every clip (101 and 102 in the first round, 103 and 104 in the next),
        // so no two samples share one.
        local << firstFrame(clipOf(++id, path, QString()));
        // A fresh cache each run: every block comes over HTTP.
        ProxyFileCacheConfig config;
        config.cacheDir = dir.filePath(QStringLiteral("cache%1").arg(i));
        ProxyFileCache cache(config);
        Media::UrlOpener::setInstance(new TestSupport::ProxyStandInOpener(cache, server.port()));
        Settings::instance()->setValue(Settings::Key("play-proxy-file"), true, Settings::SessionStore);
        // The local file named here is never made, so the picture has to come from the proxy.
        proxied << firstFrame(clipOf(++id, dir.filePath(QStringLiteral("absent.mp4")),
                                     QStringLiteral("bench-%1.mp4").arg(i)));
        // The opener refers to this round's cache, so it is replaced before the cache goes out of
        // scope.
        Media::UrlOpener::setInstance(new Media::UrlOpener);

        double seconds = 0;
        QProcessEnvironment sdl = QProcessEnvironment::systemEnvironment();
        sdl.insert(QStringLiteral("SDL_VIDEODRIVER"), QStringLiteral("dummy"));
        sdl.insert(QStringLiteral("SDL_AUDIODRIVER"), QStringLiteral("dummy"));
        if (!QStandardPaths::findExecutable(QStringLiteral("ffplay")).isEmpty()
            && run(QStringLiteral("ffplay"),
                   { "-v", "quiet", "-an", "-autoexit", "-t", "0.04", path }, &seconds, sdl))
            ffplay << seconds;
        if (!QStandardPaths::findExecutable(QStringLiteral("ffplay")).isEmpty()
            && run(QStringLiteral("ffplay"), { "-v", "quiet", "-an", "-autoexit", "-t", "0.04", tiny }, &seconds, sdl))
            ffplayStart << seconds;
        if (run(QStringLiteral("ffmpeg"), { "-v", "error", "-i", path, "-frames:v", "1", "-f", "null", "-" },
                &seconds))
            ffmpeg << seconds;
    }
    // The local median is the divisor of every ratio: with ours at 50 ms and ffplay at 200 ms the
    // ratio is 4.00, and less a start of 120 ms it is 1.60.
    const double ours = median(local);
    std::printf("time to first frame, 1080p H.264, median of %d runs\n", runs);
    std::printf("  preview, local file            %8.1f ms\n", ours * 1e3);
    std::printf("  preview, HTTP proxy via cache  %8.1f ms\n", median(proxied) * 1e3);
    if (!ffplay.isEmpty())
        std::printf("  ffplay (process, to 1st frame) %8.1f ms  ratio ffplay/ours %.2f\n", median(ffplay) * 1e3,
                    median(ffplay) / ours);
    if (!ffplay.isEmpty() && !ffplayStart.isEmpty())
        std::printf("  ffplay less its own start      %8.1f ms  ratio ffplay/ours %.2f (same work)\n",
                    (median(ffplay) - median(ffplayStart)) * 1e3, (median(ffplay) - median(ffplayStart)) / ours);
    if (!ffmpeg.isEmpty())
        std::printf("  ffmpeg -frames:v 1 -f null     %8.1f ms  ratio ffmpeg/ours %.2f\n", median(ffmpeg) * 1e3,
                    median(ffmpeg) / ours);

    // The timeline with 10,000 log marks, painted as the view does.
    QGraphicsScene scene;
    QGraphicsView view(&scene);
    view.setFrameShape(QFrame::NoFrame);
    view.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view.setAlignment(Qt::AlignLeft | Qt::AlignTop);
    auto *slider = new TimelineSlider(&scene);
    scene.addItem(slider);
    view.resize(1920, 55);
    view.show();
    // Delivers the pending show and resize events now, so they do not fall into the timing.
    QCoreApplication::processEvents();
    const Media::Timecode start(10, 0, 0, 0, pal);
    // 25 * 3600 = 90,000 frames, one hour at 25 fps.
    slider->setPeriod(Media::TimecodePeriod(start, start + 25 * 3600));
    slider->setMarkersEnabled(true);
    slider->setMarkersShown(true);
    QElapsedTimer timer;
    timer.start();
    // A mark every 9 frames, each ending 5 frames after its start, so they do not overlap. The
    // last starts at frame 89,991 and ends at 89,996, just inside the hour.
    for (int i = 0; i < 10000; ++i)
        slider->addMarker(i + 1, start + i * 9, start + i * 9 + 5, QImage(), QStringLiteral("entry %1").arg(i),
                          QColor::fromHsv(i % 360, 200, 220));
    const double adding = timer.nsecsElapsed() / 1e6;
    QImage target(view.size(), QImage::Format_ARGB32_Premultiplied);
    const int paints = 20;
    timer.restart();
    for (int i = 0; i < paints; ++i) {
        // Moves the position before each paint, so no two paints show the same state; the last, 19
        // * 4000 = 76,000, is still within the period.
        slider->setCurrentTimecode(start + i * 4000);
        QPainter painter(&target);
        // Paints straight into the image before returning, where an update request would wait for
        // the event loop.
        view.render(&painter);
    }
    // Includes moving the position and opening the painter, not only the drawing.
    const double perPaint = timer.nsecsElapsed() / 1e6 / paints;
    std::printf("timeline with 10,000 log marks: adding %.1f ms, one paint %.2f ms (%d paints)\n", adding, perPaint,
                paints);
    return 0;
}
