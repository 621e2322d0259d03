// 1,000 clips with in-memory thumbnails in the asset view's icon mode, painted
// and scrolled from top to bottom, beside a QListView with QStyledItemDelegate
// over a QStandardItemModel holding the same pixmaps. The HTTP requests made
// meanwhile are counted through the blocking HTTP client's log (none expected:
// every picture is in memory) and printed as counters.

#include "assets/clip.h"
#include "browser/assetdatastore.h"
#include "browser/assetentry.h"
#include "browser/assetview.h"
#include "browser/mediametadatasortmodel.h"
#include "data/clipdata.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QAtomicInt>
#include <QImage>
#include <QListView>
#include <QLoggingCategory>
#include <QPainter>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QStyledItemDelegate>

namespace {

// Both benchmarks build this many rows, so their times compare like with like.
constexpr int thumbnailCount = 1000;

// Atomic because Qt calls the message handler on whichever thread logs.
QAtomicInt g_requests;
QtMessageHandler g_previous = nullptr;

// Counts an http.sync message only when its text has "before call", and swallows the rest of that
// category, warnings included. Other categories reach the previous handler unless they are debug
// messages.
void countRequests(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    if (context.category && qstrcmp(context.category, "http.sync") == 0) {
        if (text.contains(QLatin1String("before call")))
            g_requests.ref();
        return;
    }
    if (type != QtDebugMsg && g_previous)
        g_previous(type, context, text);
}

// Both overrides do nothing, so the store holds just the entries the benchmark adds by hand.
class BenchStore : public AssetDataStore
{
public:
    using AssetDataStore::AssetDataStore;
    void init() override {}
    void refresh() override {}
};

QImage picture(int n)
{
    QImage image(160, 90, QImage::Format_RGB32);
    // The hue moves 37 degrees per picture and wraps: n = 9 gives 333, n = 10 gives 370 % 360 =
    // 10. Hues repeat after 360 pictures, but the number drawn on top still differs.
    image.fill(QColor::fromHsv((n * 37) % 360, 150, 180));
    QPainter painter(&image);
    painter.setPen(Qt::white);
    painter.drawText(image.rect(), Qt::AlignCenter, QString::number(n));
    return image;
}

const QList<Kelm::ClipPtr> &clips()
{
    // Built on the first call and shared afterwards, so a repeated benchmark run reuses the same
    // clips and thumbnails.
    static const QList<Kelm::ClipPtr> list = [] {
        QList<Kelm::ClipPtr> made;
        for (int i = 0; i < thumbnailCount; ++i) {
            Kelm::ClipData record;
            record.setClipID(i + 1);
            record.metadata().setClipName(QStringLiteral("clip %1").arg(i + 1));
            record.asset().setAssetID(i + 1);
            record.clearModified();
            Kelm::ClipPtr clip(new Kelm::Clip(record, false));
            clip->setThumbnail(picture(i), 2);
            made << clip;
        }
        return made;
    }();
    return list;
}

//! Paints the viewport at every page from the top to the bottom.
void scrollAndPaint(QAbstractItemView *view)
{
    QImage target(view->viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    QScrollBar *bar = view->verticalScrollBar();
    // A page step of 0 would leave the loop below at the same value for ever.
    const int step = qMax(1, bar->pageStep());
    // The end is tested after painting, so a view with nothing to scroll is still painted once.
    // With a maximum of 1000 and a step of 600 the bar stops at 0, 600 and 1000, the last clamped
    // from 1200.
    for (int value = 0;; value += step) {
        bar->setValue(qMin(value, bar->maximum()));
        QCoreApplication::processEvents();
        view->viewport()->render(&target);
        if (value >= bar->maximum())
            break;
    }
    benchmark::DoNotOptimize(target.constBits());
}

void BM_AssetViewIcons(benchmark::State &state)
{
    AssetView view;
    auto *store = new BenchStore;
    for (const Kelm::ClipPtr &clip : clips())
        store->addEntry(new AssetEntry(clip));
    view.setStore(store);
    view.setThumbnailSize(QSize(120, 120));
    view.setViewMode(AssetView::IconsMode);
    view.resize(800, 600);
    view.show();
    QCoreApplication::processEvents();
    // Requests logged while the view was filled and first shown are left out of the count.
    g_requests.storeRelaxed(0);
    for (auto _ : state)
        scrollAndPaint(view.currentItemView());
    // This is the sum over all iterations, not a figure per pass.
    state.counters["http_requests"] = g_requests.loadRelaxed();
    state.counters["rows"] = view.currentItemView()->model()->rowCount();
}

void BM_StyledListViewIcons(benchmark::State &state)
{
    QStandardItemModel model;
    for (int i = 0; i < thumbnailCount; ++i) {
        auto *item = new QStandardItem(QStringLiteral("clip %1").arg(i + 1));
        // The pixmaps are converted here, outside the timed loop.
        item->setData(QPixmap::fromImage(picture(i)), Qt::DecorationRole);
        model.appendRow(item);
    }
    QListView view;
    // The view does not take ownership of a delegate; the parent given here deletes it.
    view.setItemDelegate(new QStyledItemDelegate(&view));
    view.setViewMode(QListView::IconMode);
    // 160x90 reduced to a width of 120 is 67.5 high, rounded up to 68.
    view.setIconSize(QSize(120, 68));
    view.setGridSize(QSize(136, 110));
    view.setModel(&model);
    view.resize(800, 600);
    view.show();
    QCoreApplication::processEvents();
    g_requests.storeRelaxed(0);
    for (auto _ : state)
        scrollAndPaint(&view);
    state.counters["http_requests"] = g_requests.loadRelaxed();
    state.counters["rows"] = model.rowCount();
}

} // namespace

BENCHMARK(BM_AssetViewIcons)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_StyledListViewIcons)->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char **argv)
{
    // Must be set before the QApplication is constructed, which picks the platform plugin.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Later rules win, so the second line turns http.sync back on; without it the request counters
    // would stay at 0.
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false\nhttp.sync.debug=true"));
    g_previous = qInstallMessageHandler(countRequests);
    QApplication app(argc, argv);
    AssetDataStore::setSettingReader([](bool &answered) {
        answered = true;
        return false;
    });
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
