// The handles on one custom field and one metadata template, over the real metadata
// client and a recording HTTP stand-in: loading a template and looking its fields up
// by kind, the guarded getters of a field, and replacing a field's allowed values
// (what is sent, what is kept when the server refuses or the read-back fails).

#include "clients/json/metadatajsonclient.h"
#include "support/httpstandin.h"
#include "support/messagelog.h"
#include "widgets/customui/customconfiguration.h"
#include "widgets/customui/customfield.h"
#include "widgets/customui/metadataserviceadapter.h"

#include "util/json.h"

#include <QtTest>

using TestSupport::HttpStandIn;
using TestSupport::MessageLog;

namespace {

// The name is the key in capitals, "reporter" giving "REPORTER", so a test that compares keys
// cannot pass by reading names.
QVariantMap fieldJson(int id, const char *key, const char *extends, bool required)
{
    return {{"custom_field_id", id}, {"db_key", key},       {"name", QString::fromLatin1(key).toUpper()},
            {"type", "QString"},    {"extends", extends}, {"required_field", required}};
}

// A template of six fields over the three kinds, in the server's (sorted) order.
QVariantMap templateJson()
{
    return {{"configuration_id", 7},
            {"name", "News"},
            {"fields", QVariantList{fieldJson(11, "reporter", "assets", true), fieldJson(12, "topic", "logs", false),
                                    fieldJson(13, "region", "assets", false), fieldJson(14, "shot", "logs", true),
                                    fieldJson(15, "cue", "markers", false), fieldJson(16, "desk", "assets", true)}},
            {"groups", QVariantList{QVariantMap{{"name", "Main"}}}}};
}

// An empty thumbnail stands for a value without a picture.
QVariantMap valueJson(int id, const char *text, const char *thumbnail)
{
    return {{"value_id", id}, {"value", text}, {"thumbnail", thumbnail}};
}

// Field 4 with the allowed values "red" (a picture) and "blue", as the server holds it.
QVariantMap colourJson(const QVariantList &values)
{
    // Read-only and multi-select are both set, so that the getters have something to hide when the
    // field has no valid id.
    return {{"custom_field_id", 4}, {"db_key", "colour"}, {"name", "Colour"}, {"type", "QString"},
            {"extends", "logs"},    {"multi_select", true}, {"attributes", "read-only"},
            {"allowed_values", QVariantMap{{"values_id", 40}, {"name", "colours"}, {"values", values}}}};
}

QVariantList storedColours()
{
    return {valueJson(1, "red", "thumb-red"), valueJson(2, "blue", "")};
}

// The starting record of the field tests: id 4 with "red" (1) and "blue" (2).
Kelm::CustomMetaDataFieldData colourField()
{
    Kelm::CustomMetaDataFieldData field;
    field.fromJSON(colourJson(storedColours()));
    // Clearing the marks gives a record as if just read, so a later isModified() speaks only of
    // what the test changed.
    field.clearModified();
    return field;
}

// Keeps the order of the fields, so comparing the result checks the order as well as the content.
QStringList keys(const QList<Kelm::CustomMetaDataFieldData> &fields)
{
    QStringList k;
    for (const auto &f : fields)
        k << f.dbKey();
    return k;
}

// Digs the values out of a request body. A level that is absent converts to an empty map or list,
// so a body without allowed values gives an empty list.
QVariantList sentValues(const QByteArray &body)
{
    return Util::JSON::toVariant(body).toMap().value("allowed_values").toMap().value("values").toList();
}

} // namespace

class TestCustomHandles : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void loadsTemplate_data();
    void loadsTemplate();
    void looksFieldsUpByKind();
    void guardsFieldGetters();
    void setsAllowedValues_data();
    void setsAllowedValues();
    void readsAllFields();

private:
    // Started once and shared by all tests; init() wipes its routes and requests before each of
    // them.
    HttpStandIn m_server;
    // Client and adapter are made anew by init() for each test function and data row, and deleted
    // by cleanup().
    Metadata::JSONClient *m_client = nullptr;
    Kelm::MetadataServiceAdapter *m_adapter = nullptr;
};

void TestCustomHandles::initTestCase()
{
    QVERIFY(m_server.start());
}

// Qt Test calls this before every data row too, so each row starts with no routes, an empty
// request list and a client of its own.
void TestCustomHandles::init()
{
    m_server.clearRoutes();
    m_server.clearRequests();
    m_client = new Metadata::JSONClient;
    m_client->pointAt(QHostAddress(QHostAddress::LocalHost), m_server.port(), 0);
    m_client->setRetry(false); // one request per call, no pauses
    m_adapter = new Kelm::MetadataServiceAdapter(m_client);
    // The handles under test take no service argument; they reach the server through this global
    // instance.
    Kelm::MetadataService::setInstance(m_adapter);
}

// Undone in reverse order: the global pointer is reset first so that it never points to a deleted
// adapter, then the adapter goes before the client it was built on. This also runs after a failed
// test.
void TestCustomHandles::cleanup()
{
    Kelm::MetadataService::setInstance(nullptr);
    delete m_adapter;
    delete m_client;
}

// "targets" lists the requests the server must have seen, and an empty list means none. An
// expected id of -1 stands for a template that was not loaded.
void TestCustomHandles::loadsTemplate_data()
{
    QTest::addColumn<int>("id");
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("service");
    QTest::addColumn<int>("expectedId");
    QTest::addColumn<QByteArrayList>("targets");
    // The query is part of the check: the template has to be asked for with its fields sorted.
    const QByteArrayList asked{"/custom_metadata_configurations/7?sort=true"};
    QTest::newRow("loaded, fields sorted") << 7 << 200 << true << 7 << asked;
    QTest::newRow("server error") << 7 << 500 << true << -1 << asked;
    QTest::newRow("unknown template") << 7 << 404 << true << -1 << asked;
    // The server would answer 200 in this row and the next, so the -1 can only come from the id
    // being turned down before a request is made.
    QTest::newRow("no id: nothing asked") << 0 << 200 << true << -1 << QByteArrayList();
    QTest::newRow("negative id: nothing asked") << -3 << 200 << true << -1 << QByteArrayList();
    // Id and server are both fine here; only the global service is taken away.
    QTest::newRow("no metadata service") << 7 << 200 << false << -1 << QByteArrayList();
}

// One load by id per row, checked for the resulting id, the requests made and the warning logged.
void TestCustomHandles::loadsTemplate()
{
    QFETCH(int, id);
    QFETCH(int, status);
    QFETCH(bool, service);
    QFETCH(int, expectedId);
    QFETCH(QByteArrayList, targets);
    m_server.addRoute("GET", "/custom_metadata_configurations/7", {HttpStandIn::json(templateJson(), status)});
    // Only the global pointer is dropped. The adapter is still held in m_adapter, and cleanup()
    // deletes it as usual.
    if (!service)
        Kelm::MetadataService::setInstance(nullptr);
    // Must exist before the template is constructed, because the warnings come during
    // construction.
    MessageLog log;
    // The constructor itself does the request and waits for it: the id is compared on the next
    // line with no event loop in between.
    const Kelm::CustomConfiguration loaded(id);
    QCOMPARE(loaded.id(), expectedId);
    QByteArrayList sent;
    for (const auto &r : m_server.requests())
        sent << r.target;
    QCOMPARE(sent, targets);
    if (expectedId > 0) {
        QCOMPARE(loaded.name(), QStringLiteral("News"));
        QCOMPARE(keys(loaded.fields()), QStringList({"reporter", "topic", "region", "shot", "cue", "desk"}));
        QCOMPARE(loaded.groups().size(), 1);
        QVERIFY(log.warnings().isEmpty());
    } else {
        QVERIFY(loaded.name().isEmpty());
        QVERIFY(loaded.fields().isEmpty());
        // A warning is demanded for a positive id that could not be loaded. For 0 and -3 the log
        // is left unchecked.
        if (id > 0)
            QVERIFY2(log.contains(QtWarningMsg, "CustomConfiguration"), qPrintable(log.warningText()));
    }
}

// Works on a template built from data, so no request is involved. The kinds are numbers: 0 for
// "assets", 1 for "logs", 2 for "markers".
void TestCustomHandles::looksFieldsUpByKind()
{
    Kelm::CustomMetaDataConfigurationData data;
    QVERIFY(data.fromJSON(templateJson()));
    const Kelm::CustomConfiguration templ(data);
    // Of the six fields, 11, 13 and 16 extend assets; they come back in the order of the template.
    QCOMPARE(keys(templ.fieldsExtending(0)), QStringList({"reporter", "region", "desk"}));
    QCOMPARE(keys(templ.fieldsExtending(1)), QStringList({"topic", "shot"}));
    QCOMPARE(keys(templ.fieldsExtending(2)), QStringList({"cue"}));
    // Numbers outside the three kinds, above or below, give an empty list.
    QVERIFY(templ.fieldsExtending(3).isEmpty());
    QVERIFY(templ.fieldsExtending(-1).isEmpty());
    // "region" extends assets too but is not required, so it drops out here.
    QCOMPARE(keys(templ.requiredFields(0)), QStringList({"reporter", "desk"}));
    QCOMPARE(keys(templ.requiredFields(1)), QStringList({"shot"}));
    // The only marker field, "cue", is optional, so the kind exists but has no required field.
    // Kind 7 does not exist at all; both give an empty list.
    QVERIFY(templ.requiredFields(2).isEmpty());
    QVERIFY(templ.requiredFields(7).isEmpty());

    // Copies are independent.
    Kelm::CustomConfiguration copy = templ;
    // groups() hands out the copy's own list to change. Were the data shared, the original would
    // lose its "Main" group as well.
    copy.groups().clear();
    QCOMPARE(templ.groups().size(), 1);
}

void TestCustomHandles::guardsFieldGetters()
{
    // A field without a server id reports editable and single choice whatever its
    // record holds, so an editor never offers a choice the server has not defined.
    Kelm::CustomMetaDataFieldData unsaved = colourField();
    // Only the id changes. The record still says read-only and multi-select, so the neutral
    // answers below come from the getters.
    unsaved.setID(-1);
    const Kelm::CustomField draft(unsaved);
    QVERIFY(!draft.isValid());
    QCOMPARE(int(draft.attributes()), 0);
    QVERIFY(!draft.multiSelect());
    // The key is not guarded: it is reported for an unsaved field too.
    QCOMPARE(draft.dbKey(), QStringLiteral("colour"));

    // The same record with its id 4 kept: now both settings show through.
    const Kelm::CustomField stored(colourField());
    QVERIFY(stored.isValid());
    QCOMPARE(stored.attributes(), Kelm::CustomMetaDataField::ReadOnly);
    QVERIFY(stored.multiSelect());
    QCOMPARE(stored.name(), QStringLiteral("Colour"));
    QCOMPARE(stored.type(), int(QMetaType::QString));
    QCOMPARE(stored.allowedValues().values().size(), 2);

    // A default-constructed handle behaves like the unsaved field.
    const Kelm::CustomField none;
    QVERIFY(!none.isValid());
    QCOMPARE(int(none.attributes()), 0);
    QVERIFY(!none.multiSelect());

    Kelm::CustomField copy = stored;
    // data() gives access to the copy's own record, so renaming the copy leaves the stored field
    // as "Colour".
    copy.data().setName(QStringLiteral("Hue"));
    QCOMPARE(stored.name(), QStringLiteral("Colour"));
}

// "putStatus" answers the write and "readStatus" the read-back after it. "kept" is what the field
// holds at the end, and "marked" whether it still counts as modified.
void TestCustomHandles::setsAllowedValues_data()
{
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<int>("putStatus");
    QTest::addColumn<int>("readStatus");
    QTest::addColumn<bool>("result");
    // Each sent value as "id:text:thumbnail", empty when nothing is sent.
    QTest::addColumn<QStringList>("sent");
    QTest::addColumn<QStringList>("kept");
    QTest::addColumn<bool>("marked");

    const QStringList stored{"1:red:thumb-red", "2:blue:"};
    // Texts equal to the stored ones, in the same order, count as success without any request.
    QTest::newRow("same texts: nothing sent") << QStringList{"red", "blue"} << 200 << 200 << true << QStringList()
                                              << stored << false;
    // Texts are matched to stored values: "red" and "blue" find ids 1 and 2, while "green" finds
    // nothing and goes out with -1. It shows id 3 afterwards because the field is read back.
    QTest::newRow("value added: old ones keep ids and pictures")
        << QStringList{"red", "blue", "green"} << 200 << 200 << true
        << QStringList{"1:red:thumb-red", "2:blue:", "-1:green:"}
        << QStringList{"1:red:thumb-red", "2:blue:", "3:green:"} << false;
    // "blue" is not sent but is kept, because the scripted read-back always returns all three
    // colours. This shows that the field takes the server's copy and not its own list.
    QTest::newRow("reordered, one dropped") << QStringList{"green", "red"} << 200 << 200 << true
                                            << QStringList{"-1:green:", "1:red:thumb-red"}
                                            << QStringList{"1:red:thumb-red", "2:blue:", "3:green:"} << false;
    // The write fails, so there is no server copy to adopt. The field keeps the shortened list and
    // stays marked as modified, since the change has not been stored.
    QTest::newRow("refused: changed record keeps its marks")
        << QStringList{"red"} << 500 << 200 << false << QStringList{"1:red:thumb-red"} << QStringList{"1:red:thumb-red"}
        << true;
    // The write succeeded, so the marks go although the call reports false; only the fresh copy
    // could not be fetched.
    QTest::newRow("read-back fails: kept as sent, unmarked")
        << QStringList{"red"} << 200 << 500 << false << QStringList{"1:red:thumb-red"} << QStringList{"1:red:thumb-red"}
        << false;
    // The first "blue" takes id 2. A stored value is used once, so the second goes out as a new
    // one with -1. The read-back fails on purpose, so that "kept" shows the field's own list and
    // not the server's three colours.
    QTest::newRow("duplicate text: one value each") << QStringList{"blue", "blue"} << 200 << 500 << false
                                                    << QStringList{"2:blue:", "-1:blue:"}
                                                    << QStringList{"2:blue:", "-1:blue:"} << false;
}

// Runs one call of setAllowedValues() on a fresh colour field, then compares what went over the
// wire with what the field holds.
void TestCustomHandles::setsAllowedValues()
{
    QFETCH(QStringList, texts);
    QFETCH(int, putStatus);
    QFETCH(int, readStatus);
    QFETCH(bool, result);
    QFETCH(QStringList, sent);
    QFETCH(QStringList, kept);
    QFETCH(bool, marked);

    // The server's copy after a write: the three colours with ids 1 to 3.
    const QVariantList afterWrite{valueJson(1, "red", "thumb-red"), valueJson(2, "blue", ""), valueJson(3, "green", "")};
    // Both routes are set for every row, also for the one that must not use them; an unwanted
    // request shows up in the server's list.
    m_server.addRoute("PUT", "/custom_metadata_fields/4", {HttpStandIn::json(QVariantMap(), putStatus)});
    m_server.addRoute("GET", "/custom_metadata_fields/4", {HttpStandIn::json(colourJson(afterWrite), readStatus)});

    MessageLog log;
    Kelm::CustomField field(colourField());
    QCOMPARE(field.setAllowedValues(texts), result);

    const auto puts = m_server.requests("PUT", "/custom_metadata_fields/4");
    QStringList sentList;
    // With nothing sent there is no first request to look into, and sentList stays empty to match
    // the row.
    if (!puts.isEmpty()) {
        QCOMPARE(puts.size(), 1);
        // Only the changed allowed values travel.
        const QVariantMap body = Util::JSON::toVariant(puts.first().body).toMap();
        QVERIFY2(!body.contains("name") && !body.contains("db_key"), puts.first().body.constData());
        for (const QVariant &v : sentValues(puts.first().body)) {
            const QVariantMap m = v.toMap();
            // An absent value_id reads as -1, so a new value looks the same whether it is sent
            // with -1 or without an id. Text and thumbnail are filled in by one arg() call, so a
            // percent sign in the text is not taken for a placeholder.
            sentList << QStringLiteral("%1:%2:%3")
                              .arg(m.value("value_id", -1).toInt())
                              .arg(m.value("value").toString(), m.value("thumbnail").toString());
        }
    }
    QCOMPARE(sentList, sent);
    // Checks the whole request list, so a needless read-back would be noticed as well as a write.
    if (sent.isEmpty())
        QVERIFY(m_server.requests().isEmpty());

    QStringList keptValues;
    // Same "id:text:thumbnail" form as the sent list, here taken from the record the field now
    // holds.
    for (const auto &v : field.allowedValues().values())
        keptValues << QStringLiteral("%1:%2:%3").arg(v.id()).arg(v.value(), v.thumbnail());
    QCOMPARE(keptValues, kept);
    QCOMPARE(field.data().isModified(), marked);
    // Whatever the outcome, the field must keep its identity: the id and key survive a refused
    // write and a failed read-back.
    QVERIFY(field.isValid());
    QCOMPARE(field.dbKey(), QStringLiteral("colour"));
    if (!result)
        QVERIFY2(log.contains(QtWarningMsg, "CustomField::setAllowedValues"), qPrintable(log.warningText()));
}

void TestCustomHandles::readsAllFields()
{
    // Two replies for one route, given out in turn: the first call gets the two fields, the second
    // a 503.
    m_server.addRoute("GET", "/custom_metadata_fields",
                      {HttpStandIn::json(QVariantList{fieldJson(11, "reporter", "assets", true),
                                                      fieldJson(15, "cue", "markers", false)}),
                       HttpStandIn::json("down", 503)});
    QCOMPARE(keys(Kelm::CustomField::allFields()), QStringList({"reporter", "cue"}));
    // The query asks for every kind in one request, which is why an asset field and a marker field
    // come back together.
    QCOMPARE(m_server.requests().first().target, QByteArray("/custom_metadata_fields?extends=all"));
    MessageLog log;
    // A failed fetch gives an empty list and a warning, so the list alone does not tell a failure
    // from a server without fields.
    QVERIFY(Kelm::CustomField::allFields().isEmpty());
    QVERIFY(log.contains(QtWarningMsg, "CustomField::allFields"));

    // The stored-value readers ask nothing of a record that has no database id.
    QVERIFY(Kelm::CustomField::assetValues(0, Kelm::CustomField::allFields()).isEmpty());
    QVERIFY(Kelm::CustomField::logEntryValues(5, {}).isEmpty());
}

QTEST_MAIN(TestCustomHandles)
#include "tst_customhandles.moc"
