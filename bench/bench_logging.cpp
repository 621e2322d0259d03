// The logging table with 10,000 entries: loaded, sorted by In and painted, each
// beside a bare QStandardItemModel under a QSortFilterProxyModel doing the same;
// a typed entry's way from the Enter key to the local site's database through
// the table's own 2000 ms write timer (the local site's metadata service over a
// throwaway MariaDB server that this program starts); and, with the client
// trying failed requests again as the product does, the longest time the GUI
// thread is held while the metadata service refuses connections, answers 503,
// answers two seconds late, or comes back to a backlog, and how long the end of
// the table and of a sequence's markers take while the service is away.
// And the memory that typing costs: a thousand entries typed as the logging
// text does (the entry at the first key with the player's picture, its comment
// at Enter), each stored and announced back as the site's broker does, with the
// undo history kept as the window keeps it until another template is chosen.
// The figures are printed after the benchmarks; with the argument "memory", only
// the memory that typing costs is measured:
//   build/bench/bench_logging memory

// The logging table first: its headers name the custom-field class before the
// field enumeration of the database headers does.
#include "logging/kelmcmdaddlog.h"
#include "logging/kelmlogdataprovider.h"
#include "logging/kelmcmdupdatelog.h"
#include "logging/loggingmodel.h"
#include "logging/loggingmodel_p.h"
#include "logging/loggingsortmodel.h"
#include "logging/panel.h"
#include "markers/sequencemarkers.h"

#include "assets/sequencefixture.h"
#include "logging/logstore.h"
#include "logging/stillpreview.h"
#include "support/httpstandin.h"
#include "support/mariadbserver.h"
#include "support/eventloopgap.h"
#include "support/peakmemory.h"
#include "support/serviceports.h"

#include "clients/json/kelmapi.h"
#include "services/servicemonitor.h"
#include "standin/metadataservice.h"
#include "standin/siteaccess.h"
#include "standin/sitedatabase.h"
#include "util/settings.h"
#include "util/stoprequest.h"
#include "widgets/kelmundostack.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QBuffer>
#include <QPainter>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLoggingCategory>
#include <QSortFilterProxyModel>
#include <QStandardItemModel>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>

namespace {

constexpr int kRows = 10000;
const Media::FrameRate kRate(25, 1, false);

Media::Timecode timeOf(int row)
{
    // Shuffled, so that sorting has work to do.
    const int frames = (row * 7919) % (kRows * 25);
    return Media::Timecode::fromFrames(10 * 3600 * 25 + frames, kRate);
}

//! Runs the event loop until \a done holds, at most \a milliseconds; whether it held.
bool runUntil(const std::function<bool()> &done, int milliseconds)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > milliseconds)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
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

Kelm::SequencePtr target(int capture = 7)
{
    Kelm::SequencePtr s(new Kelm::Sequence(QList<int>{ capture }, Kelm::Sequence::SEQUENCE_LOGGING));
    s->setTimecodeStart(Media::Timecode(10, 0, 0, 0, kRate));
    s->setTimecodeEnd(Media::Timecode(12, 0, 0, 0, kRate));
    return s;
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
        // The rows are read on the table's request thread and arrive by the event loop.
        model.setSequences({ target() });
        if (!runUntil([&model] { return model.isIdle(); }, 60000))
            state.SkipWithError("the rows did not arrive");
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

// ---------------------------------------------------------------------------
// Figures

const QString siteUser = QStringLiteral("bench");
const QString sitePassword = QStringLiteral("bench-logging");

void pointClient(quint16 port, int scheme)
{
    Settings::instance()->setValue(Settings::Key("client/allow-basic-over-http"), true, Settings::SessionStore);
    KelmAPI::instance()->pointAt(QHostAddress(QHostAddress::LocalHost), port, scheme);
    KelmAPI::setCredentials(siteUser, sitePassword);
}

//! From the Enter key (the undo command the logging text pushes) to the entry in
//! the local site's database, through the table's own write timer.
void enterToStored()
{
    TestSupport::OwnMariaDb database;
    if (!database.start()) {
        std::printf("enter-to-stored: the MariaDB server did not start\n");
        return;
    }
    QString why;
    StandIn::SiteDatabase store(StandIn::SiteDatabase::Server{
        database.value(QStringLiteral("KELM_DB_HOST")), database.value(QStringLiteral("KELM_DB_PORT")).toInt(),
        database.value(QStringLiteral("KELM_DB_USER")), database.value(QStringLiteral("KELM_DB_PASSWORD")) });
    if (!store.prepare(&why)) {
        std::printf("enter-to-stored: %s\n", qPrintable(why));
        return;
    }
    QTemporaryDir media;
    StandIn::SiteAccess access;
    access.addUser(siteUser, sitePassword);
    StandIn::MetadataService metadata(store, access, nullptr, media.path());
    TestSupport::HttpStandIn server(TestSupport::HttpStandIn::Tls);
    metadata.addTo(server);
    if (!server.start()) {
        std::printf("enter-to-stored: the site did not listen\n");
        return;
    }
    Settings::instance()->setValue(Settings::Key("http/tls-ca-file"), TestSupport::HttpStandIn::certificateFile(),
                                   Settings::SessionStore);
    pointClient(server.port(), 1);
    QWidget container;
    Logging::Panel panel(&container);
    Logging::LogList::setInstance(&panel);
    Logging::KelmLogDataProvider provider;
    panel.setDataProvider(&provider);
    panel.setSequences({ target(70) });
    runUntil([&panel] { return panel.model()->isIdle(); }, 10000);
    constexpr int entries = 10;
    QList<qint64> times;
    for (int i = 0; i < entries; ++i) {
        QElapsedTimer clock;
        clock.start();
        KelmUndoStack::instance()->push(new KelmCmdAddLog(Media::Timecode(10, 0, i, 0, kRate)));
        // The write timer runs on its own schedule; stored means the site's answer
        // (the entry's id, read back from its database) has reached the row.
        Logging::LoggingModel *model = panel.model();
        const bool stored = runUntil(
            [model] {
                const int rows = model->rowCount();
                return rows > 0 && model->entryAt(model->index(rows - 1, 0))->isStored();
            },
            10000);
        times.append(stored ? clock.elapsed() : -1);
        // The next Enter comes at another moment of the timer's period.
        runUntil([] { return false; }, 100 + (i * 733) % 2000);
    }
    KelmUndoStack::instance()->clear();
    Logging::LogList::setInstance(nullptr);
    std::sort(times.begin(), times.end());
    qint64 sum = 0;
    for (qint64 t : times)
        sum += t;
    std::printf("enter-to-stored on the local site through the 2000 ms write timer, %d entries: "
                "min %lld ms, median %lld ms, mean %lld ms, max %lld ms\n",
                entries, times.first(), times.at(times.size() / 2), sum / times.size(), times.last());
}

enum Fault { Refused, Unavailable, Late, Restored };

struct StallCase
{
    const char *name;
    Fault fault;
    int entries;
    //! How long the logger types while the fault lasts.
    int faultMs;
    //! The freeze measured before the table wrote off the GUI thread.
    double formerSeconds;
};

const StallCase stallCases[] = {
    { "metadata connection refused, 50 edits over 10 s", Refused, 50, 10000, 75.0 },
    { "503 service, one new entry", Unavailable, 1, 10000, 155.0 },
    { "2 s latency, five entries", Late, 5, 0, 20.6 },
    { "backlog of 20 entries posted at the restore", Restored, 20, 6000, 1.9 },
};

//! Types through the table while the service has the fault; the longest gap of
//! the GUI thread's event loop, and the end of the table afterwards.
void stallFigure(const StallCase &item)
{
    LogStore store;
    if (!store.start()) {
        std::printf("%s: no stand-in\n", item.name);
        return;
    }
    pointClient(item.fault == Refused ? TestSupport::HttpStandIn::closedPort() : store.server.port(), 0);
    Logging::KelmLogDataProvider provider;
    auto *model = new Logging::LoggingModel;
    model->setDataProvider(&provider);
    model->setSequences({ target() });
    runUntil([model] { return model->isIdle(); }, 10000);
    if (item.fault == Unavailable)
        store.setUnavailable(true);
    else if (item.fault == Late)
        store.setLatency(2000);
    else if (item.fault == Restored)
        store.setDown(true);

    TestSupport::EventLoopGap probe;
    QElapsedTimer clock;
    clock.start();
    int typed = 0;
    int edits = 0;
    QTimer typist;
    const int gap = item.faultMs > 0 ? item.faultMs / qMax(1, item.entries) : 100;
    const auto type = [&] {
        if (typed < item.entries) {
            const int id = model->insertEntry(
                [&] {
                    Logging::LogListEntry entry;
                    entry.setInTime(Media::Timecode(10, 0, typed, 0, kRate));
                    entry.setComment(QStringLiteral("typed %1").arg(typed));
                    return entry;
                }(),
                -1);
            model->setData(model->indexOfEntry(id, Logging::LoggingModel::NameColumn), QStringLiteral("name %1").arg(typed));
            ++typed;
            ++edits;
        } else {
            typist.stop();
        }
    };
    QObject::connect(&typist, &QTimer::timeout, type);
    type();
    typist.start(gap);
    bool stored = false;
    qint64 storedMs = -1;
    if (item.fault == Late) {
        stored = runUntil([&] { return typed == item.entries && model->unsentCount() == 0; }, 120000);
        storedMs = clock.elapsed();
    } else {
        runUntil([&] { return clock.elapsed() >= item.faultMs; }, item.faultMs + 1000);
        if (item.fault == Restored) {
            store.setDown(false);
            stored = runUntil([&] { return model->unsentCount() == 0; }, 120000);
            storedMs = clock.elapsed() - item.faultMs;
        }
    }
    const qint64 worst = probe.longest();
    const int unsent = model->unsentCount();
    // The end of the run: the table goes whatever the service does.
    Util::setRunEnding(true);
    QElapsedTimer ending;
    ending.start();
    delete model;
    const qint64 endMs = ending.elapsed();
    Util::setRunEnding(false);
    std::printf("%-50s longest GUI stall %4lld ms (formerly %.1f s, %.0fx), %d entries typed, %d left unsent%s, "
                "table ended in %lld ms\n",
                item.name, worst, item.formerSeconds, item.formerSeconds * 1000.0 / qMax<qint64>(1, worst), edits,
                unsent,
                storedMs >= 0 ? qPrintable(QStringLiteral(", all stored %1 ms %2").arg(storedMs).arg(
                                    item.fault == Restored ? QStringLiteral("after the restore")
                                                           : QStringLiteral("after the first entry")))
                              : "",
                endMs);
    Q_UNUSED(stored);
}

//! The end of the table and of one sequence's markers while the service is away,
//! each with changes waiting, without the run's end cutting the waits short.
void endWhileAway()
{
    LogStore store;
    if (!store.start())
        return;
    pointClient(store.server.port(), 0);
    Kelm::SequencePtr sequence(new Kelm::Sequence(Kelm::Sequence::SEQUENCE_DATABASE, 40));
    const Kelm::ClipPtr clip(new Kelm::Clip(clipOf(7, QStringLiteral("clip"), Util::FileType::mov()), false));
    Kelm::SequenceEntry entry(clip, clipTime(0), clipTime(49));
    entry.record().setSequenceEntryID(101);
    sequence->insertEntry(entry, -1);
    auto *markers = new Markers::SequenceMarkers(sequence);
    Logging::KelmLogDataProvider provider;
    auto *model = new Logging::LoggingModel;
    model->setDataProvider(&provider);
    model->setSequences({ target() });
    runUntil([model, markers] { return model->isIdle() && !markers->hasPendingRequests(); }, 10000);
    store.setDown(true);
    Logging::LogListEntry typed;
    typed.setInTime(Media::Timecode(10, 0, 5, 0, kRate));
    model->insertEntry(typed, -1);
    model->writeChanges();
    markers->addDatabaseEntry(seqTime(10), Qt::red, QStringLiteral("away"), {}, -1);
    // Both are inside the client's first pause before trying again.
    runUntil([] { return false; }, 1000);
    QElapsedTimer ending;
    ending.start();
    delete model;
    const qint64 modelMs = ending.elapsed();
    ending.restart();
    delete markers;
    const qint64 markersMs = ending.elapsed();
    std::printf("end while the metadata service is away (run not ending): table %lld ms, sequence markers %lld ms "
                "(formerly 157 s for the table)\n",
                modelMs, markersMs);
}

//! The memory a run keeps for each entry typed: the table's rows and the undo
//! history that the window keeps until the template changes. With \a perClip,
//! another of four clips is opened after that many entries, as a logger's day
//! goes (an entry every 10 s, a clip every minute): the rows of the clip left
//! are gone, and what stays is what the history keeps.
//! With \a grain, each frame has a camera's grain over a gradient, so that a
//! picture packs as a real frame does, not as a flat colour.
void memoryPerEntry(int perClip = 0, bool grain = false)
{
    LogStore store;
    QImage served(300, 169, QImage::Format_ARGB32);
    served.fill(Qt::darkCyan);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    served.save(&buffer, "PNG");
    // The service names each uploaded picture, and the files server hands any
    // picture asked for back. The service runs in this process: neither it nor
    // the HTTP stand-in under it keeps the uploaded bytes or the requests, which
    // would otherwise be counted as the client's memory.
    store.namePictures(false);
    store.server.setKeepRequests(false);
    TestSupport::HttpStandIn files;
    files.addRoute("GET", "/*", { TestSupport::HttpStandInReply{ 200, {}, png, true, false } });
    if (!store.start() || !files.start()) {
        std::printf("memory per entry: no stand-in\n");
        return;
    }
    TestSupport::setServicePorts({ { QStringLiteral("files_http"), files.port() } });
    ServiceMonitor::instance()->setStaticHost(ServiceKind::FilesHttp, QHostAddress(QHostAddress::LocalHost));
    pointClient(store.server.port(), 0);
    QWidget container;
    Logging::Panel panel(&container);
    Logging::LogList::setInstance(&panel);
    Logging::KelmLogDataProvider provider;
    panel.setDataProvider(&provider);
    StillPreview player;
    player.image = QImage(1920, 1080, QImage::Format_RGB32);
    player.image.fill(Qt::darkGray);
    QImage grainy;
    if (grain) {
        grainy = QImage(1920, 1080, QImage::Format_RGB32);
        quint32 seed = 12345;
        for (int y = 0; y < grainy.height(); ++y) {
            auto *line = reinterpret_cast<QRgb *>(grainy.scanLine(y));
            for (int x = 0; x < grainy.width(); ++x) {
                seed = seed * 1664525u + 1013904223u;
                const int noise = int(seed >> 27) - 16;
                line[x] = qRgb(qBound(0, x / 8 + noise, 255), qBound(0, y / 5 + noise, 255), qBound(0, 96 + noise, 255));
            }
        }
    }
    panel.setInterface(&player);
    panel.setSequences({ target() });
    Logging::LoggingModel *model = panel.model();
    runUntil([model] { return model->isIdle(); }, 10000);
    auto *announcer = model->findChild<Logging::LoggingModelPrivate *>();
    constexpr int entries = 500;
    const qint64 before = TestSupport::PeakMemory::restart();
    QElapsedTimer clock;
    clock.start();
    int capture = 7;
    for (int i = 0; i < entries; ++i) {
        if (perClip > 0 && i > 0 && i % perClip == 0) {
            capture = 7 + (i / perClip) % 4;
            panel.setSequences({ target(capture) });
            runUntil([model] { return model->isIdle(); }, 10000);
        }
        player.now = Media::Timecode::fromFrames(10 * 3600 * 25 + i * 50, kRate);
        // A playing clip: each entry's picture is another frame.
        if (grain) {
            player.image = grainy.copy();
            QPainter(&player.image).fillRect((i * 37) % 1600, 200, 320, 320, QColor::fromHsv(i % 360, 128, 128));
        } else {
            player.image.fill(QColor::fromHsv(i % 360, 128, 128));
        }
        KelmUndoStack::instance()->push(new KelmCmdAddLog(player.now));
        const int id = model->entryAt(model->index(model->rowCount() - 1, 0))->id();
        const Logging::LogListEntry entry = panel.entry(id);
        KelmUndoStack::instance()->push(
            new KelmCmdUpdateLog(id, entry.name(), entry.event(), QStringLiteral("comment typed %1").arg(i)));
        model->writeChanges();
        runUntil([model] { return model->isIdle() && model->unsentCount() == 0; }, 10000);
        // The broker announces the stored entry to every client, this one too.
        const int dbId = panel.entry(id).logEntryId();
        if (announcer)
            QMetaObject::invokeMethod(announcer, "onRemoteLogEntryUpdated", Q_ARG(int, capture), Q_ARG(int, dbId));
        runUntil([model] { return model->isIdle(); }, 10000);
    }
    const qint64 typedMs = clock.elapsed();
    const qint64 after = TestSupport::PeakMemory::restart();
    KelmUndoStack::instance()->clear();
    const qint64 cleared = TestSupport::PeakMemory::restart();
    const QByteArray clips = (perClip > 0 ? QByteArray::number(perClip) + " to a clip, four clips in turn"
                                          : QByteArray("one clip"))
                             + (grain ? ", frames with grain" : ", flat frames");
    std::printf("memory per 1000 entries typed (%d typed in %lld ms, %s, each stored and announced back, 300 px "
                "pictures): %.1f MB with the undo history, %.1f MB of it given back when the history is cleared; "
                "files server asked for %d pictures\n",
                entries, typedMs, clips.constData(), (after - before) * (1000.0 / entries) / 1e6,
                (after - cleared) * (1000.0 / entries) / 1e6, int(files.requests().size()));
    panel.setInterface(nullptr);
    Logging::LogList::setInstance(nullptr);
    ServiceMonitor::instance()->setStaticHost(ServiceKind::FilesHttp, QHostAddress());
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false\n*.warning=false\n*.info=false"));
    Logging::LoggingModel::setDefaultFieldSource([] { return QList<Kelm::CustomMetaDataFieldData>(); });
    benchmark::Initialize(&argc, argv);
    // "memory" as the argument left: only the memory that typing costs.
    const bool memoryOnly = argc > 1 && qstrcmp(argv[argc - 1], "memory") == 0;
    if (!memoryOnly) {
        benchmark::RunSpecifiedBenchmarks();
        std::printf("\nThe client tries failed requests again (the product's default): %s\n",
                    KelmAPI::instance()->retry() ? "yes" : "no");
        for (const StallCase &item : stallCases)
            stallFigure(item);
        endWhileAway();
    }
    memoryPerEntry();
    memoryPerEntry(6);
    // Last: what it leaves behind would be counted by the cases after it.
    memoryPerEntry(0, true);
    if (!memoryOnly)
        enterToStored();
    return 0;
}
