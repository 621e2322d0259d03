#include "clients/json/metadatajsonclient.h"
#include "support/httpstandin.h"
#include "support/messagelog.h"
#include "widgets/customui/metadataserviceadapter.h"

#include <QtTest>

using TestSupport::HttpStandIn;
using TestSupport::MessageLog;

class TestMetadataServiceAdapter : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void servesTheWidgets();
    void reportsFailures();

private:
    HttpStandIn m_server;
};

void TestMetadataServiceAdapter::initTestCase()
{
    QVERIFY(m_server.start());
}

void TestMetadataServiceAdapter::servesTheWidgets()
{
    m_server.addRoute("GET", "/custom_metadata_configurations",
                      { HttpStandIn::json(QVariantList{ QVariantMap{ { "configuration_id", 3 }, { "name", "News" } } }) });
    m_server.addRoute("GET", "/custom_metadata_configurations/3", { HttpStandIn::json(QVariantMap{ { "name", "News" } }) });
    // Mapping "b" is disabled and "a" does not say, so the call below must return one of the two:
    // a missing "enabled" counts as enabled.
    m_server.addRoute("GET", "/metadata/mappings",
                      { HttpStandIn::json(QVariantList{ QVariantMap{ { "name", "a" } },
                                                        QVariantMap{ { "name", "b" }, { "enabled", false } } }) });
    m_server.addRoute("PUT", "/custom_metadata_fields/4", { HttpStandIn::json(QVariant()) });
    Metadata::JSONClient client;
    client.pointAt(QHostAddress(QHostAddress::LocalHost), m_server.port(), 0);
    Kelm::MetadataServiceAdapter adapter(&client);
    Kelm::MetadataService::setInstance(&adapter);
    bool ok = false;
    const auto templates = Kelm::MetadataService::instance()->templateList(&ok);
    QVERIFY(ok);
    QCOMPARE(templates.size(), 1);
    QCOMPARE(templates.first().name, QStringLiteral("News"));
    QCOMPARE(adapter.configuration(3, &ok).name(), QStringLiteral("News"));
    QVERIFY(ok);
    // Index 1 is the second request, after the template list, so a call added before it would
    // shift the index.
    QCOMPARE(m_server.requests().at(1).target, QByteArray("/custom_metadata_configurations/3?sort=true"));
    QCOMPARE(adapter.metadataMappings(true, true, &ok).size(), 1);
    Kelm::CustomMetaDataFieldData field;
    field.setID(4);
    field.setName(QStringLiteral("genre"));
    QVERIFY(adapter.updateCustomField(field));
    // Only the name that was set is sent; the id appears in the path and not in the body.
    QCOMPARE(m_server.requests().last().body, QByteArray("{\"name\":\"genre\"}"));
    // The adapter lives on the stack, so the global pointer is cleared before it goes out of
    // scope.
    Kelm::MetadataService::setInstance(nullptr);
}

void TestMetadataServiceAdapter::reportsFailures()
{
    m_server.addRoute("GET", "/users", { HttpStandIn::json("down", 404) });
    Metadata::JSONClient client;
    client.pointAt(QHostAddress(QHostAddress::LocalHost), m_server.port(), 0);
    Kelm::MetadataServiceAdapter adapter(&client);
    // Starts as true so that the check below proves the adapter itself reported the 404.
    bool ok = true;
    QVERIFY(adapter.usersBasicDetails(&ok).isEmpty());
    QVERIFY(!ok);
    MessageLog log;
    QVERIFY(adapter.thumbnail(QString()).isNull());
}

QTEST_MAIN(TestMetadataServiceAdapter)
#include "tst_metadataserviceadapter.moc"
