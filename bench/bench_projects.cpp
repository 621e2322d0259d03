// Expanding a project folder of 2,000 log entries against the metadata stand-in
// on loopback: wall time and requests made (the listing, then one read per
// entry), beside curl fetching the same resources from the same server in the
// same run, so the model's own cost shows as a ratio. Run: build/bench/bench_projects
#include "../tests/support/httpstandin.h"

#include "clients/json/kelmapi.h"
#include "projects/projectmodel.h"
#include "util/settings.h"

#include <QApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryFile>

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

void BM_ExpandFolderOf2000(benchmark::State &state)
{
    Settings::instance()->setValue(Settings::Key("client/allow-basic-over-http"), true, Settings::SessionStore);
    KelmAPI::instance()->pointAt(QHostAddress(QHostAddress::LocalHost), server().port(), 0);
    KelmAPI::setCredentials(QStringLiteral("ann"), QStringLiteral("pw"));
    Kelm::ProjectData project;
    project.setProjectID(1);
    project.setProjectUuid(QUuid::createUuid());
    project.setName(QStringLiteral("Alpha"));
    for (auto _ : state) {
        ProjectModel model({ project });
        const QModelIndex alpha = model.index(0, 0);
        model.fetchMore(alpha);
        const QModelIndex shots = model.index(0, 0, alpha);
        model.fetchMore(shots);
        if (model.rowCount(shots) != entries) {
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

} // namespace

BENCHMARK(BM_ExpandFolderOf2000)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CurlSameResources)->UseRealTime()->Unit(benchmark::kMillisecond);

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
