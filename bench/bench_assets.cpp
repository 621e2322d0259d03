// The live-asset register and clip generation, each beside a public yardstick
// in the same run:
//  - finding-or-creating all clips and releasing them, for half the count and
//    for the count: the cost a clip should not grow with the count;
//  - 100,000 registered clips: lookups by id through the register beside the
//    same lookups in a plain QHash of the records, in the thread's processor
//    time (on a shared machine the real time of a round is mostly the waits
//    for a processor): nine turns, the register's round and the QHash's taking
//    turns, the ratio the median of each turn's own (a slow spell falls on
//    both sides of a turn); and
//    a write-back pass with nothing marked (what the update thread does every
//    2000 ms) beside a walk over the QHash;
//  - 100 local clips (five-frame PNG sequences made with ffmpeg: a folder of
//    fewer than five numbered stills is no image sequence) generated from their
//    files beside `ffprobe -show_streams` on the same files.
// Each line is flushed as soon as it is measured: into a pipe, stdout is block
// buffered, and a run cut short (making and probing the files takes minutes on a
// busy machine) would otherwise print nothing at all.
// Run: build/bench/bench_assets [clips, default 100000] [local clips, default 100]
#include "assets/assetdatagenerator.h"
#include "assets/assetregister.h"
#include "assets/assetsystemholder.h"
#include "assets/clip.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QHash>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>
#include <QVector>

#include <algorithm>
#include <cstdio>
#include <ctime>

namespace {

bool runTool(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    process.start(program, arguments);
    return process.waitForFinished(-1) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

double seconds(const QElapsedTimer &timer)
{
    return timer.nsecsElapsed() / 1e9;
}

double threadProcessorSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return now.tv_sec + now.tv_nsec / 1e9;
}

double middle(QVector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.isEmpty() ? 0 : values.at(values.size() / 2);
}

Kelm::ClipData benchRecord(int id)
{
    Kelm::ClipData record;
    record.setClipID(id);
    record.metadata().setClipName(QStringLiteral("clip %1").arg(id));
    return record;
}

// Finding-or-creating \a count clips, then releasing them all: each should cost
// the same per clip whatever the count.
void createAllBench(int count)
{
    QList<Kelm::ClipPtr> clips;
    clips.reserve(count);
    QElapsedTimer timer;
    timer.start();
    for (int id = 1; id <= count; ++id)
        clips.append(Kelm::Clip::fromData(benchRecord(id)));
    const double create = seconds(timer);
    timer.restart();
    clips.clear();
    const double release = seconds(timer);
    std::printf("create-all of %d clips: %.3f ms (%.2f us a clip); release-all: %.3f ms (%.2f us a clip)\n", count,
                create * 1e3, create * 1e6 / count, release * 1e3, release * 1e6 / count);
    std::fflush(stdout);
}

void registerBench(int count)
{
    QList<Kelm::ClipPtr> clips;
    QHash<int, Kelm::ClipData> plain;
    QElapsedTimer registration;
    registration.start();
    for (int id = 1; id <= count; ++id) {
        const Kelm::ClipData record = benchRecord(id);
        clips.append(Kelm::Clip::fromData(record));
        plain.insert(id, record);
    }
    std::printf("registering %d clips: %.3f ms\n", count, seconds(registration) * 1e3);
    std::fflush(stdout);
    QVector<int> ids;
    for (int i = 0; i < 100000; ++i)
        ids.append(1 + int(QRandomGenerator::global()->bounded(count)));

    Kelm::AssetRegister *reg = Kelm::AssetRegister::instance();
    int found = 0;
    int plainFound = 0;
    QVector<double> registerTimes, hashTimes, ratios;
    for (int turn = 0; turn < 9; ++turn) {
        double start = threadProcessorSeconds();
        found = 0;
        for (int id : qAsConst(ids))
            found += reg->clip(id) ? 1 : 0;
        registerTimes.append(threadProcessorSeconds() - start);
        start = threadProcessorSeconds();
        plainFound = 0;
        for (int id : qAsConst(ids))
            plainFound += plain.contains(id) ? 1 : 0;
        hashTimes.append(threadProcessorSeconds() - start);
        ratios.append(registerTimes.last() / qMax(hashTimes.last(), 1e-9));
    }
    const double registerLookup = middle(registerTimes);
    const double hashLookup = middle(hashTimes);
    const double lookupRatio = middle(ratios);

    QElapsedTimer timer;
    timer.start();
    int written = 0;
    for (const Kelm::ClipPtr &clip : qAsConst(clips))
        written += clip->updateNow() ? 1 : 0;
    const double pass = seconds(timer);
    timer.restart();
    int modified = 0;
    for (auto it = plain.cbegin(); it != plain.cend(); ++it)
        modified += it->metadata().isModified() || it->capture().isModified() || it->asset().isModified() ? 1 : 0;
    const double hashPass = seconds(timer);

    std::printf("register of %d clips: %d lookups by id %.3f ms (QHash %.3f ms; ratio, median of the turns' own: %.1f, "
                "lowest %.1f, highest %.1f), found %d/%d\n",
                count, int(ids.size()), registerLookup * 1e3, hashLookup * 1e3, lookupRatio,
                *std::min_element(ratios.cbegin(), ratios.cend()), *std::max_element(ratios.cbegin(), ratios.cend()),
                found, plainFound);
    std::printf("write-back pass, nothing marked: %.3f ms (QHash walk %.3f ms, ratio %.0f), written %d/%d\n",
                pass * 1e3, hashPass * 1e3, pass / qMax(hashPass, 1e-9), written, modified);
    std::fflush(stdout);
}

void generationBench(int count)
{
    QTemporaryDir dir;
    QStringList firsts;
    for (int i = 0; i < count; ++i) {
        const QString folder = dir.filePath(QString::number(i));
        QDir().mkpath(folder);
        if (!runTool(QStringLiteral("ffmpeg"),
                     { "-hide_banner", "-loglevel", "error", "-nostdin", "-y", "-f", "lavfi", "-i",
                       QStringLiteral("testsrc=size=320x180:rate=25:duration=0.2"),
                       "-f", "image2", folder + QStringLiteral("/f%04d.png") })) {
            std::printf("ffmpeg failed\n");
            std::fflush(stdout);
            return;
        }
        firsts.append(folder + QStringLiteral("/f0001.png"));
    }
    QElapsedTimer timer;
    timer.start();
    QList<Kelm::ClipPtr> clips;
    for (const QString &first : qAsConst(firsts))
        clips.append(Kelm::Clip::createClip(QFileInfo(first)));
    int valid = 0;
    for (;;) {
        valid = 0;
        int pending = 0;
        for (const Kelm::ClipPtr &clip : qAsConst(clips)) {
            valid += clip->isValid() ? 1 : 0;
            pending += clip->isGeneratePending() ? 1 : 0;
        }
        if (pending == 0)
            break;
        QThread::msleep(1);
    }
    const double generation = seconds(timer);
    timer.restart();
    int probed = 0;
    for (const QString &first : qAsConst(firsts))
        probed += runTool(QStringLiteral("ffprobe"), { "-hide_banner", "-loglevel", "error", "-show_streams", first }) ? 1 : 0;
    const double probe = seconds(timer);
    std::printf("generation of %d local clips: %.3f s, %d loaded (ffprobe -show_streams %.3f s, %d read; ratio %.2f)\n",
                count, generation, valid, probe, probed, generation / qMax(probe, 1e-9));
    std::fflush(stdout);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int clips = qBound(2, argc > 1 ? QString(argv[1]).toInt() : 100000, 1000000);
    const int local = argc > 2 ? QString(argv[2]).toInt() : 100;
    // Timed passes are run here; the update thread's own passes (every 2000 ms in
    // the program) would only add noise to them.
    Kelm::AssetSystemHolder holder(3600 * 1000);
    createAllBench(clips / 2);
    createAllBench(clips);
    registerBench(clips);
    generationBench(qBound(1, local, 10000));
    return 0;
}
