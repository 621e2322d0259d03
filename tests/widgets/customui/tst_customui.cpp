// The template registry against a scripted metadata service: the start-up choice
// of template, loading in the background (a slow server does not hold up the GUI
// thread), a failing server, template and mapping messages, and field updates.

#include "widgets/customui/customui.h"
#include "widgets/kelmsignals.h"

#include "fakemetadataservice.h"
#include "support/messagelog.h"

#include "util/commandlineparser.h"
#include "util/settings.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>

namespace {

Kelm::CustomMetaDataConfigurationBasicDetails details(int id, const QString &name, bool isDefault)
{
    Kelm::CustomMetaDataConfigurationBasicDetails d;
    d.configurationId = id;
    d.name = name;
    d.isDefault = isDefault;
    return d;
}

// "extends" is the kind as a number, cast to the enum unchecked: here 1 for the genre fields and 0
// for place.
Kelm::CustomMetaDataFieldData fieldDef(int id, const QString &key, const QString &name, int extends)
{
    Kelm::CustomMetaDataFieldData f;
    f.setID(id);
    f.setDbKey(key);
    f.setName(name);
    f.setType(QMetaType::QString);
    f.setExtends(Kelm::CustomMetaDataField::Extends(extends));
    return f;
}

// Fields are turned into JSON and read back with the template, so the configuration is built by
// the same parsing as a server reply.
Kelm::CustomMetaDataConfigurationData configuration(int id, const QString &name,
                                                    const QList<Kelm::CustomMetaDataFieldData> &fields = {})
{
    QVariantList list;
    for (const auto &f : fields)
        list.append(f.toJSON());
    Kelm::CustomMetaDataConfigurationData c;
    c.fromJSON(QVariantMap{{"configuration_id", id}, {"name", name}, {"fields", list}});
    c.setID(id);
    return c;
}

// The setting from which the registry picks its template at start, and to which
// setCurrentTemplate() writes.
const Settings::Key templateKey("template");

} // namespace

class TestCustomUI : public QObject
{
    Q_OBJECT

private:
    // The common server content: three templates, of which Sport (5) is the default and the only
    // one with fields. Tests change the service after this call when they need something else.
    void fill(FakeMetadataService &service)
    {
        service.templates = {details(3, "News", false), details(5, "Sport", true), details(8, "Drama", false)};
        // Fields 1 and 2 share the key "genre" and the kind on purpose;
        // fieldNamesOfTheCurrentTemplate() relies on the clash.
        const auto a = fieldDef(1, "genre", "Genre", 1);
        const auto b = fieldDef(2, "genre", "Genre (new)", 1);
        const auto c = fieldDef(3, "place", "Place", 0);
        service.configurations.insert(3, configuration(3, "News"));
        service.configurations.insert(5, configuration(5, "Sport", {a, b, c}));
        service.configurations.insert(8, configuration(8, "Drama"));
        service.fields = {a, b, c};
        // Format 4 can be imported by hand, format 5 cannot. Only the first should reach the
        // registry.
        service.mappings = {mapping(true, true, 4), mapping(false, true, 5)};
    }

    static Kelm::MetadataMapping mapping(bool manual, bool enabled, int baseFormat)
    {
        Kelm::MetadataMapping m;
        m.fromJSON(QVariantMap{{"allow_manual_import", manual}, {"enabled", enabled}, {"base_format", baseFormat},
                               {"file_format", AssetIO::importExportFormatSuffix(baseFormat)}});
        return m;
    }

    // The state is tested first because a registry that is ready already need not signal again,
    // and the wait would then run its full five seconds and fail.
    static void waitReady(CustomUI &registry)
    {
        if (!registry.isReady()) {
            QSignalSpy ready(&registry, &CustomUI::ready);
            QVERIFY(ready.wait(5000));
        }
    }

private slots:
    // Settings outlast a single test, and setCurrentTemplateStoresTheSetting() leaves a value
    // behind. An invalid QVariant puts back the state without a stored template.
    void init() { Settings::instance()->setValue(templateKey, QVariant()); }

    void startChoosesTemplate_data()
    {
        // A QVariant and not an int, so that a row can say "nothing stored".
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<int>("current");
        QTest::newRow("stored setting") << QVariant(8) << 8;
        QTest::newRow("no setting: the default") << QVariant() << 5;
        // 99 is none of 3, 5 and 8, so the stored id is passed over and Sport (5) is used.
        QTest::newRow("stored template gone: the default") << QVariant(99) << 5;
    }
    void startChoosesTemplate()
    {
        QFETCH(QVariant, stored);
        QFETCH(int, current);
        // The service is declared before the registry here and in the other tests, so it is
        // destroyed after it.
        FakeMetadataService service;
        fill(service);
        // Must be stored before the registry is constructed, because the choice is made while it
        // starts up.
        Settings::instance()->setValue(templateKey, stored);
        CustomUI registry;
        waitReady(registry);
        QCOMPARE(registry.currentTemplate().id(), current);
        QCOMPARE(registry.templates().size(), 3);
        QCOMPARE(registry.allFields().size(), 3);
        QCOMPARE(registry.metadataMappings().size(), 1); // only the manual, enabled one
        Kelm::MetadataMapping mapping;
        // Looked up by base format: 4 was kept, while 5 was filtered out although it is enabled.
        QVERIFY(registry.metadataMapping(4, &mapping));
        QVERIFY(!registry.metadataMapping(5, &mapping));
    }

    void slowServerDoesNotHoldTheGuiThread()
    {
        FakeMetadataService service;
        fill(service);
        // Closed before the registry is built, so the service holds back its answers from the
        // first request on.
        service.closeGate();
        QElapsedTimer clock;
        clock.start();
        CustomUI registry;
        // Until the answers arrive the registry can be used but is empty: not ready, with an
        // invalid template.
        QVERIFY(!registry.isReady());
        QVERIFY(!registry.currentTemplate().isValid());
        // The limit leaves room for a slow machine. A constructor that waited for the service
        // would not come back at all, since the gate is opened further down on this same thread.
        QVERIFY(clock.elapsed() < 2000);
        // Set up before the gate opens, so the signal cannot slip past.
        QSignalSpy ready(&registry, &CustomUI::ready);
        // Delivers whatever is already queued; a count of 0 afterwards shows that ready is not
        // announced early.
        QCoreApplication::processEvents();
        QCOMPARE(ready.count(), 0);
        service.openGate();
        QVERIFY(ready.wait(5000));
        QCOMPARE(registry.currentTemplate().id(), 5);
    }

    // The registry must still become ready when the server fails, or a start that waits for the
    // signal would never go on.
    void failingServerLeavesAnEmptyRegistry()
    {
        FakeMetadataService service;
        fill(service);
        // Set after fill(), so the service has data but refuses to hand it out, and an empty
        // registry can only come from the failure.
        service.failing = true;
        CustomUI registry;
        waitReady(registry);
        QVERIFY(!registry.currentTemplate().isValid());
        QCOMPARE(registry.currentTemplate().id(), -1);
        QVERIFY(registry.templates().isEmpty());
        QVERIFY(registry.allFields().isEmpty());
    }

    void fieldNamesOfTheCurrentTemplate()
    {
        FakeMetadataService service;
        fill(service);
        CustomUI registry;
        waitReady(registry);
        // Sport has two log fields under "genre"; the map holds one entry per key, so the size is
        // 1.
        const QMap<QString, QString> names = registry.fieldNames(1);
        QCOMPARE(names.size(), 1);
        QCOMPARE(names.value("genre"), QStringLiteral("Genre (new)")); // the later one wins
        QCOMPARE(registry.fieldNames(0).value("place"), QStringLiteral("Place"));
    }

    void templateMessages()
    {
        FakeMetadataService service;
        fill(service);
        CustomUI registry;
        waitReady(registry);
        // Both spies start once the registry is ready, so signals from the start-up are not
        // counted.
        QSignalSpy listChanged(&registry, &CustomUI::templatesChanged);
        QSignalSpy templateChanged(KelmSignals::instance(), &KelmSignals::signalTemplateChanged);

        // Values that are not positive ids are not ours.
        QVERIFY(!registry.handleMessage("template:changed", 0));
        QVERIFY(!registry.handleMessage("template:changed", "x"));
        // Another template changed: handled, nothing happens.
        QVERIFY(registry.handleMessage("template:changed", 8));
        // The current one: reloaded, then announced.
        const int loadsBefore = service.configurationLoads;
        QVERIFY(registry.handleMessage("template:changed", 5));
        QVERIFY(templateChanged.wait(5000));
        QCOMPARE(templateChanged.count(), 1);
        // One signal, carrying 5, also shows that the message about template 8 announced nothing.
        QCOMPARE(templateChanged.at(0).at(0).toInt(), 5);
        QCOMPARE(service.configurationLoads, loadsBefore + 1);

        // An unchanged list emits nothing; a changed is_public does.
        QVERIFY(registry.handleMessage("template:renamed", 3));
        QSignalSpy probe(&registry, &CustomUI::fieldsUpdated);
        // An empty update is enough here: fieldsUpdated comes for it as well.
        registry.updateFields({}); // queued behind the list fetch: its signal marks the end
        QVERIFY(probe.wait(5000));
        QCOMPARE(listChanged.count(), 0);
        // Element 0 is template 3. The list fetched next differs from the one the registry holds,
        // so this time the change is announced.
        service.templates[0].isPublic = false;
        QVERIFY(registry.handleMessage("template:permissions", 3));
        QVERIFY(listChanged.wait(5000));
        QCOMPARE(registry.templates().at(0).isPublic, false);

        TestSupport::MessageLog log;
        // An unknown word after "template:" still counts as handled and is only logged. Messages
        // with other prefixes are returned as not handled, for someone else to take.
        QVERIFY(registry.handleMessage("template:exploded", 3));
        QVERIFY(log.contains(QtWarningMsg, QStringLiteral("unhandled template message:")));
        QVERIFY(!registry.handleMessage("metadata:mapping:added", 1));
        QVERIFY(!registry.handleMessage("asset:deleted", 1));
    }

    void setCurrentTemplateStoresTheSetting()
    {
        FakeMetadataService service;
        fill(service);
        CustomUI registry;
        waitReady(registry);
        QSignalSpy loaded(&registry, &CustomUI::templateLoaded);
        // Loads in the background, so the template can be checked only after templateLoaded.
        registry.setCurrentTemplate(3);
        QVERIFY(loaded.wait(5000));
        QCOMPARE(registry.currentTemplate().id(), 3);
        QCOMPARE(Settings::instance()->value(templateKey).toInt(), 3);
        // 0 selects no template. That too is signalled, the current template becomes the invalid
        // one with id -1, and the setting keeps the 0.
        registry.setCurrentTemplate(0);
        QVERIFY(loaded.wait(5000));
        QCOMPARE(registry.currentTemplate().id(), -1);
        QCOMPARE(Settings::instance()->value(templateKey).toInt(), 0);
    }

    void fieldUpdatesReportFailure_data()
    {
        QTest::addColumn<bool>("refuse");
        QTest::newRow("server takes it") << false;
        QTest::newRow("server refuses") << true;
    }
    void fieldUpdatesReportFailure()
    {
        QFETCH(bool, refuse);
        FakeMetadataService service;
        fill(service);
        CustomUI registry;
        waitReady(registry);
        // Switched after the start-up, which must succeed in both rows.
        service.refuseUpdates = refuse;
        // A copy of genre field 1, so the service's own list stays as it was and the edit travels
        // only through updateFields().
        Kelm::CustomMetaDataFieldData edited = service.fields.at(0);
        Kelm::CustomMetaDataFieldValuesDataValue value;
        value.setValue("Comedy");
        Kelm::CustomMetaDataFieldValuesData allowed;
        allowed.setValues({value});
        edited.setAllowedValues(allowed);
        QSignalSpy updated(&registry, &CustomUI::fieldsUpdated);
        registry.updateFields({edited});
        QVERIFY(updated.wait(5000));
        // The signal's first argument is the success flag, false when the server refused.
        QCOMPARE(updated.at(0).at(0).toBool(), !refuse);
        // The fake records the update in both rows, so a refused one must have been sent too, and
        // exactly once.
        QCOMPARE(service.updatedFields.size(), 1);
        QCOMPARE(service.updatedFields.at(0).allowedValues().values().at(0).value(), QStringLiteral("Comedy"));
    }
};

QTEST_MAIN(TestCustomUI)
#include "tst_customui.moc"
