// Expanding a project folder of 2,000 log entries against the metadata stand-in
// on loopback: wall time and requests made (the listing, then one read per
// entry), beside curl fetching the same resources from the same server in the
// same run, so the model's own cost shows as a ratio. The longest stall of the
// GUI thread's event loop while a folder is expanded from a failing or slow
// service, with the client's retries on. And a full repaint of a
// sequence browser of 500 entries with thumbnails, beside a plain Qt table of the
// same texts and pictures. Run: build/bench/bench_projects
#include "../tests/support/eventloopgap.h"
#include "../tests/support/httpstandin.h"

#include "clients/json/kelmapi.h"
#include "projects/projectmodel.h"
#include "projects/sequencebrowser.h"
#include "projects/sequencemodel.h"
#include "projects/sequenceview.h"
#include "media/aspectratio.h"
#include "util/settings.h"

#include <QApplication>
#include <QHeaderView>
#include <QPainter>
#include <QStandardItemModel>
#include <QTableView>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryFile>
#include <QTest>

#include <functional>
#include <memory>

#include <benchmark/benchmark.h>

namespace {

using TestSupport::HttpStandIn;
using TestSupport::HttpStandInReply;
using TestSupport::HttpStandInRequest;

constexpr int entries = 2000;

HttpStandIn &server()
{
    static HttpStandIn standIn;
    static const bool started = [] {
        standIn.setKeepRequests(false);
        QVariantList folder;
        for (int i = 0; i < entries; ++i)
            folder.append(QVariantMap{ { "project_entry_id", 1000 + i }, { "project_id", 1 },
                                       { "parent_folder_id", 10 }, { "log_entry_id", 5000 + i } });
        const HttpStandInReply listing = HttpStandIn::json(folder);
        const HttpStandInReply top = HttpStandIn::json(QVariantList{ QVariantMap{
            { "folder", QVariantMap{ { "project_id", 1 }, { "project_folder_id", 10 }, { "parent_folder_id", -1 },
                                     { "name", "Shots" } } } } });
        standIn.setHandler([listing, top](const HttpStandInRequest &r) {
            if (r.target == "/projects/1?contents=true&folder_id=10")
                return listing;
            if (r.target == "/projects/1?contents=true&folder_id=-1")
                return top;
            const QByteArray path = r.target.split('?').first();
            return HttpStandIn::json(QVariantMap{ { "log_entry_id", path.mid(13).toInt() }, { "name", "log" },
                                                  { "rating", 2 } });
        });
        return standIn.start();
    }();
    Q_UNUSED(started);
    return standIn;
}

// Expands as a view does and runs the event loop until the level has arrived.
bool expand(ProjectModel &model, const QModelIndex &index, int timeoutMs = 120000)
{
    model.fetchMore(index);
    return QTest::qWaitFor([&] { return !model.isLoading(index); }, timeoutMs);
}

void pointAtServer(quint16 port)
{
    Settings::instance()->setValue(Settings::Key("client/allow-basic-over-http"), true, Settings::SessionStore);
    KelmAPI::instance()->pointAt(QHostAddress(QHostAddress::LocalHost), port, 0);
    KelmAPI::setCredentials(QStringLiteral("ann"), QStringLiteral("pw"));
}

// The longest time the GUI thread's event loop stood still while a folder of the
// service below was expanded, with the client's retries on (real pauses): over
// the whole read when the level arrives, else over the window given.
void expandStall(benchmark::State &state, const std::function<HttpStandInReply(const HttpStandInRequest &)> &answer,
                 int windowMs)
{
    HttpStandIn service;
    service.setKeepRequests(false);
    service.setHandler(answer);
    if (!service.start()) {
        state.SkipWithError("no stand-in");
        return;
    }
    pointAtServer(service.port());
    KelmAPI::instance()->setRetry(true);
    Kelm::ProjectData project;
    project.setProjectID(1);
    project.setProjectUuid(QUuid::createUuid());
    project.setName(QStringLiteral("Alpha"));
    qint64 longest = 0;
    bool arrived = false;
    for (auto _ : state) {
        auto model = std::make_unique<ProjectModel>(QList<Kelm::ProjectData>{ project });
        const QModelIndex alpha = model->index(0, 0);
        TestSupport::EventLoopGap gap;
        model->fetchMore(alpha);
        arrived = QTest::qWaitFor([&] { return !model->isLoading(alpha); }, windowMs);
        longest = qMax(longest, gap.longest());
        model.reset(); // a read still under way is given up
    }
    state.counters["longest_gui_stall_ms"] = double(longest);
    state.counters["level_arrived"] = arrived ? 1 : 0;
}

HttpStandInReply entryListing(int count)
{
    QVariantList level;
    for (int i = 0; i < count; ++i)
        level.append(QVariantMap{ { "project_entry_id", 1000 + i }, { "project_id", 1 }, { "parent_folder_id", -1 },
                                  { "log_entry_id", 5000 + i } });
    return HttpStandIn::json(level);
}

// The listing answers 500 at every attempt.
void BM_ExpandStallListingFailing(benchmark::State &state)
{
    expandStall(state, [](const HttpStandInRequest &) { return HttpStandIn::json(QVariantMap(), 500); }, 3000);
}

// 50 entries, and every entry read answers 500 (the first one fails after its
// retries: 155 s of pauses in the product).
void BM_ExpandStallEntriesFailing(benchmark::State &state)
{
    const HttpStandInReply listing = entryListing(50);
    expandStall(state,
                [listing](const HttpStandInRequest &r) {
                    return r.target.startsWith("/projects/") ? listing : HttpStandIn::json(QVariantMap(), 500);
                },
                3000);
}

// 2,000 entries from a slow service: each request answered after 2 ms.
void BM_ExpandStallSlowService(benchmark::State &state)
{
    HttpStandInReply listing = entryListing(2000);
    listing.delayMs = 2;
    expandStall(state,
                [listing](const HttpStandInRequest &r) {
                    if (r.target.startsWith("/projects/"))
                        return listing;
                    HttpStandInReply reply = HttpStandIn::json(QVariantMap{ { "log_entry_id", 1 }, { "name", "log" } });
                    reply.delayMs = 2;
                    return reply;
                },
                120000);
}

void BM_ExpandFolderOf2000(benchmark::State &state)
{
    pointAtServer(server().port());
    Kelm::ProjectData project;
    project.setProjectID(1);
    project.setProjectUuid(QUuid::createUuid());
    project.setName(QStringLiteral("Alpha"));
    for (auto _ : state) {
        ProjectModel model({ project });
        const QModelIndex alpha = model.index(0, 0);
        if (!expand(model, alpha)) {
            state.SkipWithError("the project did not load");
            break;
        }
        const QModelIndex shots = model.index(0, 0, alpha);
        if (!expand(model, shots) || model.rowCount(shots) != entries) {
            state.SkipWithError("the folder did not load");
            break;
        }
    }
    // The two listings and one read per entry.
    state.SetItemsProcessed(state.iterations() * (entries + 2));
}

void BM_CurlSameResources(benchmark::State &state)
{
    const QString curl = QStandardPaths::findExecutable(QStringLiteral("curl"));
    if (curl.isEmpty()) {
        state.SkipWithError("curl is not installed");
        return;
    }
    const QString base = QStringLiteral("http://127.0.0.1:%1").arg(server().port());
    QTemporaryFile config;
    if (!config.open()) {
        state.SkipWithError("no temporary file");
        return;
    }
    config.write(QStringLiteral("url = \"%1/projects/1?contents=true&folder_id=-1\"\noutput = /dev/null\n")
                     .arg(base).toUtf8());
    config.write(QStringLiteral("url = \"%1/projects/1?contents=true&folder_id=10\"\noutput = /dev/null\n")
                     .arg(base).toUtf8());
    for (int i = 0; i < entries; ++i)
        config.write(QStringLiteral("url = \"%1/log_entries/%2?custom=false\"\noutput = /dev/null\n")
                         .arg(base)
                         .arg(5000 + i)
                         .toUtf8());
    config.flush();
    for (auto _ : state) {
        QProcess process;
        process.start(curl, { QStringLiteral("-s"), QStringLiteral("-f"), QStringLiteral("-K"), config.fileName() });
        if (!process.waitForFinished(120000) || process.exitCode() != 0) {
            state.SkipWithError("curl failed");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * (entries + 2));
}

constexpr int sequenceEntries = 500;

QImage picture(int i)
{
    QImage image(160, 90, QImage::Format_RGB32);
    image.fill(QColor::fromHsv((i * 37) % 360, 160, 200));
    return image;
}

const Media::FrameRate benchRate(25, 1, false);

Media::Timecode benchTime(int frames)
{
    return Media::Timecode::fromFrames(Media::Timecode(10, 0, 0, 0, benchRate).frames() + frames, benchRate);
}

//! Paints the whole table once, every row (the viewport is as tall as the table).
void paintAll(QTableView &view, QImage &target)
{
    QPainter painter(&target);
    view.render(&painter);
}

void BM_SequenceBrowserRepaint500(benchmark::State &state)
{
    // 16:9 pictures in a 96-pixel column: rows of 45 pixels, as in the plain table.
    Settings::instance()->setValue(Settings::Key("playback/display-aspect-ratio"),
                                   QVariant::fromValue(Media::AspectRatio(16, 9, Media::AspectRatio::DisplayAspectRatio)),
                                   Settings::SessionStore);
    Kelm::SequencePtr sequence(new Kelm::Sequence(Kelm::Sequence::SEQUENCE_DATABASE, -1));
    for (int i = 0; i < sequenceEntries; ++i)
        sequence->insertEntry(Kelm::SequenceEntry(Kelm::ClipPtr(), benchTime(i * 50), benchTime(i * 50 + 49),
                                                  QStringLiteral("shot %1").arg(i), picture(i), QString()),
                              -1);
    SequenceBrowser browser;
    browser.setSequence(sequence);
    browser.view()->setColumnWidth(SequenceModel::ThumbnailColumn, 96);
    const int height = browser.view()->verticalHeader()->length() + browser.view()->horizontalHeader()->height() + 4;
    browser.resize(640, height);
    QImage target(browser.size(), QImage::Format_ARGB32_Premultiplied);
    paintAll(*browser.view(), target); // thumbnails loaded once, as a user's first look does
    for (auto _ : state)
        paintAll(*browser.view(), target);
    state.SetItemsProcessed(state.iterations() * sequenceEntries);
}

void BM_PlainTableRepaint500(benchmark::State &state)
{
    QStandardItemModel model(sequenceEntries, 5);
    for (int i = 0; i < sequenceEntries; ++i) {
        model.setItem(i, 0, new QStandardItem(QStringLiteral("shot %1").arg(i)));
        auto *thumbnail = new QStandardItem;
        thumbnail->setData(picture(i), Qt::DecorationRole);
        model.setItem(i, 1, thumbnail);
        model.setItem(i, 2, new QStandardItem(benchTime(i * 50).toString(Media::Timecode::FormatSmpte)));
        model.setItem(i, 3, new QStandardItem(benchTime(i * 50 + 49).toString(Media::Timecode::FormatSmpte)));
        model.setItem(i, 4, new QStandardItem(QStringLiteral("00:00:02:00")));
    }
    QTableView view;
    view.setModel(&model);
    view.setIconSize(QSize(80, 45));
    view.setColumnWidth(1, 96);
    view.verticalHeader()->setDefaultSectionSize(45);
    view.verticalHeader()->hide();
    const int height = view.verticalHeader()->length() + view.horizontalHeader()->height() + 4;
    view.resize(640, height);
    QImage target(view.size(), QImage::Format_ARGB32_Premultiplied);
    paintAll(view, target);
    for (auto _ : state)
        paintAll(view, target);
    state.SetItemsProcessed(state.iterations() * sequenceEntries);
}

} // namespace

BENCHMARK(BM_SequenceBrowserRepaint500)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainTableRepaint500)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExpandFolderOf2000)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CurlSameResources)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExpandStallListingFailing)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_ExpandStallEntriesFailing)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_ExpandStallSlowService)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(1);

int main(int argc, char **argv)
{
    // The tree items draw pixmaps: a GUI application (offscreen serves).
    QApplication app(argc, argv);
    // Every request writes debug lines; the measurement is of the requests.
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &, const QString &text) {
        if (type >= QtWarningMsg)
            fprintf(stderr, "%s\n", qPrintable(text));
    });
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
