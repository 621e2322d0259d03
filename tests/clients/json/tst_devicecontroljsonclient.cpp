#include "clients/json/devicecontroljsonclient.h"
#include "standinclients.h"
#include "support/messagelog.h"

#include <QtTest>

using TestSupport::HttpStandIn;
using TestSupport::HttpStandInReply;
using TestSupport::MessageLog;

namespace {

const QUuid router("{a0a00000-0000-4000-8000-000000000001}");
const QByteArray routerPath = "/devicecontrol/device/router/a0a00000-0000-4000-8000-000000000001";

// The caller owns the returned client, so both callers hold it in a QScopedPointer. The port
// exists only once m_server has started. The last argument 0 selects plain HTTP.
DeviceControl::JSONClient *client(quint16 port)
{
    auto *made = new DeviceControl::JSONClient(QHostAddress(QHostAddress::LocalHost), Util::Credentials());
    made->pointAt(QHostAddress(QHostAddress::LocalHost), port, 0);
    return made;
}

} // namespace

class TestDeviceControlJSONClient : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void inputs_data();
    void inputs();
    void crosspoints_data();
    void crosspoints();
    void inputStream();

private:
    HttpStandIn m_server;
};

void TestDeviceControlJSONClient::initTestCase()
{
    QVERIFY(m_server.start());
}

void TestDeviceControlJSONClient::inputs_data()
{
    QTest::addColumn<HttpStandInReply>("reply");
    QTest::addColumn<QVariantList>("ids");
    const QVariantMap input{ { "input_id", 4 }, { "mnemonic", "CAM4" } };
    // The empty map has no input_id, yet it stays in the list as an input with id 0, so two
    // entries give { 4, 0 }.
    QTest::newRow("list") << HttpStandIn::json(QVariantList{ input, QVariantMap() }) << QVariantList{ 4, 0 };
    // A bare map is not taken for a list of one: the result is empty.
    QTest::newRow("one map is no list") << HttpStandIn::json(input) << QVariantList{};
    QTest::newRow("failed") << HttpStandIn::json("no", 404) << QVariantList{};
}

void TestDeviceControlJSONClient::inputs()
{
    QFETCH(HttpStandInReply, reply);
    QFETCH(QVariantList, ids);
    m_server.addRoute("GET", routerPath + "/inputs", { reply });
    // This route answers alike in all rows, so the last check shows that the same client still
    // works after its list call failed.
    m_server.addRoute("GET", routerPath + "/input/4",
                      { HttpStandIn::json(QVariantMap{ { "input_id", 4 }, { "mnemonic", "CAM4" } }) });
    QScopedPointer<DeviceControl::JSONClient> c(client(m_server.port()));
    QVariantList got;
    for (const DeviceControl::DeviceInput &input : c->getRouterInputs(router))
        got << input.inputId;
    QCOMPARE(got, ids);
    QCOMPARE(c->getRouterInput(router, 4).mnemonic, QStringLiteral("CAM4"));
}

void TestDeviceControlJSONClient::crosspoints_data()
{
    QTest::addColumn<QDateTime>("start");
    QTest::addColumn<QVariant>("body");
    // The second map is what a default Crosspoint turns into: both ids -1 and empty levels.
    const QVariantList points{ QVariantMap{ { "output-id", 2 }, { "input-id", 7 }, { "levels", "V,A1" } },
                               QVariantMap{ { "output-id", -1 }, { "input-id", -1 }, { "levels", "" } } };
    // With a null start time the body has no start_time key at all.
    QTest::newRow("now") << QDateTime() << QVariant(QVariantMap{ { "crosspoints", points } });
    QTest::newRow("at a time") << QDateTime(QDate(2021, 5, 6), QTime(7, 8, 9), Qt::UTC)
                               << QVariant(QVariantMap{ { "crosspoints", points },
                                                        { "start_time", "2021-05-06T07:08:09Z" } });
}

void TestDeviceControlJSONClient::crosspoints()
{
    QFETCH(QDateTime, start);
    QFETCH(QVariant, body);
    // Requests of the row before would otherwise come first in requests() and spoil the count
    // below.
    m_server.clearRequests();
    m_server.addRoute("PUT", routerPath + "/crosspoints", { HttpStandIn::json(QVariant()) });
    QScopedPointer<DeviceControl::JSONClient> c(client(m_server.port()));
    DeviceControl::Crosspoint first;
    first.outputId = 2;
    first.inputId = 7;
    first.levels = QStringLiteral("V,A1");
    QVERIFY(c->setRouterCrosspoints(router, { first, DeviceControl::Crosspoint() }, start));
    QCOMPARE(TestSupport::jsonBody(m_server.requests().first()), body);
    MessageLog log;
    // An empty list is refused before anything is sent: the call returns false, and the request
    // count stays at the 1 of the successful call.
    QVERIFY(!c->setRouterCrosspoints(router, {}, start));
    QVERIFY(log.contains(QtDebugMsg, "setRouterCrosspoints : empty crosspoint list"));
    QCOMPARE(m_server.requests().size(), 1);
}

void TestDeviceControlJSONClient::inputStream()
{
    DeviceControl::DeviceInput input;
    input.inputId = 12;
    input.mnemonic = QStringLiteral("VTR");
    QByteArray bytes;
    {
        QDataStream out(&bytes, QIODevice::WriteOnly);
        // Wrapped in a QVariant, the input is streamed through the meta-type system, so its stream
        // operators must be found by type and not merely be callable.
        out << QVariant::fromValue(input);
    }
    QDataStream in(bytes);
    QVariant read;
    in >> read;
    QCOMPARE(read.value<DeviceControl::DeviceInput>(), input);
}

QTEST_MAIN(TestDeviceControlJSONClient)
#include "tst_devicecontroljsonclient.moc"
