// Access to the automation service against a stand-in of it: which templates fit
// the selected items, one fetch of the list while it is fresh, and the requests
// a trigger sends.

#include "clients/json/externaltriggerrequest.h"
#include "services/servicekind.h"
#include "services/servicemonitor.h"
#include "session/simpleautomationservice.h"
#include "support/httpstandin.h"
#include "util/json.h"

#include <QTest>

using TestSupport::HttpStandIn;

namespace {

const QByteArray templatesPath("/automation/templates/external");

// Builds one template as the service lists it, with the accepted input kinds nested as the value
// of a "trigger_on" property.
QVariantMap templateMap(const QString &name, int number, const QStringList &triggerOn)
{
    // Pads the number to 12 decimal digits to complete the id, so 2 ends in 000000000002.
    // triggerPath() must produce the same digits.
    const QUuid id(QStringLiteral("{7e000000-0000-4000-8000-%1}").arg(number, 12, 10, QLatin1Char('0')));
    return { { "name", name },
             { "id", id.toString() },
             { "trigger", QVariantMap{ { "properties", QVariantList{ QVariantMap{ { "key", "trigger_on" },
                                                                                  { "value", triggerOn } } } } } } };
}

// Repeats the id of templateMap() without its braces, so a change to the id pattern has to be made
// in both. Number 2 gives a path ending in 7e000000-0000-4000-8000-000000000002/trigger.
QByteArray triggerPath(int number)
{
    return "/automation/templates/external/7e000000-0000-4000-8000-" + QByteArray::number(number).rightJustified(12, '0')
        + "/trigger";
}

// Callers pass -1 for an id the item does not have. The uuid stays at its default, and tests that
// need a media space set it afterwards.
AutomationItem item(int logEntry, int clip, int image = -1)
{
    AutomationItem made;
    made.logEntryId = logEntry;
    made.clipId = clip;
    made.imageId = image;
    return made;
}

} // namespace

// Lets a test data column hold the list and QFETCH read it back.
Q_DECLARE_METATYPE(QList<AutomationItem>)

class TestSimpleAutomationService : public QObject
{
    Q_OBJECT

private:
    HttpStandIn m_server;

private slots:
    void initTestCase()
    {
        QVERIFY(m_server.start());
        m_server.addRoute("GET", "/version", { HttpStandIn::json(QVariantList{ 1 }) });
        m_server.addRoute("GET", templatesPath,
                          { HttpStandIn::json(QVariantList{ templateMap("Clips only", 1, { "clips" }),
                                                            templateMap("Entries", 2, { "log_entries", "clips" }),
                                                            templateMap("Spaces", 3, { "media_spaces" }) }) });
        // Each template gets its own trigger route, so a test can tell from the path which
        // template was triggered.
        for (int number = 1; number <= 3; ++number)
            m_server.addRoute("PUT", triggerPath(number), { HttpStandIn::json(QUuid::createUuid().toString()) });
        SimpleAutomationService::instance()->setServicePort(m_server.port(), 0);
    }

    // First, while access is off: nothing reaches the service.
    void offUntilSwitchedOn()
    {
        SimpleAutomationService *service = SimpleAutomationService::instance();
        QVERIFY(!service->isAvailable());
        // The text must match the logged message exactly, and it is announced before the call
        // because an expected message that never arrives fails the test.
        QTest::ignoreMessage(QtWarningMsg,
                             "SimpleAutomatioNService::availableTemplates - called when service is not available");
        QVERIFY(service->availableTemplates().isEmpty());
        QTest::ignoreMessage(QtWarningMsg,
                             "SimpleAutomatioNService::triggerTemplate - called when service is not available");
        QVERIFY(!service->triggerTemplate(QStringLiteral("Entries"), { item(5, 9) }, false));
        // Switched on without any provider of the service, it stays unavailable.
        service->setEnabled(true);
        QVERIFY(!service->isAvailable());
        QVERIFY(m_server.requests().isEmpty());
    }

    // Supplies the provider the previous slot lacked: a static host, published before access is
    // switched on. Later slots depend on the service staying available from here.
    void reachableThroughServiceDiscovery()
    {
        ServiceMonitor::instance()->setStaticHost(ServiceKind::Automation, QHostAddress(QHostAddress::LocalHost));
        ServiceMonitor::instance()->publishStaticHosts();
        SimpleAutomationService::instance()->setEnabled(true);
        QVERIFY(SimpleAutomationService::instance()->isAvailable());
    }

    // A template fits when each item offers at least one kind it triggers on. A clip with a
    // separate log entry leaves only "Entries", since "Clips only" cannot take the log entry.
    void templatesThatFitEveryItem_data()
    {
        QTest::addColumn<QList<AutomationItem>>("items");
        QTest::addColumn<QStringList>("names");
        QTest::newRow("no items: every template") << QList<AutomationItem>{}
                                                  << QStringList{ "Clips only", "Entries", "Spaces" };
        QTest::newRow("a clip") << QList<AutomationItem>{ item(-1, 9) } << QStringList{ "Clips only", "Entries" };
        QTest::newRow("a log entry") << QList<AutomationItem>{ item(5, -1) } << QStringList{ "Entries" };
        QTest::newRow("a clip and a log entry") << QList<AutomationItem>{ item(-1, 9), item(5, -1) }
                                                << QStringList{ "Entries" };
        QTest::newRow("an image") << QList<AutomationItem>{ item(-1, -1, 4) } << QStringList{};
        QTest::newRow("ids of 0 are no ids") << QList<AutomationItem>{ item(0, 0) } << QStringList{};
    }
    // The call without arguments asks for templates that trigger on media spaces, hence only
    // "Spaces". With two lookups in each of the six rows, the hit count of 1 also proves the list
    // is shared between rows.
    void templatesThatFitEveryItem()
    {
        QFETCH(QList<AutomationItem>, items);
        QFETCH(QStringList, names);
        QCOMPARE(SimpleAutomationService::instance()->availableTemplates(items), names);
        QCOMPARE(SimpleAutomationService::instance()->availableTemplates(), QStringList{ "Spaces" });
        // However many menus ask, the list is fetched once while it is fresh.
        QCOMPARE(m_server.routeHits("GET", templatesPath), 1);
    }

    // Four items go in and a single PUT comes out, whose body is an array holding one object for
    // each of the two usable items, in the order given.
    void triggerSendsOneRequestPerUsableItem()
    {
        SimpleAutomationService *service = SimpleAutomationService::instance();
        const QUuid space("{5a000000-0000-4000-8000-000000000001}");
        AutomationItem clipInSpace = item(-1, 3);
        clipInSpace.uuid = space;
        AutomationItem spaceOnly;
        spaceOnly.uuid = space;
        // The log entry and its clip, a clip with its media space as context, an
        // image the template does not take and an item known only by its media
        // space (both dropped: they give the request no id).
        QVERIFY(service->triggerTemplate(QStringLiteral("Entries"),
                                         { item(5, 9), clipInSpace, item(-1, -1, 4), spaceOnly }, true));
        const QList<TestSupport::HttpStandInRequest> sent = m_server.requests("PUT", triggerPath(2));
        QCOMPARE(sent.size(), 1);
        // An item with both ids stays one object: log entry 5 and clip 9 travel together.
        Automation::ExternalTriggerRequest first;
        first.logEntryId = 5;
        first.clipId = 9;
        Automation::ExternalTriggerRequest second;
        second.clipId = 3;
        second.context.setMediaSpaceUniqueId(space);
        // Compares parsed values, so key order and spacing in the body do not matter.
        QCOMPARE(Util::JSON::toVariant(sent.first().body), QVariant(QVariantList{ first.toJSON(), second.toJSON() }));
    }

    void triggerRefusals()
    {
        SimpleAutomationService *service = SimpleAutomationService::instance();
        // An unknown name logs two warnings, the second listing the known names. Each
        // ignoreMessage covers one occurrence, so the pair is announced again for "Gone" below.
        QTest::ignoreMessage(QtWarningMsg,
                             "SimpleAutomatioNService::triggerTemplate - could not find a template called \"Missing\"");
        QTest::ignoreMessage(QtWarningMsg, "available: \"Clips only, Entries, Spaces\"");
        QVERIFY(!service->triggerTemplate(QStringLiteral("Missing"), { item(-1, 9) }, false));
        QTest::ignoreMessage(
            QtWarningMsg,
            "SimpleAutomatioNService::triggerTemplate - could not find any valid inputs from supplied entries \"Clips only\"");
        // The template exists here, but a log entry alone gives it no clip, so the call fails
        // before any PUT is sent.
        QVERIFY(!service->triggerTemplate(QStringLiteral("Clips only"), { item(5, -1) }, false));
        QVERIFY(m_server.requests("PUT", triggerPath(1)).isEmpty());
        QTest::ignoreMessage(QtWarningMsg,
                             "SimpleAutomatioNService::triggerTemplate - could not find a template called \"Gone\"");
        QTest::ignoreMessage(QtWarningMsg, "available: \"Clips only, Entries, Spaces\"");
        QVERIFY(!service->triggerTemplate(QStringLiteral("Gone"), Kelm::MediaSpaceData()));
    }

    // This overload takes the media space itself and sends its numeric id, 12, as the input,
    // unlike the item list above, where the space's uuid is only context for a clip.
    void triggerForAMediaSpace()
    {
        Kelm::MediaSpaceData space;
        space.setMediaSpaceID(12);
        QVERIFY(SimpleAutomationService::instance()->triggerTemplate(QStringLiteral("Spaces"), space));
        const QList<TestSupport::HttpStandInRequest> sent = m_server.requests("PUT", triggerPath(3));
        QCOMPARE(sent.size(), 1);
        Automation::ExternalTriggerRequest expected;
        expected.mediaSpaceId = 12;
        QCOMPARE(Util::JSON::toVariant(sent.first().body), QVariant(QVariantList{ expected.toJSON() }));
    }
};

QTEST_GUILESS_MAIN(TestSimpleAutomationService)
#include "tst_simpleautomationservice.moc"
