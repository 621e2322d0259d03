// The site follows what clients change in the asset schema by SQL. On a site of
// many clips and log entries, a request on one record reads that record's rows,
// not every table whole: the rows the database sends for it are counted (the
// server's own figure), so the test does not hang on the machine's speed.

#include "database/databasetest.h"
#include "standin/metadataservice.h"
#include "standin/siteaccess.h"
#include "standin/sitedatabase.h"
#include "support/httprequest.h"
#include "support/mariadbserver.h"
#include "util/json.h"

#include <QTest>
#include <QTemporaryDir>

#include <QUuid>

#include <functional>
#include <memory>

using TestSupport::MariaDbServer;

namespace {

const QString demoUser = QStringLiteral("demo");
const QString demoPassword = QStringLiteral("follow-test-demo");
//! Clips of the site, each in a capture of its own with one log entry.
constexpr int clipCount = 5000;

//! Rows in statements of \a perStatement rows each, made by \a row for 1..count.
bool insertRows(const QString &head, int count, const std::function<QString(int)> &row)
{
    constexpr int perStatement = 500;
    for (int first = 1; first <= count; first += perStatement) {
        QStringList rows;
        for (int i = first; i < first + perStatement && i <= count; ++i)
            rows.append(row(i));
        if (!MariaDbServer::exec(head + rows.join(QLatin1Char(','))))
            return false;
    }
    return true;
}

} // namespace

class TestSiteFollow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void oneRecordReadsItsOwnRows_data();
    void oneRecordReadsItsOwnRows();
    void oneRecordFollowsWhatAClientChanged();

private:
    //! The status of a request as the demo user; \a rows: the rows the
    //! database sent meanwhile.
    int request(const QByteArray &method, const QByteArray &target, const QByteArray &body = QByteArray(),
                qlonglong *rows = nullptr);

    QTemporaryDir m_media;
    std::unique_ptr<StandIn::SiteDatabase> m_database;
    StandIn::SiteAccess m_access;
    std::unique_ptr<StandIn::MetadataService> m_metadata;
};

void TestSiteFollow::initTestCase()
{
    QVERIFY(DatabaseTest::connectToServer());
    QVERIFY(DatabaseTest::resetServer());
    QVERIFY(MariaDbServer::exec(QStringLiteral("DROP DATABASE IF EXISTS kelm_site")));
    m_database = std::make_unique<StandIn::SiteDatabase>(StandIn::SiteDatabase::Server{
        MariaDbServer::host(), MariaDbServer::port(), MariaDbServer::user(), MariaDbServer::password() });
    QString why;
    QVERIFY2(m_database->prepare(&why), qPrintable(why));
    // The site's records and their rows as the site writes them, made in bulk
    // before the site reads them.
    QVERIFY(insertRows(QStringLiteral("INSERT INTO kelm_site.records (collection, id, body) VALUES "), clipCount, [](int i) {
        return QStringLiteral("('clips', %1, '{\"clip_id\":%1,\"asset\":{\"asset_id\":%1,\"uuid\":\"%2\"},"
                              "\"metadata\":{\"metadata_id\":%1,\"clip_name\":\"Clip %1\"},"
                              "\"capture\":{\"capture_id\":%1,\"chunk_group_id\":%1,\"chunk_group_index\":0}}')")
            .arg(i)
            .arg(QUuid::createUuid().toString(QUuid::WithoutBraces));
    }));
    QVERIFY(insertRows(QStringLiteral("INSERT INTO kelm_site.records (collection, id, body) VALUES "), clipCount, [](int i) {
        return QStringLiteral("('log_entries', %1, '{\"log_entry_id\":%1,\"capture_id\":%1,\"user\":\"demo\","
                              "\"comment\":\"entry %1\"}')")
            .arg(i);
    }));
    QVERIFY(MariaDbServer::exec(QStringLiteral("INSERT INTO kelm_site.next_ids VALUES ('clips', %1), ('log_entries', %1), "
                                               "('assets', %1)")
                                    .arg(clipCount)));
    const struct
    {
        const char *head;
        const char *row;
    } tables[] = {
        { "INSERT INTO quillmere.assets (asset_id, asset_type, revision) VALUES ", "(%1, 1, 1)" },
        { "INSERT INTO quillmere.clip_meta_data (clip_meta_id, clipname) VALUES ", "(%1, 'Clip %1')" },
        { "INSERT INTO quillmere.clips (clip_id, asset_id, clip_meta_id) VALUES ", "(%1, %1, %1)" },
        { "INSERT INTO quillmere.chains (chain_id) VALUES ", "(%1)" },
        { "INSERT INTO quillmere.chunk_groups (chunk_group_id) VALUES ", "(%1)" },
        { "INSERT INTO quillmere.link_chains_groups (chain_id, chunk_group_id) VALUES ", "(%1, %1)" },
        { "INSERT INTO quillmere.link_chunk_groups_files (chunk_group_id, clip_id, chunk_index) VALUES ", "(%1, %1, 0)" },
        { "INSERT INTO quillmere.logging (entry_id, chain_id, comment) VALUES ", "(%1, %1, 'entry %1')" },
        { "INSERT INTO kelm_site.mirrored_clips (clip_id) VALUES ", "(%1)" },
    };
    for (const auto &table : tables) {
        QVERIFY2(insertRows(QLatin1String(table.head), clipCount,
                            [&table](int i) { return QString::fromLatin1(table.row).arg(i); }),
                 table.head);
    }
    m_access.addUser(demoUser, demoPassword);
    QVERIFY(m_media.isValid());
    m_metadata = std::make_unique<StandIn::MetadataService>(*m_database, m_access, nullptr, m_media.path());
    QVariantMap user{ { QStringLiteral("username"), demoUser }, { QStringLiteral("is_administrator"), true } };
    QVERIFY(m_metadata->create(QStringLiteral("users"), user) > 0);
    // The site's start: everything followed once.
    bool followed = false;
    m_database->followAssetSchema(&followed);
    QVERIFY(followed);
}

int TestSiteFollow::request(const QByteArray &method, const QByteArray &target, const QByteArray &body, qlonglong *rows)
{
    const auto sent = [] {
        return MariaDbServer::scalar(QStringLiteral("SELECT VARIABLE_VALUE FROM information_schema.GLOBAL_STATUS "
                                                    "WHERE VARIABLE_NAME = 'ROWS_SENT'"))
            .toLongLong();
    };
    TestSupport::HttpStandInRequest call;
    call.method = method;
    call.target = target;
    call.headers.append({ "Authorization", "Basic " + (demoUser + QLatin1Char(':') + demoPassword).toUtf8().toBase64() });
    call.body = body;
    const qlonglong before = sent();
    const int status = m_metadata->handle(call).status;
    // Less the one row of each figure's own statement.
    if (rows)
        *rows = sent() - before - 1;
    return status;
}

void TestSiteFollow::oneRecordReadsItsOwnRows_data()
{
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QByteArray>("target");
    QTest::addColumn<QByteArray>("body");
    QTest::newRow("a clip") << QByteArray("GET") << QByteArray("/clips/2500") << QByteArray();
    QTest::newRow("a log entry") << QByteArray("GET") << QByteArray("/log_entries/2500") << QByteArray();
    QTest::newRow("a log entry changed") << QByteArray("PUT") << QByteArray("/log_entries/2501")
                                         << QByteArray("{\"comment\":\"changed\"}");
    QTest::newRow("a new log entry") << QByteArray("POST") << QByteArray("/log_entries")
                                     << QByteArray("{\"capture_id\":2502,\"comment\":\"new\"}");
    QTest::newRow("a clip changed") << QByteArray("PUT") << QByteArray("/clips/2503")
                                    << QByteArray("{\"comment\":\"changed\"}");
}

void TestSiteFollow::oneRecordReadsItsOwnRows()
{
    QFETCH(QByteArray, method);
    QFETCH(QByteArray, target);
    QFETCH(QByteArray, body);
    qlonglong rows = -1;
    QCOMPARE(request(method, target, body, &rows), 200);
    // Each table read whole sends a row per clip or entry: thousands.
    QVERIFY2(rows >= 0 && rows < 100, qPrintable(QString::number(rows)));
}

void TestSiteFollow::oneRecordFollowsWhatAClientChanged()
{
    // A client moves entry 100 to capture 7 and deletes clip 101's rows, as the
    // client's own SQL does; the site's answers for those records follow.
    QVERIFY(MariaDbServer::exec(QStringLiteral("UPDATE quillmere.logging SET chain_id = 7 WHERE entry_id = 100")));
    QVERIFY(MariaDbServer::exec(QStringLiteral("DELETE FROM quillmere.clips WHERE clip_id = 101")));
    QVERIFY(MariaDbServer::exec(QStringLiteral("UPDATE quillmere.link_chunk_groups_files SET chunk_group_id = 7, "
                                               "chunk_index = 1 WHERE clip_id = 102")));
    QCOMPARE(request("GET", "/clips/101"), 404);
    QCOMPARE(m_database->read(QStringLiteral("clips"), 101), QVariantMap());
    QCOMPARE(request("PUT", "/log_entries/100", "{\"comment\":\"moved\"}"), 200);
    QCOMPARE(m_database->read(QStringLiteral("log_entries"), 100).value(QStringLiteral("capture_id")).toInt(), 7);
    QCOMPARE(MariaDbServer::scalar(QStringLiteral("SELECT chain_id FROM quillmere.logging WHERE entry_id = 100")).toInt(), 7);
    QCOMPARE(request("GET", "/clips/102"), 200);
    const QVariantMap capture = m_database->read(QStringLiteral("clips"), 102).value(QStringLiteral("capture")).toMap();
    QCOMPARE(capture.value(QStringLiteral("capture_id")).toInt(), 7);
    QCOMPARE(capture.value(QStringLiteral("chunk_group_id")).toInt(), 7);
    QCOMPARE(capture.value(QStringLiteral("chunk_group_index")).toInt(), 1);
}

QTEST_GUILESS_MAIN(TestSiteFollow)
#include "tst_sitefollow.moc"
