#include "clients/json/automationjsonclient.h"
#include "clients/json/externaltriggerrequest.h"
#include "data/filelocationdata.h"
#include "standinclients.h"

#include <QtTest>

using TestSupport::HttpStandIn;
using TestSupport::HttpStandInReply;
using TestSupport::RecordedPauses;

namespace {

const QUuid templateId("{7e000000-0000-4000-8000-000000000001}");

class Client : public Automation::SimpleJSONClient
{
public:
    explicit Client(quint16 port)
        : Automation::SimpleJSONClient(QHostAddress(QHostAddress::LocalHost), QStringLiteral("ann"), QString())
    {
        pointAt(QHostAddress(QHostAddress::LocalHost), port, 0);
    }
    void headers(SyncHttp *connection) const override
    {
        // The base class goes first so that the 300 ms set afterwards is the value that holds. A
        // lost answer then costs the test a fraction of a second.
        Automation::SimpleJSONClient::headers(connection);
        connection->setTimeout(300);
    }
};

// The properties sit as key and value pairs under "trigger", and an empty list leaves the template
// without any.
QVariantMap templateMap(const QVariantList &properties)
{
    return QVariantMap{ { "name", "Transcode" },
                        { "id", templateId.toString() },
                        { "trigger", QVariantMap{ { "properties", properties } } } };
}

} // namespace

class TestAutomationJSONClient : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void templatesRead_data();
    void templatesRead();
    void triggerRequests_data();
    void triggerRequests();
    void triggerRunsOnce();

private:
    HttpStandIn m_server;
};

void TestAutomationJSONClient::initTestCase()
{
    QVERIFY(m_server.start());
}

void TestAutomationJSONClient::templatesRead_data()
{
    QTest::addColumn<QVariant>("reply");
    QTest::addColumn<int>("count");
    QTest::addColumn<QStringList>("triggerOn");
    QTest::addColumn<bool>("shown");
    // "trigger_on" appears twice on purpose. The later entry replaces the earlier one, so the
    // expected value is "clips" alone and "sequences" must be gone. The unknown key "other" must
    // not disturb the reading.
    const QVariantList properties{
        QVariantMap{ { "key", "trigger_on" }, { "value", QStringList{ "clips", "sequences" } } },
        QVariantMap{ { "key", "show_in_clients" }, { "value", true } },
        QVariantMap{ { "key", "trigger_on" }, { "value", QStringList{ "clips" } } },
        QVariantMap{ { "key", "other" }, { "value", 1 } } };
    QTest::newRow("one map") << QVariant(templateMap(properties)) << 1 << QStringList{ "clips" } << true;
    QTest::newRow("list") << QVariant(QVariantList{ templateMap(properties), templateMap({}) }) << 2
                          << QStringList{ "clips" } << true;
    // Without properties the template is still returned, with no triggers and not shown in
    // clients.
    QTest::newRow("no properties") << QVariant(QVariantList{ QVariantMap{ { "name", "x" }, { "trigger", QVariantMap() } } })
                                   << 1 << QStringList() << false;
}

void TestAutomationJSONClient::templatesRead()
{
    QFETCH(QVariant, reply);
    QFETCH(int, count);
    QFETCH(QStringList, triggerOn);
    QFETCH(bool, shown);
    m_server.addRoute("GET", "/automation/templates/external", { HttpStandIn::json(reply) });
    Client client(m_server.port());
    const QList<AutomationExternalTemplateDescription> templates = client.getExternalTemplates();
    QCOMPARE(templates.size(), count);
    // Only the first template is compared. In the "list" row the second one has no properties and
    // adds to the count alone.
    QCOMPARE(templates.first().triggerOn, triggerOn);
    QCOMPARE(templates.first().shownInClients, shown);
    QCOMPARE(templates.first().triggersOnClips(), triggerOn.contains("clips"));
    QVERIFY(!templates.first().triggersOnSequences());
}

void TestAutomationJSONClient::triggerRequests_data()
{
    QTest::addColumn<int>("clipId");
    QTest::addColumn<QUuid>("space");
    QTest::addColumn<int>("spaceDbId");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<QVariantMap>("json");
    const QUuid spaceId("{5a000000-0000-4000-8000-000000000005}");
    const QString spaceText = spaceId.toString(QUuid::WithoutBraces);
    // In these rows -1 and a null QUuid stand for an id that is not set, and such ids are left out
    // of the JSON.
    QTest::newRow("clip") << 4 << QUuid() << -1 << true << QVariantMap{ { "clip_id", 4 } };
    QTest::newRow("media space") << -1 << spaceId << -1 << true
                                 << QVariantMap{ { "media_space_unique_id", spaceText },
                                                 { "context", QVariantMap{ { "media_space_unique_id", spaceText } } } };
    // With both ids set, the context carries only the database id, while the unique id stays at
    // the top level.
    QTest::newRow("both ids: the database id") << -1 << spaceId << 8 << true
                                               << QVariantMap{ { "media_space_unique_id", spaceText },
                                                               { "context", QVariantMap{ { "media_space_db_id", 8 } } } };
    QTest::newRow("nothing") << -1 << QUuid() << -1 << false << QVariantMap();
}

void TestAutomationJSONClient::triggerRequests()
{
    QFETCH(int, clipId);
    QFETCH(QUuid, space);
    QFETCH(int, spaceDbId);
    QFETCH(bool, valid);
    QFETCH(QVariantMap, json);
    Automation::ExternalTriggerRequest request;
    request.clipId = clipId;
    request.mediaSpaceUniqueId = space;
    request.context.setMediaSpaceUniqueId(space);
    request.context.mediaSpaceDatabaseId = spaceDbId;
    QCOMPARE(request.isValid(), valid);
    QCOMPARE(request.toJSON().toMap(), json);
    Automation::ExternalTriggerRequest read;
    // Reading the JSON back and writing it again must give the same map. This holds for the empty
    // map too: reading it succeeds although the request it describes is not valid.
    QVERIFY(read.fromJSON(json));
    QCOMPARE(read.toJSON().toMap(), json);
}

void TestAutomationJSONClient::triggerRunsOnce()
{
    const QUuid run("{00a00000-0000-4000-8000-0000000000f1}");
    HttpStandInReply lost = HttpStandIn::json(run.toString());
    lost.answer = false;
    const QByteArray path = "/automation/templates/external/7e000000-0000-4000-8000-000000000001/trigger";
    m_server.addRoute("PUT", path, { lost, HttpStandIn::json(QUuid::createUuid().toString()) });
    // Retry pauses are recorded for as long as this object lives, so it is created before the
    // client makes its calls and no real seconds are slept.
    RecordedPauses pauses;
    Client client(m_server.port());
    AutomationExternalTemplateDescription templ;
    templ.identifier = templateId;
    Automation::ExternalTriggerRequest request;
    request.clipId = 9;
    QCOMPARE(client.triggerExternalTemplate(templ, request.toJSON()), run);
    QCOMPARE(m_server.routeHits("PUT", path), 1); // the template ran once
    // An invalid QVariant must send an empty body. The id returned here is random, so the test can
    // only ask that it is not null.
    QVERIFY(!client.triggerExternalTemplate(templ, QVariant()).isNull());
    QVERIFY(m_server.requests("PUT", path).last().body.isEmpty());
    m_server.addRoute("GET", "/version", { HttpStandIn::json(QVariantList{ 1 }) });
    QVERIFY(client.version());
}

QTEST_MAIN(TestAutomationJSONClient)
#include "tst_automationjsonclient.moc"
