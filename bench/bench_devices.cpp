// Recognising a camera card and listing its clips (DeviceType::structureFor,
// then Structure::assets) beside `find <root> -type f | wc -l` over the same
// tree, the least any lister must do: a P2 card of 2,000 two-channel clips
// (8,000 files, each clip XML read) and a folder of 50,000 DPX frames.
#include "devices/devicetype.h"
#include "devices/structure.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

// The parent folder must already exist, because QFile does not create it.
void touch(const QString &path, const QByteArray &content = QByteArray("x"))
{
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(content);
}

// The card is built on the first call and shared by both P2 benchmarks. The static directory is
// removed when the program exits, and it is declared before root because root's initialiser uses
// it.
const QString &p2Card()
{
    static QTemporaryDir dir;
    static const QString root = [] {
        const QString card = dir.filePath(QStringLiteral("P2CARD"));
        for (const char *folder : {"CONTENTS/VIDEO", "CONTENTS/AUDIO", "CONTENTS/CLIP", "CONTENTS/ICON"})
            QDir().mkpath(card + QLatin1Char('/') + QLatin1String(folder));
        for (int i = 0; i < 2000; ++i) {
            // Four hexadecimal digits and AB, in capitals: 255 gives 00FFAB and 1999 gives 07CFAB.
            // The video, audio and XML files of a clip share this stem.
            const QString name = QStringLiteral("%1AB").arg(i, 4, 16, QLatin1Char('0')).toUpper();
            touch(card + QStringLiteral("/CONTENTS/VIDEO/") + name + QStringLiteral(".MXF"));
            touch(card + QStringLiteral("/CONTENTS/AUDIO/") + name + QStringLiteral("00.MXF"));
            touch(card + QStringLiteral("/CONTENTS/AUDIO/") + name + QStringLiteral("01.MXF"));
            touch(card + QStringLiteral("/CONTENTS/CLIP/") + name + QStringLiteral(".XML"),
                  QStringLiteral("<P2Main><ClipContent><ClipName>%1</ClipName><GlobalClipID>G%1</GlobalClipID>"
                                 "<EssenceList><Video/><Audio/><Audio/></EssenceList></ClipContent></P2Main>")
                      .arg(name)
                      .toUtf8());
        }
        return card;
    }();
    return root;
}

// Built once in the same way as the card; the numbers are padded to seven digits, from
// frame0000000 to frame0049999.
const QString &dpxFolder()
{
    static QTemporaryDir dir;
    static const QString root = [] {
        const QString folder = dir.filePath(QStringLiteral("DPX"));
        QDir().mkpath(folder);
        for (int i = 0; i < 50000; ++i)
            touch(folder + QStringLiteral("/frame%1.dpx").arg(i, 7, 10, QLatin1Char('0')));
        return folder;
    }();
    return root;
}

void listCard(benchmark::State &state, const QString &root, bool optional)
{
    // Drops Qt's messages so that printing them is not timed. The handler is not restored, so it
    // stays in force for the benchmarks that follow.
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
    for (auto _ : state) {
        // The switch is static and outlives a benchmark, so each caller states the value it needs:
        // false for the card, true for the DPX folder.
        DeviceType::setOptionalFormatsEnabled(optional);
        // A new structure on each pass, so recognition is timed together with the listing.
        const StructurePtr structure = DeviceType::structureFor(QDir(root));
        benchmark::DoNotOptimize(Structure::assets(structure).size());
    }
}

void countFiles(benchmark::State &state, const QString &root)
{
    for (auto _ : state) {
        QProcess shell;
        // With sh -c, the first argument after the script becomes $0. The path thus reaches find
        // as one word, whatever characters it holds.
        shell.start(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("find \"$0\" -type f | wc -l"), root});
        shell.waitForFinished(-1);
        benchmark::DoNotOptimize(shell.readAllStandardOutput());
    }
}

void BM_P2CardAssets(benchmark::State &state)
{
    // The card is an argument, so its 8,000 files are written before the timed loop starts.
    listCard(state, p2Card(), false);
}
void BM_P2CardFind(benchmark::State &state)
{
    countFiles(state, p2Card());
}
void BM_DpxFolderAssets(benchmark::State &state)
{
    listCard(state, dpxFolder(), true);
}
void BM_DpxFolderFind(benchmark::State &state)
{
    countFiles(state, dpxFolder());
}

} // namespace

BENCHMARK(BM_P2CardAssets)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_P2CardFind)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DpxFolderAssets)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DpxFolderFind)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
