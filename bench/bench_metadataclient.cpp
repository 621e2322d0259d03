// Requests per second of the metadata client on loopback against the HTTP
// stand-in, beside curl fetching the same route from the same server in the same
// run (one curl process per batch, reusing its connection), so the client's own
// cost shows as a ratio of the two request rates. Run: build/bench/bench_metadataclient
#include "../tests/support/httpstandin.h"

#include "clients/json/metadatajsonclient.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QProcess>
#include <QStandardPaths>

#include <benchmark/benchmark.h>

namespace {

using TestSupport::HttpStandIn;

constexpr int curlBatch = 200;

HttpStandIn &server()
{
    static HttpStandIn standIn;
    static const bool started = [] {
        if (!standIn.start())
            return false;
        QVariantMap entry{ { "log_entry_id", 5 }, { "comment", "goal" }, { "rating", 3 }, { "name", "Goal" },
                           { "in_time", "10:00:00:00:25/1" }, { "out_time", "10:00:05:00:25/1" } };
        standIn.addRoute("GET", "/log_entries/5", { HttpStandIn::json(entry) });
        return true;
    }();
    Q_UNUSED(started);
    return standIn;
}

QString url()
{
    return QStringLiteral("http://127.0.0.1:%1/log_entries/5?custom=true").arg(server().port());
}

void BM_MetadataClientGetLogEntry(benchmark::State &state)
{
    Metadata::JSONClient client;
    client.pointAt(QHostAddress(QHostAddress::LocalHost), server().port(), 0);
    for (auto _ : state) {
        const Kelm::LogEntryData entry = client.getLogEntry(5, true);
        if (entry.logEntryID() != 5) {
            state.SkipWithError("the stand-in did not answer");
            break;
        }
        benchmark::DoNotOptimize(entry.comment().data());
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_CurlGetLogEntry(benchmark::State &state)
{
    const QString curl = QStandardPaths::findExecutable(QStringLiteral("curl"));
    if (curl.isEmpty()) {
        state.SkipWithError("curl is not installed");
        return;
    }
    QStringList arguments{ QStringLiteral("-s"), QStringLiteral("-f") };
    for (int i = 0; i < curlBatch; ++i)
        arguments << QStringLiteral("-o") << QStringLiteral("/dev/null") << url();
    for (auto _ : state) {
        QProcess process;
        process.start(curl, arguments);
        if (!process.waitForFinished(60000) || process.exitCode() != 0) {
            state.SkipWithError("curl failed");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * curlBatch);
}

} // namespace

BENCHMARK(BM_MetadataClientGetLogEntry)->UseRealTime();
BENCHMARK(BM_CurlGetLogEntry)->UseRealTime();

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Every request writes debug lines; the measurement is of the requests.
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &, const QString &text) {
        if (type >= QtWarningMsg)
            fprintf(stderr, "%s\n", qPrintable(text));
    });
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
