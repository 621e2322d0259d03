#include "clients/json/scanjsonclient.h"
#include "clients/json/scantypes.h"
#include "standinclients.h"
#include "support/messagelog.h"

#include <QtTest>

using TestSupport::AtStandIn;
using TestSupport::HttpStandIn;
using TestSupport::HttpStandInReply;
using TestSupport::MessageLog;

namespace {

using Client = AtStandIn<Scan::JSONClient>;
const QUuid scan("{5c000000-0000-4000-8000-000000000001}");

} // namespace

class TestScanJSONClient : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    // Before any client is made: the types must be known from the start.
    void typesKnownBeforeAnyClient_data();
    void typesKnownBeforeAnyClient();
    void mediaSpaceScans_data();
    void mediaSpaceScans();
    void stopRequest();
    void assetScan_data();
    void assetScan();
    void spaceScanReading_data();
    void spaceScanReading();
    void assetScanReading_data();
    void assetScanReading();
    void streams();

private:
    HttpStandIn m_server;
};

void TestScanJSONClient::initTestCase()
{
    QVERIFY(m_server.start());
}

void TestScanJSONClient::cleanup()
{
    m_server.clearRoutes();
    m_server.clearRequests();
}

void TestScanJSONClient::typesKnownBeforeAnyClient_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<bool>("streamable");
    QTest::newRow("SpaceScanData") << QByteArray("SpaceScanData") << false;
    QTest::newRow("AssetScanData") << QByteArray("AssetScanData") << false;
    QTest::newRow("ScanMode") << QByteArray("ScanMode") << false;
    QTest::newRow("ScanProgress") << QByteArray("ScanProgress") << false;
    QTest::newRow("SpaceScanProgress") << QByteArray("SpaceScanProgress") << false;
    QTest::newRow("WorkJobState") << QByteArray("WorkJobState") << true;
    QTest::newRow("ScanType") << QByteArray("ScanType") << true;
    QTest::newRow("ScanRepeat") << QByteArray("ScanRepeat") << true;
    QTest::newRow("PreviewDescription") << QByteArray("PreviewDescription") << true;
    QTest::newRow("Util::MountPoint") << QByteArray("Util::MountPoint") << true;
}

void TestScanJSONClient::typesKnownBeforeAnyClient()
{
    QFETCH(QByteArray, name);
    QFETCH(bool, streamable);
    const int type = QMetaType::type(name.constData());
    QVERIFY2(type != QMetaType::UnknownType, name.constData());
    if (!streamable)
        return;
    // A value of the type, made by name as a peer's stream would make it,
    // goes through a data stream inside a variant and comes back whole.
    const QVariant value(type, nullptr);
    QByteArray bytes;
    {
        QDataStream out(&bytes, QIODevice::WriteOnly);
        out << value;
        QCOMPARE(out.status(), QDataStream::Ok);
    }
    QDataStream in(bytes);
    QVariant read;
    in >> read;
    QCOMPARE(in.status(), QDataStream::Ok);
    QCOMPARE(read.userType(), type);
}

void TestScanJSONClient::mediaSpaceScans_data()
{
    QTest::addColumn<int>("depth");
    QTest::addColumn<QString>("type");
    QTest::newRow("quick") << 0 << "quick";
    QTest::newRow("normal") << 1 << "normal";
    QTest::newRow("full") << 2 << "full";
    QTest::newRow("other depth") << 7 << "normal";
}

void TestScanJSONClient::mediaSpaceScans()
{
    QFETCH(int, depth);
    QFETCH(QString, type);
    m_server.addRoute("POST", "/scan/mediaspace", { HttpStandIn::json(scan.toString(), 201) });
    Client client(m_server.port(), 0, Util::Credentials(QStringLiteral("ann"), QString()));
    QCOMPARE(client.scanMediaSpace({ "Media" }, depth, true, false, false, QStringLiteral("a/b"), true), scan);
    const QVariantMap body = TestSupport::jsonBody(m_server.requests().first()).toMap();
    QCOMPARE(body, (QVariantMap{ { "mediaspaces", QStringList{ "Media" } },
                                 { "create_proxies", true },
                                 { "create_editing_proxies", false },
                                 { "auto_delete", false },
                                 { "scan_type", type },
                                 { "start_path", "a/b" },
                                 { "recursive", true },
                                 { "user", "ann" } }));
    QVERIFY(!m_server.requests().first().header("Idempotency-Key").isEmpty());
}

void TestScanJSONClient::stopRequest()
{
    m_server.addRoute("POST", "/scan/mediaspace/stop", { HttpStandIn::json(QVariant()) });
    Client client(m_server.port(), 0, Util::Credentials(QStringLiteral("ann"), QString()));
    QVERIFY(client.stopScanMediaSpace({ "Media" }, scan));
    QCOMPARE(TestSupport::jsonBody(m_server.requests().first()).toMap(),
             (QVariantMap{ { "mediaspaces", QStringList{ "Media" } },
                           { "id", scan.toString(QUuid::WithoutBraces) },
                           { "user", "ann" },
                           { "create_proxies", true },
                           { "create_editing_proxies", false },
                           { "auto_delete", false },
                           { "scan_type", "normal" },
                           { "recursive", true } }));
}

void TestScanJSONClient::assetScan_data()
{
    QTest::addColumn<HttpStandInReply>("reply");
    QTest::addColumn<QUuid>("id");
    QTest::addColumn<QString>("error");
    QTest::newRow("braced id") << HttpStandIn::json(scan.toString(), 201) << scan << "";
    QTest::newRow("no value") << HttpStandInReply{ 201, {}, "", true, false } << QUuid()
                              << "Failed to get scan id from response";
}

void TestScanJSONClient::assetScan()
{
    QFETCH(HttpStandInReply, reply);
    QFETCH(QUuid, id);
    QFETCH(QString, error);
    m_server.addRoute("POST", "/scan/asset", { reply });
    Client client(m_server.port(), 0, Util::Credentials());
    AssetScanData request;
    request.mediaSpace = QStringLiteral("Media");
    request.user = QStringLiteral("ann");
    request.password = QStringLiteral("scan-s3cret");
    request.files = QStringList{ "a.mxf", "b.mxf" };
    MessageLog log;
    QCOMPARE(client.singleAssetScan(request), id);
    QCOMPARE(Util::JSONClient::lastError(), error);
    QVERIFY(log.contains(QtDebugMsg, "SingleAssetScan: (a.mxf, b.mxf)"));
    QVERIFY(!log.contains("scan-s3cret"));
    QCOMPARE(TestSupport::jsonBody(m_server.requests().first()).toMap().value("metadata"), QVariant(QVariantMap()));
}

void TestScanJSONClient::spaceScanReading_data()
{
    QTest::addColumn<QVariantMap>("json");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("error");
    QTest::addColumn<bool>("autoDelete");
    QTest::newRow("underscore wins") << QVariantMap{ { "mediaspaces", QStringList{ "M" } }, { "auto-delete", false },
                                                     { "auto_delete", true } }
                                     << true << "" << true;
    QTest::newRow("no media spaces") << QVariantMap{ { "user", "ann" } } << true << " no 'mediaspaces' specified"
                                     << false;
    QTest::newRow("bad id") << QVariantMap{ { "mediaspaces", QStringList{ "M" } }, { "id", "nope" } } << false << ""
                            << false;
    QTest::newRow("empty") << QVariantMap() << false << "JSON was not a valid map" << false;
}

void TestScanJSONClient::spaceScanReading()
{
    QFETCH(QVariantMap, json);
    QFETCH(bool, ok);
    QFETCH(QString, error);
    QFETCH(bool, autoDelete);
    SpaceScanData data;
    QString text;
    MessageLog log;
    QCOMPARE(data.fromJSON(json, &text), ok);
    QCOMPARE(text, error);
    QCOMPARE(data.autoDelete, autoDelete);
}

void TestScanJSONClient::assetScanReading_data()
{
    QTest::addColumn<QVariantMap>("json");
    QTest::addColumn<QString>("error");
    QTest::addColumn<bool>("fullScan");
    QTest::newRow("empty paths") << QVariantMap{ { "mediaspace", "M" }, { "files", QStringList{ "", "" } } }
                                 << "file path(s) not specified" << true;
    QTest::newRow("no media space") << QVariantMap{ { "files", QStringList{ "a" } } } << "'mediaspace' was not specified"
                                    << false;
    QTest::newRow("fullscan defaults on") << QVariantMap{ { "mediaspace", "M" }, { "files", QStringList{ "a" } } } << ""
                                          << true;
}

void TestScanJSONClient::assetScanReading()
{
    QFETCH(QVariantMap, json);
    QFETCH(QString, error);
    QFETCH(bool, fullScan);
    AssetScanData data;
    QString text;
    QCOMPARE(data.fromJSON(json, &text), error.isEmpty());
    QCOMPARE(text, error);
    QCOMPARE(data.fullScan, fullScan);
}

void TestScanJSONClient::streams()
{
    Scan::registerMetaTypes();
    SpaceScanData space;
    space.mediaSpaces = QStringList{ "A", "B" };
    space.scanType = ScanMode::Full;
    space.id = scan;
    space.alwaysCreate = true;
    AssetScanData asset;
    asset.mediaSpace = QStringLiteral("M");
    asset.files = QStringList{ "a" };
    asset.metadata.clipName = QStringLiteral("clip");
    QByteArray bytes;
    {
        QDataStream out(&bytes, QIODevice::WriteOnly);
        out << space << asset << QVariant::fromValue(ScanRepeat(3)) << qint32(9);
    }
    QDataStream in(bytes);
    SpaceScanData spaceRead;
    AssetScanData assetRead;
    QVariant repeat;
    in >> spaceRead >> assetRead >> repeat;
    QCOMPARE(spaceRead.mediaSpaces, space.mediaSpaces);
    QCOMPARE(spaceRead.scanType, ScanMode::Full);
    QCOMPARE(spaceRead.id, scan);
    QVERIFY(!spaceRead.alwaysCreate); // not part of the stream
    QCOMPARE(assetRead.metadata.clipName, QStringLiteral("clip"));
    QCOMPARE(repeat.value<ScanRepeat>(), ScanRepeat(3));
    ScanRepeat bad;
    MessageLog log;
    in >> bad; // 9 is no repeat
    QCOMPARE(bad, ScanRepeat(0));
    QVERIFY(log.contains(QtWarningMsg, "bad value for ScanRepeat from int"));
}

QTEST_MAIN(TestScanJSONClient)
#include "tst_scanjsonclient.moc"
