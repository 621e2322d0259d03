// The logging table with 10,000 entries: loaded, sorted by In and painted, each
// beside a bare QStandardItemModel under a QSortFilterProxyModel doing the same;
// and a typed entry's way from its push to the stand-in's request log over
// loopback.

#include "../tests/support/httpstandin.h"

#include "clients/json/kelmapi.h"
#include "logging/kelmcmdaddlog.h"
#include "logging/kelmlogdataprovider.h"
#include "logging/loggingmodel.h"
#include "logging/loggingsortmodel.h"
#include "logging/panel.h"
#include "util/settings.h"
#include "widgets/kelmundostack.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QLoggingCategory>
#include <QSortFilterProxyModel>
#include <QStandardItemModel>
#include <QTableView>

namespace {

constexpr int kRows = 10000;
const Media::FrameRate kRate(25, 1, false);

Media::Timecode timeOf(int row)
{
    // Shuffled, so that sorting has work to do.
    const int frames = (row * 7919) % (kRows * 25);
    return Media::Timecode::fromFrames(10 * 3600 * 25 + frames, kRate);
}

//! Hands out the same 10,000 entries on every load, without a server.
class MemoryProvider : public Logging::LogDataProviderInterface
{
public:
    void setCustomFields(const QList<CustomColumn> &) override {}
    QList<Logging::LogListEntry *> fetchEntries(int, int id, const QString &) override
    {
        QList<Logging::LogListEntry *> entries;
        for (int row = 0; row < kRows; ++row) {
            Kelm::LogEntryData record(timeOf(row), QStringLiteral("comment %1").arg(row), QColor(Qt::green));
            record.setCaptureID(id);
            record.setLogEntryID(row + 1);
            auto *entry = new Logging::LogListEntry(record);
            entry->clearModified();
            entries.append(entry);
        }
        return entries;
    }
    bool canAddEntry(Logging::LogListEntry *) override { return false; }
    void addEntry(Logging::LogListEntry *) override {}
    void updateEntry(Logging::LogListEntry *) override {}
    void deleteEntry(Logging::LogListEntry *) override {}
    bool writesImmediately() const override { return false; }
};

Kelm::SequencePtr target()
{
    static Kelm::SequencePtr sequence = [] {
        Kelm::SequencePtr s(new Kelm::Sequence(QList<int>{ 7 }, Kelm::Sequence::SEQUENCE_LOGGING));
        s->setTimecodeStart(Media::Timecode(10, 0, 0, 0, kRate));
        s->setTimecodeEnd(Media::Timecode(12, 0, 0, 0, kRate));
        return s;
    }();
    return sequence;
}

void fillStandard(QStandardItemModel &model)
{
    model.clear();
    model.setColumnCount(12);
    for (int row = 0; row < kRows; ++row) {
        QList<QStandardItem *> items;
        for (int column = 0; column < 12; ++column)
            items.append(new QStandardItem);
        items[0]->setText(QStringLiteral("%1").arg(row + 1, 3, 10, QLatin1Char('0')));
        items[5]->setText(timeOf(row).toString(4));
        items[8]->setText(QStringLiteral("comment %1").arg(row));
        items[3]->setData(QColor(Qt::green), Qt::DisplayRole);
        model.appendRow(items);
    }
}

void paintView(QAbstractItemModel *model)
{
    QTableView view;
    view.setModel(model);
    view.resize(1000, 600);
    QImage image(view.size(), QImage::Format_ARGB32_Premultiplied);
    view.render(&image);
    benchmark::DoNotOptimize(image.bits());
}

void BM_LoggingTable(benchmark::State &state)
{
    MemoryProvider provider;
    Logging::LoggingModel model;
    model.setDataProvider(&provider);
    Logging::LoggingSortModel sorter;
    sorter.setSourceModel(&model);
    sorter.setDynamicSortFilter(true);
    sorter.setSequences({ target() });
    for (auto _ : state) {
        model.setSequences({ target() });
        sorter.sort(Logging::LoggingModel::InColumn, Qt::AscendingOrder);
        paintView(&sorter);
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_LoggingTable)->Unit(benchmark::kMillisecond);

void BM_PlainStandardModel(benchmark::State &state)
{
    QStandardItemModel model;
    QSortFilterProxyModel sorter;
    sorter.setSourceModel(&model);
    sorter.setDynamicSortFilter(true);
    for (auto _ : state) {
        fillStandard(model);
        sorter.sort(5, Qt::AscendingOrder);
        paintView(&sorter);
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_PlainStandardModel)->Unit(benchmark::kMillisecond);

//! From the push of a typed entry to its POST in the stand-in's request log.
void BM_TypedEntryToServer(benchmark::State &state)
{
    TestSupport::HttpStandIn server;
    int next = 1;
    server.addRoute("POST", "/log_entries", [&next](const TestSupport::HttpStandInRequest &) {
        return TestSupport::HttpStandIn::json(next++);
    });
    server.addRoute("GET", "/log_entries*",
                    { TestSupport::HttpStandIn::json(QStringLiteral("not kept"), 404) });
    if (!server.start()) {
        state.SkipWithError("no stand-in");
        return;
    }
    Settings::instance()->setValue(Settings::Key("client/allow-basic-over-http"), true, Settings::SessionStore);
    KelmAPI::instance()->pointAt(QHostAddress(QHostAddress::LocalHost), server.port(), 0);
    KelmAPI::instance()->setRetry(false);
    KelmAPI::setCredentials(QStringLiteral("bench"), QStringLiteral("bench"));
    QWidget container;
    Logging::Panel panel(&container);
    Logging::LogList::setInstance(&panel);
    Logging::KelmLogDataProvider provider;
    panel.setDataProvider(&provider);
    panel.setSequences({ target() });
    int second = 0;
    for (auto _ : state) {
        const int before = server.requests("POST", "/log_entries").size();
        KelmUndoStack::instance()->push(new KelmCmdAddLog(Media::Timecode(10, 0, second++ % 3600, 0, kRate)));
        // The write pass the timer would run, at once.
        panel.model()->writeChanges();
        if (server.requests("POST", "/log_entries").size() != before + 1)
            state.SkipWithError("the entry did not reach the server");
    }
    KelmUndoStack::instance()->clear();
    Logging::LogList::setInstance(nullptr);
}
BENCHMARK(BM_TypedEntryToServer)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false\n*.warning=false"));
    Logging::LoggingModel::setDefaultFieldSource([] { return QList<Kelm::CustomMetaDataFieldData>(); });
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
