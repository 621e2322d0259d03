// The advanced delete dialog's tree on 1,000 assets of two copies each: the
// time to the tree, whose cost is the archive-lock look-up of every copy,
// beside the mariadb client running the same look-ups as one script.

#include "database/connection.h"
#include "delete/archivelocks.h"
#include "delete/assetdeletemodel.h"
#include "delete/deleterules.h"
#include "support/mariadbserver.h"
#include "util/retrydelay.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QFile>
#include <QHostAddress>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <cstdio>

namespace {

// Location ids run from 1 to 2 * assetCount in the tree, the client's script and the seeding in
// main. All three derive from this number, so changing it keeps them in step.
constexpr int assetCount = 1000;

// Borrowed pointer to the server object that lives in main. It has to be set before the benchmarks
// run, because BM_SameQueriesCli reads the connection values through it.
TestSupport::OwnMariaDb *server = nullptr;

QString lockSelect(int locationId)
{
    return QStringLiteral("SELECT until FROM quillmere.locked_locations WHERE media_space_location_id=%1").arg(locationId);
}

QList<DeletableAsset> assets()
{
    QList<DeletableAsset> list;
    for (int i = 0; i < assetCount; ++i) {
        DeletableAsset::Values v;
        v.kind = DeletableAsset::ClipAsset;
        v.id = i + 1;
        v.assetId = i + 1;
        v.name = QStringLiteral("clip %1").arg(i + 1);
        v.valid = true;
        v.statusFlags = 9;
        for (int c = 0; c < 2; ++c) {
            // Copy c of asset i gets location id 2 * i + c + 1: the first asset has 1 and 2, the
            // last 1999 and 2000. The ids are unique and without gaps, which lets the script cover
            // the same copies with a plain count.
            v.locations << Kelm::LocationData(i + 1, 2 * i + c + 1, QStringLiteral("news"), QUuid(), QString(),
                                              QStringLiteral("/news/%1").arg(i), false, QDateTime(), QVariant());
        }
        list << DeletableAsset(v);
    }
    return list;
}

DeleteContext context()
{
    DeleteContext c;
    Kelm::MediaSpaceData news;
    news.setMediaSpaceID(1);
    news.setName(QStringLiteral("news"));
    news.setMountType(1);
    news.setProjectType(3);
    c.mediaSpaces << news;
    c.userName = QStringLiteral("ann");
    return c;
}

void BM_AdvancedTree(benchmark::State &state)
{
    const QList<DeletableAsset> list = assets();
    int queries = 0;
    for (auto _ : state) {
        // Reset on each pass, so the reported counter is the number of look-ups for one tree and
        // not the sum over the iterations.
        queries = 0;
        // Wraps the database look-up to count the calls, showing how many rows the tree really
        // asked for beside the fixed 2,000 of the client's run.
        ArchiveLocks locks([&queries](int id) {
            ++queries;
            return ArchiveLocks::databaseRow(id);
        });
        // The rules receive the address of locks, so locks is declared first and destroyed last.
        // Building all three objects inside the loop keeps one tree's look-up results out of the
        // next.
        DeleteRules rules(context(), &locks);
        AssetDeleteModel model(list, AssetDeleteModel::TypeView, 15, rules);
        benchmark::DoNotOptimize(model.rowCount());
    }
    state.counters["queries"] = queries;
}

void BM_SameQueriesCli(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/locks.sql");
    {
        // The inner scope closes the file, and so flushes it, before the client is given it as
        // standard input.
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        for (int i = 1; i <= 2 * assetCount; ++i)
            file.write(lockSelect(i).toUtf8() + ";\n");
    }
    // The client accepts --no-defaults only as its first option. The password is joined to -p
    // because a separate word would be taken as the database name and the client would prompt.
    const QStringList cli = {QStringLiteral("--no-defaults"), QStringLiteral("-N"), QStringLiteral("-B"),
                             QStringLiteral("-h") + server->value(QStringLiteral("KELM_DB_HOST")),
                             QStringLiteral("-P") + server->value(QStringLiteral("KELM_DB_PORT")),
                             QStringLiteral("-u") + server->value(QStringLiteral("KELM_DB_USER")),
                             QStringLiteral("-p") + server->value(QStringLiteral("KELM_DB_PASSWORD"))};
    // Each pass times a whole client run: process start, connection, all the queries and exit.
    for (auto _ : state) {
        QProcess p;
        p.setStandardInputFile(path);
        p.setStandardOutputFile(QProcess::nullDevice());
        p.start(QStringLiteral("mariadb"), cli);
        // -1 lifts QProcess's default limit of 30 seconds, so a slow run is timed to its end.
        p.waitForFinished(-1);
    }
    state.counters["queries"] = 2 * assetCount;
}

} // namespace

BENCHMARK(BM_AdvancedTree)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_SameQueriesCli)->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char **argv)
{
    qputenv("QT_LOGGING_RULES", "*.debug=false");
    QCoreApplication app(argc, argv);
    TestSupport::OwnMariaDb s;
    server = &s;
    if (!s.start()) {
        std::fprintf(stderr, "bench_deletemodel: could not start the MariaDB server\n");
        return 1;
    }
    // The sleeper does nothing, so a pause requested through it returns at once and adds no time
    // to the figures.
    Util::setRetrySleeper([](quint64) {});
    Database::Connection *c = Database::Connection::get();
    c->setHost(QHostAddress(s.value(QStringLiteral("KELM_DB_HOST"))));
    c->setPort(s.value(QStringLiteral("KELM_DB_PORT")).toUShort());
    c->setUser(s.value(QStringLiteral("KELM_DB_USER")));
    c->setPassword(s.value(QStringLiteral("KELM_DB_PASSWORD")));
    {
        // A named connection apart from Database::Connection. Its scope ends before
        // removeDatabase, since Qt warns of a connection still in use while a QSqlDatabase or
        // QSqlQuery refers to it.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QMYSQL"), QStringLiteral("seed"));
        db.setHostName(s.value(QStringLiteral("KELM_DB_HOST")));
        db.setPort(s.value(QStringLiteral("KELM_DB_PORT")).toInt());
        db.setUserName(s.value(QStringLiteral("KELM_DB_USER")));
        db.setPassword(s.value(QStringLiteral("KELM_DB_PASSWORD")));
        db.open();
        // The loop gives ids 1, 5, 9 up to 1997, which is 500 rows: the first copy of every second
        // asset.
        QSqlQuery q(db);
        // Every fourth copy is locked until next year.
        for (int i = 1; i <= 2 * assetCount; i += 4)
            q.exec(QStringLiteral("INSERT INTO quillmere.locked_locations VALUES (%1, '2099-01-01 00:00:00')").arg(i));
    }
    QSqlDatabase::removeDatabase(QStringLiteral("seed"));

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    s.stop();
    return 0;
}
