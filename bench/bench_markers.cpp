// The markers table with 5,000 markers: read from the metadata service
// stand-in over loopback, sorted by time and painted, beside a bare
// QStandardItemModel under a QSortFilterProxyModel filled, sorted and painted
// with the same rows.

#include "markers/markersfixture.h"

#include "markers/markersmodel.h"
#include "markers/markerssortmodel.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDeadlineTimer>
#include <QLoggingCategory>
#include <QSortFilterProxyModel>
#include <QStandardItemModel>
#include <QTableView>

namespace {

constexpr int kMarkers = 5000;
constexpr int kEntries = 20;
// The division must leave no remainder: 5000 / 20 gives 250, so places 0 to 4999 fall in entries 0
// to 19.
constexpr int kFramesPerEntry = kMarkers / kEntries;

//! Marker \a k's place, shuffled so that sorting has work to do.
int placeOf(int k)
{
    // 7919 shares no factor with 5000, so every k below kMarkers gets a place of its own: 1 goes
    // to 2919, 2 to 838. A kMarkers sharing a factor with it would put several markers on one
    // place.
    return int((qint64(k) * 7919) % kMarkers);
}

// Filled on the first call and then shared by later runs. It is never deleted, so no destructor
// runs after the QApplication has gone. A store that failed to start is returned without markers.
LogStore &store()
{
    static LogStore *instance = [] {
        auto *s = new LogStore;
        if (!s->start())
            return s;
        for (int k = 0; k < kMarkers; ++k) {
            // Place 838 becomes entry id 104 (101 + 838 / 250) at frame 88 of it.
            const int place = placeOf(k);
            s->addMarker({ { "sequence_id", sequenceId },
                           { "sequence_entry_id", 101 + place / kFramesPerEntry },
                           { "comment", QStringLiteral("marker %1").arg(k) },
                           { "color", QColor::fromHsv(k % 360, 255, 255).name() },
                           { "time_in_sequence_entry", stored(clipTime(place % kFramesPerEntry)) } });
        }
        return s;
    }();
    return *instance;
}

Kelm::SequencePtr longSequence()
{
    const Kelm::ClipPtr clip(new Kelm::Clip(clipOf(7, QStringLiteral("clip"), Util::FileType::mov()), false));
    Kelm::SequencePtr sequence(new Kelm::Sequence(Kelm::Sequence::SEQUENCE_DATABASE, sequenceId));
    for (int i = 0; i < kEntries; ++i) {
        Kelm::SequenceEntry entry(clip, clipTime(0), clipTime(kFramesPerEntry - 1));
        // The ids have to match those given to the markers in store(), 101 to 120.
        entry.record().setSequenceEntryID(101 + i);
        sequence->insertEntry(entry, -1);
    }
    return sequence;
}

// Shared by both benchmarks, so each pays the same for building the view. Only the rows that fit
// into 600 by 600 pixels are painted, not all of them.
void paintView(QAbstractItemModel *model)
{
    QTableView view;
    view.setModel(model);
    view.resize(600, 600);
    QImage image(view.size(), QImage::Format_ARGB32_Premultiplied);
    view.render(&image);
    benchmark::DoNotOptimize(image.bits());
}

void BM_MarkersTable(benchmark::State &state)
{
    setUpMarkerClient();
    if (!store().server.port()) {
        state.SkipWithError("no stand-in");
        return;
    }
    pointAt(store());
    const Kelm::SequencePtr sequence = longSequence();
    Markers::MarkersModel model;
    Markers::MarkersSortModel sorter;
    sorter.setSourceModel(&model);
    sorter.setDynamicSortFilter(true);
    sorter.setSequence(sequence);
    for (auto _ : state) {
        // Going through a null sequence makes each iteration start its reading from there, not
        // from the sequence the last one left set.
        model.setSequence(Kelm::SequencePtr());
        model.setSequence(sequence);
        // The rows arrive through this thread's event loop, so it has to be run until they are all
        // there; the deadline ends a read that stalls.
        const QDeadlineTimer deadline(60000);
        while (model.rowCount() < kMarkers && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
        if (model.rowCount() != kMarkers) {
            state.SkipWithError("the markers were not read");
            return;
        }
        sorter.sort(Markers::MarkersModel::TimeColumn, Qt::AscendingOrder);
        paintView(&sorter);
    }
    model.setSequence(Kelm::SequencePtr());
    state.SetItemsProcessed(state.iterations() * kMarkers);
}
// Wall time, because waiting for the server's replies would not show up as CPU time.
BENCHMARK(BM_MarkersTable)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PlainStandardModel(benchmark::State &state)
{
    QStandardItemModel model;
    QSortFilterProxyModel sorter;
    sorter.setSourceModel(&model);
    sorter.setDynamicSortFilter(true);
    for (auto _ : state) {
        model.clear();
        // clear() has also taken the columns away.
        model.setColumnCount(4);
        for (int k = 0; k < kMarkers; ++k) {
            const int place = placeOf(k);
            QList<QStandardItem *> items;
            for (int column = 0; column < 4; ++column)
                items.append(new QStandardItem);
            items[0]->setText(QString::number(k + 1));
            // Column 1 holds the time as text, and the sort below goes by that column. The same
            // placeOf() gives both benchmarks the same shuffled order.
            items[1]->setText(seqTime(place).toString(4));
            items[2]->setData(QColor::fromHsv(k % 360, 255, 255), Qt::DisplayRole);
            items[3]->setText(QStringLiteral("marker %1").arg(k));
            // The model takes ownership of the items here, and clear() deletes them in the next
            // iteration.
            model.appendRow(items);
        }
        sorter.sort(1, Qt::AscendingOrder);
        paintView(&sorter);
    }
    state.SetItemsProcessed(state.iterations() * kMarkers);
}
BENCHMARK(BM_PlainStandardModel)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false\n*.warning=false"));
    // Takes the library's own flags out of argv before the run.
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
