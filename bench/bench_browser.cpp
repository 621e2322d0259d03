// A 100,000-row store in the details table through the sort proxy: fill, sort by
// name, read the last row; beside a bare QStandardItemModel under a
// QSortFilterProxyModel given the same names.

#include "browser/assetdatastore.h"
#include "browser/assetentry.h"
#include "browser/mediametadataassetmodel.h"
#include "browser/mediametadatasortmodel.h"
#include "data/clipdata.h"

#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QRandomGenerator>
#include <QSortFilterProxyModel>
#include <QStandardItemModel>

namespace {

constexpr int rowCount = 100000;

class BenchStore : public AssetDataStore
{
public:
    using AssetDataStore::AssetDataStore;
    void init() override {}
};

QStringList names()
{
    QRandomGenerator random(7);
    QStringList list;
    list.reserve(rowCount);
    for (int i = 0; i < rowCount; ++i)
        list << QStringLiteral("clip %1 %2").arg(random.bounded(1000000)).arg(i);
    return list;
}

QList<Kelm::ClipPtr> clips(const QStringList &names)
{
    QList<Kelm::ClipPtr> list;
    for (int i = 0; i < names.size(); ++i) {
        Kelm::ClipData record;
        record.setClipID(i + 1);
        record.metadata().setClipName(names.at(i));
        record.asset().setAssetID(i + 1);
        record.clearModified();
        list << Kelm::ClipPtr(new Kelm::Clip(record, false));
    }
    return list;
}

void BM_StoreThroughSortProxy(benchmark::State &state)
{
    const QList<Kelm::ClipPtr> live = clips(names());
    for (auto _ : state) {
        BenchStore store;
        MediaMetaDataAssetModel model;
        model.setViewMode(0);
        model.setStore(&store);
        MediaMetaDataSortModel proxy;
        proxy.setSourceModel(&model);
        for (const Kelm::ClipPtr &clip : live)
            store.addEntry(new AssetEntry(clip));
        proxy.sort(MediaMetaDataModel::NameColumn);
        benchmark::DoNotOptimize(proxy.index(proxy.rowCount() - 1, 0).data());
        model.setStore(nullptr);
    }
}

void BM_StandardModelThroughProxy(benchmark::State &state)
{
    const QStringList list = names();
    for (auto _ : state) {
        QStandardItemModel model(0, 22);
        QSortFilterProxyModel proxy;
        proxy.setSourceModel(&model);
        proxy.setDynamicSortFilter(true);
        for (const QString &name : list)
            model.appendRow(new QStandardItem(name));
        proxy.sort(0);
        benchmark::DoNotOptimize(proxy.index(proxy.rowCount() - 1, 0).data());
    }
}

} // namespace

BENCHMARK(BM_StoreThroughSortProxy)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_StandardModelThroughProxy)->Unit(benchmark::kMillisecond)->Iterations(2);

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_LOGGING_RULES", "*.debug=false");
    QGuiApplication app(argc, argv);
    AssetDataStore::setSettingReader([](bool &answered) {
        answered = true;
        return false;
    });
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
