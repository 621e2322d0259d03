// Database access against a throwaway MariaDB server that this program starts
// (tests/support/mariadb-fixture.sh) and stops again:
//  - the settings store's value() while another session holds a lock on the
//    stored row, against reading the row from the server each time;
//  - 10,000 custom-value reads through the accessors, against the mariadb
//    command-line client running the same 10,000 statements.
#include "database/connection.h"
#include "database/databaseutil.h"
#include "database/settingsstore.h"
#include "database/sqlcustommetadata.h"
#include "util/retrydelay.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTextStream>

#include "support/mariadbserver.h"
#include <QThread>

#include <cstdio>
#include <memory>

namespace {

// Reads cycle through ids 1 to 100, so 10,000 reads visit each asset 100 times.
constexpr int assetCount = 100;
constexpr int reads = 10000;

struct Server : TestSupport::OwnMariaDb
{
    // --no-defaults has to come first to be accepted; it keeps option files on the machine from
    // changing the run. -N and -B drop column names and table drawing. The password is joined to
    // -p, since a space would make the client prompt for one.
    QStringList cli() const
    {
        return {QStringLiteral("--no-defaults"), QStringLiteral("-N"), QStringLiteral("-B"),
                QStringLiteral("-h") + value(QStringLiteral("KELM_DB_HOST")),
                QStringLiteral("-P") + value(QStringLiteral("KELM_DB_PORT")),
                QStringLiteral("-u") + value(QStringLiteral("KELM_DB_USER")),
                QStringLiteral("-p") + value(QStringLiteral("KELM_DB_PASSWORD"))};
    }

    // Opens a session of its own under the given name, apart from the connection the measured code
    // uses. The lock benchmark depends on that, as a session doesn't wait for its own row locks.
    // Each name should be used once: adding it again replaces the earlier connection.
    QSqlDatabase side(const QString &name) const
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QMYSQL"), name);
        db.setHostName(value(QStringLiteral("KELM_DB_HOST")));
        db.setPort(value(QStringLiteral("KELM_DB_PORT")).toInt());
        db.setUserName(value(QStringLiteral("KELM_DB_USER")));
        db.setPassword(value(QStringLiteral("KELM_DB_PASSWORD")));
        db.open();
        return db;
    }
};

// Points to the object in main(), which outlives the benchmarks; it doesn't own it.
Server *server = nullptr;

QString customSelect(int assetId)
{
    return QStringLiteral("SELECT `cf_text`,`cf_bool`,`cf_int`,`cf_double`,`cf_date`,`cf_list` FROM "
                          "kelm_custom.link_custom_asset_meta_data WHERE( asset_id='%1' )")
        .arg(assetId);
}

void seedCustomValues()
{
    QSqlDatabase db = server->side(QStringLiteral("seed"));
    QSqlQuery q(db);
    // The two arrays are paired by index: cf_text is a QString, cf_bool a bool, and so on.
    const char *types[] = {"QString", "bool", "int", "double", "QDateTime", "QStringList"};
    const char *columns[] = {"cf_text", "cf_bool", "cf_int", "cf_double", "cf_date", "cf_list"};
    for (int i = 0; i < 6; ++i) {
        q.exec(QStringLiteral("INSERT INTO kelm_custom.custom_fields ( custom_field_uuid, column_key, type, extends ) "
                              "VALUES ( UUID(), '%1', '%2', 0 )")
                   .arg(QLatin1String(columns[i]), QLatin1String(types[i])));
    }
    for (int a = 1; a <= assetCount; ++a) {
        // arg() replaces every %1, so asset 7 gets the text "take 7", the int 7 and the double
        // 7.5. Without a column list, the values must follow the table's column order.
        q.exec(QStringLiteral("INSERT INTO kelm_custom.link_custom_asset_meta_data VALUES (%1, '[\"take %1\"]', 1, %1, "
                              "%1.5, '2024-01-01 00:00:00', '[\"a\",\"b\"]')")
                   .arg(a));
    }
}

void BM_CustomValueReads(benchmark::State &state)
{
    // Fetched once outside the loop, so the field definitions aren't part of the read time.
    const QList<Kelm::CustomMetaDataFieldData> fields = SQL::CustomMetaData::fieldsFor(0);
    for (auto _ : state) {
        for (int i = 0; i < reads; ++i)
            benchmark::DoNotOptimize(SQL::CustomMetaData::assetValues(1 + i % assetCount, fields, true));
    }
    state.SetItemsProcessed(state.iterations() * reads);
}

void BM_CustomValueReadsCli(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/reads.sql");
    {
        // The inner scope closes the file, which writes out its buffer before the client reads it.
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        for (int i = 0; i < reads; ++i)
            file.write(customSelect(1 + i % assetCount).toUtf8() + ";\n");
    }
    for (auto _ : state) {
        QProcess p;
        p.setStandardInputFile(path);
        p.setStandardOutputFile(QProcess::nullDevice());
        // Each iteration starts a new client, so process start and login are spread over the
        // 10,000 statements.
        p.start(QStringLiteral("mariadb"), server->cli());
        p.waitForFinished(-1);
    }
    state.SetItemsProcessed(state.iterations() * reads);
}

void BM_SettingsValueUnderRowLock(benchmark::State &state)
{
    const QString user = QStringLiteral("bench");
    const QString key = QStringLiteral("bench/locked");
    auto store = std::make_unique<Kelm::SettingsStore>(3600000);
    store->setUser(user);
    store->setValue(user, key, QStringLiteral("value"));
    // The row must be on the server before the lock is taken, or the locking SELECT would not find
    // it.
    store->sync();

    QSqlDatabase holder = server->side(QStringLiteral("holder"));
    // The transaction keeps the row locks until the rollback; with autocommit they would end with
    // the statement.
    holder.transaction();
    QSqlQuery lock(holder);
    lock.exec(QStringLiteral("SELECT * FROM settings.settings_values FOR UPDATE"));
    // A write of the same row is under way and waits for the lock meanwhile.
    store->setValue(user, key, QStringLiteral("changed"));
    // sync() waits for the lock, so it runs on its own thread and leaves this one free to time
    // value().
    QThread *writer = QThread::create([&] { store->sync(); });
    writer->start();
    QThread::msleep(100);
    for (auto _ : state)
        benchmark::DoNotOptimize(store->value(user, key));
    // Read after the loop: 1 means the writer was still waiting when the last value had been read,
    // so the measurement ran under the lock.
    state.counters["writer_blocked"] = writer->isRunning() ? 1 : 0;
    // The rollback must come before wait(), since the writer needs the lock to finish.
    holder.rollback();
    writer->wait();
    delete writer;
    store->shutdown();
}

// What a store without its cache would pay: one statement per read.
void BM_SettingsValueFromServer(benchmark::State &state)
{
    for (auto _ : state) {
        benchmark::DoNotOptimize(DatabaseUtil::selectSingleResult(
            QStringLiteral("SELECT setting_value FROM settings.settings_values v JOIN settings.settings_keys k ON "
                           "k.key_id = v.key_id WHERE( k.keystring=? )"),
            QStringLiteral("settings"), {QStringLiteral("bench/locked")}));
    }
}

} // namespace

// This one stores the row that BM_SettingsValueFromServer looks up, so it has to be registered
// first.
BENCHMARK(BM_SettingsValueUnderRowLock);
BENCHMARK(BM_SettingsValueFromServer);
BENCHMARK(BM_CustomValueReads)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_CustomValueReadsCli)->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char **argv)
{
    qputenv("QT_LOGGING_RULES", "*.debug=false");
    QCoreApplication app(argc, argv);
    Server s;
    server = &s;
    if (!s.start()) {
        std::fprintf(stderr, "bench_database: could not start the MariaDB server\n");
        return 1;
    }
    // Replaces the pause between retries with nothing, so no sleep enters the timings.
    Util::setRetrySleeper([](quint64) {});
    Database::Connection *c = Database::Connection::get();
    // QHostAddress parses numeric addresses and doesn't resolve names, so the fixture's host must
    // be an IP address.
    c->setHost(QHostAddress(s.value(QStringLiteral("KELM_DB_HOST"))));
    c->setPort(s.value(QStringLiteral("KELM_DB_PORT")).toUShort());
    c->setUser(s.value(QStringLiteral("KELM_DB_USER")));
    c->setPassword(s.value(QStringLiteral("KELM_DB_PASSWORD")));
    seedCustomValues();

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    s.stop();
    return 0;
}
