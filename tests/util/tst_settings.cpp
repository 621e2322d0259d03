#include <QSettings>
#include <QSignalSpy>
#include <QtTest>

#include "support/messagelog.h"
#include "support/util_settingsload.h"
#include "util/buildinfo.h"
#include "util/settings.h"
#include "util/settingsstore.h"
#include "util/version.h"

using TestSupport::MessageLog;

namespace {

// A store in memory that counts what is asked of it.
class MemoryStore : public Settings::Store
{
public:
    struct Trace
    {
        int writes = 0;
        bool shutdown = false;
        bool deleted = false;
        QString user;
    };

    explicit MemoryStore(Trace *trace) : m_trace(trace) {}
    ~MemoryStore() override { m_trace->deleted = true; }

    // Stores are called from every thread that uses the service.
    void setUser(const QString &user) override
    {
        QMutexLocker lock(&m_lock);
        m_trace->user = user;
    }
    void setValue(const QString &, const QString &key, const QVariant &value) override
    {
        QMutexLocker lock(&m_lock);
        ++m_trace->writes;
        m_values.insert(key, value);
    }
    QVariant value(const QString &, const QString &key) override
    {
        QMutexLocker lock(&m_lock);
        return m_values.value(key);
    }
    void remove(const QString &, const QString &key) override
    {
        QMutexLocker lock(&m_lock);
        m_values.remove(key);
    }
    QList<Settings::Key> keys(const QString &group) override
    {
        QMutexLocker lock(&m_lock);
        QList<Settings::Key> result;
        for (const QString &key : m_values.keys()) {
            if (key.startsWith(group + '/') && !key.mid(group.size() + 1).contains('/'))
                result << Settings::Key(key);
        }
        return result;
    }
    void sync() override {}
    void clear(const QString &) override
    {
        QMutexLocker lock(&m_lock);
        m_values.clear();
    }
    void shutdown() override { m_trace->shutdown = true; }

    QMap<QString, QVariant> m_values;

private:
    QMutex m_lock;
    Trace *m_trace;
};

QString localFile()
{
    return QStandardPaths::writableLocation(QStandardPaths::ConfigLocation) + "/Quillmere/SettingsTest.conf";
}

} // namespace

class Receiver : public QObject
{
    Q_OBJECT
public:
    QVariantList seen;
public slots:
    void onChanged(const QVariant &value) { seen << value; }
};

class TestSettings : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void keyRegistry();
    void lookupOrder_data();
    void lookupOrder();
    void encodedValues();
    void unchangedWriteIsSkipped();
    void removeAnnounces();
    void secondDefaultRefused();
    void keysOfGroup();
    void replacingStoreSkipsShutdown();
    void migration_data();
    void migration();
    void concurrentUse_data();
    void concurrentUse();
    void transactions();
    void afterShutdown(); // last: it removes every store

private:
    Settings *m_settings = nullptr;
    MemoryStore::Trace m_trace;
    MemoryStore *m_store = nullptr;
};

void TestSettings::initTestCase()
{
    QCoreApplication::setOrganizationName(QStringLiteral("Quillmere"));
    QCoreApplication::setApplicationName(QStringLiteral("SettingsTest"));
    {
        QSettings seed(localFile(), QSettings::IniFormat);
        seed.setValue("username", "alice");
    }
    Settings::setResetOnVersionChange(true);
    MessageLog capture;
    m_settings = Settings::instance();
    // First run: the local store is cleared and stamped.
    QVERIFY(capture.contains(QtDebugMsg, "version changed from -1.-1 to 2023.1 - clearing settings."));
    QSettings local(localFile(), QSettings::IniFormat);
    QVERIFY(!local.contains("username"));
    QCOMPARE(local.value("version").toString(), QStringLiteral("2023.1"));
    QCOMPARE(local.value("build").toString(), BuildInfo::buildId());
    QCOMPARE(Settings::instance(), m_settings);
}

void TestSettings::init()
{
    m_trace = MemoryStore::Trace();
    m_store = new MemoryStore(&m_trace);
    m_settings->setStore(Settings::DatabaseStore, m_store);
    m_settings->setCurrentStore(Settings::DatabaseStore);
}

void TestSettings::cleanup()
{
    m_settings->setCurrentStore(Settings::LocalStore);
}

void TestSettings::keyRegistry()
{
    const Settings::Key a("panel/markers");
    QCOMPARE(Settings::Key(QStringLiteral("panel/markers")).index(), a.index());
    QCOMPARE(Settings::Key(Settings::Key("panel"), Settings::Key("markers")), a);
    QVERIFY(Settings::Key("panel/other") != a);
    QCOMPARE(a.toString(), QStringLiteral("panel/markers"));
    QCOMPARE(Settings::Key().toString(), QString());
}

void TestSettings::lookupOrder_data()
{
    QTest::addColumn<QVariant>("session"); // a null variant: no session value
    QTest::addColumn<bool>("sessionSet");
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<QVariant>("callerDefault");
    QTest::addColumn<QVariant>("registeredDefault");
    QTest::addColumn<QVariant>("expected");

    const QVariant none;
    QTest::newRow("session wins over store") << QVariant("s") << true << QVariant("db") << QVariant("c")
                                             << QVariant("r") << QVariant("s");
    QTest::newRow("invalid session skips store")
        << none << true << QVariant("db") << QVariant("c") << QVariant("r") << QVariant("c");
    QTest::newRow("invalid session, registered default")
        << none << true << QVariant("db") << none << QVariant("r") << QVariant("r");
    QTest::newRow("store") << none << false << QVariant("db") << QVariant("c") << QVariant("r") << QVariant("db");
    QTest::newRow("caller default") << none << false << none << QVariant("c") << QVariant("r") << QVariant("c");
    QTest::newRow("registered default") << none << false << none << none << QVariant("r") << QVariant("r");
    QTest::newRow("nothing") << none << false << none << none << none << none;
}

void TestSettings::lookupOrder()
{
    QFETCH(QVariant, session);
    QFETCH(bool, sessionSet);
    QFETCH(QVariant, stored);
    QFETCH(QVariant, callerDefault);
    QFETCH(QVariant, registeredDefault);
    QFETCH(QVariant, expected);

    const Settings::Key key(QStringLiteral("lookup/") + QTest::currentDataTag());
    if (registeredDefault.isValid())
        QVERIFY(Settings::setDefault(key, registeredDefault));
    if (stored.isValid())
        m_store->m_values.insert(key.toString(), stored);
    if (sessionSet) {
        // Writing an invalid value would be skipped when the key reads as
        // invalid already, so a valid value goes first.
        m_settings->setValue(key, "placeholder", Settings::SessionStore);
        m_settings->setValue(key, session, Settings::SessionStore);
    }
    QCOMPARE(m_settings->value(key, callerDefault), expected);
    if (sessionSet) // the session value never reaches a store
        QCOMPARE(m_store->m_values.value(key.toString()), stored);
}

void TestSettings::encodedValues()
{
    const Settings::Key key("encoded/comment");
    m_settings->setValue(key, QStringLiteral("grüße"), 0, Settings::Encoded);
    const QString raw = m_store->m_values.value(key.toString()).toString();
    QCOMPARE(raw, QStringLiteral("#%@@") + QString::fromLatin1(QStringLiteral("grüße").toUtf8().toBase64()));
    QCOMPARE(m_settings->value(key).toString(), QStringLiteral("grüße"));

    // Hand-made encoded text is decoded wherever it comes from.
    const Settings::Key byHand("encoded/by-hand");
    m_store->m_values.insert(byHand.toString(), QStringLiteral("#%@@aGVsbG8="));
    QCOMPARE(m_settings->value(byHand).toString(), QStringLiteral("hello"));
    const Settings::Key fromDefault("encoded/default");
    Settings::setDefault(fromDefault, QStringLiteral("#%@@aGVsbG8="));
    QCOMPARE(m_settings->value(fromDefault).toString(), QStringLiteral("hello"));
    // Numbers are never taken for encoded text.
    QCOMPARE(Settings::decode(42), QVariant(42));
}

void TestSettings::unchangedWriteIsSkipped()
{
    const Settings::Key key("skip/port");
    Settings::setDefault(key, 12110);
    QSignalSpy spy(m_settings, &Settings::settingChanged);
    m_settings->setValue(key, 12110); // equals the registered default
    QCOMPARE(m_trace.writes, 0);
    QCOMPARE(spy.count(), 0);

    Receiver receiver;
    QVERIFY(m_settings->connectChanged(key, &receiver, SLOT(onChanged(QVariant))));
    m_settings->setValue(key, 12111);
    m_settings->setValue(key, 12111);
    QCOMPARE(m_trace.writes, 1);
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).value<Settings::Key>(), key);
    QCOMPARE(spy.at(0).at(1), QVariant(12111));
    QCOMPARE(receiver.seen, QVariantList{12111});
    QVERIFY(!m_settings->connectChanged(key, &receiver, SLOT(noSuchSlot(QVariant))));
}

void TestSettings::removeAnnounces()
{
    const Settings::Key key("remove/me");
    m_settings->setValue(key, "x");
    m_settings->setValue(key, "y", Settings::LocalStore);
    Receiver receiver;
    m_settings->connectChanged(key, &receiver, SLOT(onChanged(QVariant)));
    QSignalSpy spy(m_settings, &Settings::settingChanged);
    m_settings->remove(key);
    QCOMPARE(spy.count(), 1);
    QVERIFY(!spy.at(0).at(1).isValid());
    QCOMPARE(receiver.seen.size(), 1);
    QVERIFY(!receiver.seen.first().isValid());
    QVERIFY(!m_settings->value(key, QVariant(), Settings::LocalStore).isValid());
    QVERIFY(!m_settings->value(key).isValid());
}

void TestSettings::secondDefaultRefused()
{
    const Settings::Key key("defaults/twice");
    QVERIFY(Settings::setDefault(key, 1));
    MessageLog capture;
    QVERIFY(!Settings::setDefault(key, 2));
    QVERIFY(capture.contains(QtWarningMsg, "Settings - there is already a default value for"));
    QCOMPARE(m_settings->value(key), QVariant(1));
}

void TestSettings::keysOfGroup()
{
    m_settings->setValue(Settings::Key("group/a"), 1, Settings::LocalStore);
    m_settings->setValue(Settings::Key("group/b"), 2, Settings::LocalStore);
    m_settings->setValue(Settings::Key("group/sub/c"), 3, Settings::LocalStore);
    m_settings->setValue(Settings::Key("group/b"), 2); // the memory store holds it too
    QStringList names;
    for (const Settings::Key &key : m_settings->keys(Settings::Key("group")))
        names << key.toString();
    // The local store names child keys without their group; a key in two stores is listed twice.
    QCOMPARE(names, (QStringList{"a", "b", "group/b"}));
    m_settings->sync();
    QSettings local(localFile(), QSettings::IniFormat);
    QCOMPARE(local.value("group/sub/c").toInt(), 3);
}

void TestSettings::replacingStoreSkipsShutdown()
{
    m_settings->setUser(QStringLiteral("bob"));
    MemoryStore::Trace second;
    m_settings->setStore(Settings::DatabaseStore, new MemoryStore(&second));
    QVERIFY(m_trace.deleted);
    QVERIFY(!m_trace.shutdown);
    QCOMPARE(second.user, QStringLiteral("bob"));
    m_settings->setUser(QString());
    // The store must not outlive its trace, which ends with this test.
    m_settings->setStore(Settings::DatabaseStore, new MemoryStore(&m_trace));
}

void TestSettings::migration_data()
{
    QTest::addColumn<bool>("reset");
    QTest::addColumn<QString>("storedVersion");
    QTest::addColumn<QString>("storedBuild");
    QTest::addColumn<bool>("cleared");
    QTest::addColumn<QString>("message");

    const QString build = BuildInfo::buildId();
    QTest::newRow("same version, new build") << true << "2023.1" << "20200101.000000.aaaaaaa" << false
                                             << "build changed from";
    QTest::newRow("unchanged") << true << "2023.1" << build << false << "";
    QTest::newRow("revision 0 differs from none") << true << "2023.1.0.0" << build << true << "version changed from";
    QTest::newRow("new version") << true << "2022.4" << build << true << "version changed from 2022.4 to 2023.1";
    QTest::newRow("unparsable version") << true << "junk" << build << true << "version changed from -1.-1";
    QTest::newRow("no reset") << false << "2022.4" << "old" << false << "build changed from";
}

void TestSettings::migration()
{
    QFETCH(bool, reset);
    QFETCH(QString, storedVersion);
    QFETCH(QString, storedBuild);
    QFETCH(bool, cleared);
    QFETCH(QString, message);

    m_settings->setCurrentStore(Settings::LocalStore);
    m_settings->setStore(Settings::DatabaseStore, new MemoryStore(&m_trace)); // keep only the local store in play
    {
        QSettings local(localFile(), QSettings::IniFormat);
        local.setValue("version", storedVersion);
        local.setValue("build", storedBuild);
        local.setValue("password", "#%@@c2VjcmV0");
    }
    m_settings->setValue(Settings::Key("password"), "kept", Settings::LocalStore); // seen through the service
    Settings::setResetOnVersionChange(reset);
    MessageLog capture;
    m_settings->migrate();
    m_settings->sync();
    Settings::setResetOnVersionChange(true);

    if (!message.isEmpty())
        QVERIFY2(capture.contains(QtDebugMsg, message), qPrintable(capture.texts().join('\n')));
    QCOMPARE(capture.contains("version changed from"), cleared);
    QCOMPARE(m_settings->value(Settings::Key("password"), QVariant(), Settings::LocalStore).isValid(), !cleared);
    QCOMPARE(m_settings->value(Settings::Key("version")).toString(), QStringLiteral("2023.1"));
    QCOMPARE(m_settings->value(Settings::Key("build")).toString(), BuildInfo::buildId());
}

void TestSettings::concurrentUse_data()
{
    QTest::addColumn<bool>("iniFile"); // the INI file store, else a store in memory
    QTest::newRow("memory store") << false;
    QTest::newRow("INI file store") << true;
}

void TestSettings::concurrentUse()
{
    // Worker threads register keys and read while this thread writes, and the
    // current store is replaced under them.
    QFETCH(bool, iniFile);
    QTemporaryDir dir;
    int made = 0;
    const auto replace = [&] {
        Settings::Store *store = new MemoryStore(&m_trace);
        if (iniFile)
            store = new SettingsStore(dir.filePath(QStringLiteral("load%1.ini").arg(made++)), QSettings::IniFormat);
        m_settings->setStore(Settings::DatabaseStore, store);
    };
    const QString prefix = QStringLiteral("threads") + QString::number(iniFile);
    Receiver receiver; // announcements reach it queued, from every thread
    QVERIFY(m_settings->connectChanged(Settings::Key(prefix + "/t0/k7"), &receiver, SLOT(onChanged(QVariant))));
    QCOMPARE(TestSupport::settingsUnderLoad(prefix, replace), 0);
    if (iniFile) {
        m_settings->sync();
        QSettings written(dir.filePath(QStringLiteral("load4.ini")), QSettings::IniFormat);
        QCOMPARE(written.value(prefix + "/shared").toString(), QStringLiteral("v499"));
    }
    QTRY_COMPARE(receiver.seen, QVariantList{7});
}

void TestSettings::transactions()
{
    MessageLog capture;
    m_settings->endTransaction();
    QVERIFY(capture.contains(QtWarningMsg, "Settings::endTransaction - no transaction in progress"));
    m_settings->beginTransaction();
    m_settings->beginTransaction();
    QVERIFY(capture.contains(QtWarningMsg, "Settings::beginTransaction - transaction already in progress"));
    m_settings->endTransaction();
    capture.clear();
    m_settings->endTransaction();
    QVERIFY(capture.contains(QtWarningMsg, "no transaction in progress"));
}

void TestSettings::afterShutdown()
{
    const Settings::Key key("shutdown/value");
    Settings::setDefault(key, "fallback");
    m_settings->setValue(key, "stored");
    Receiver receiver;
    QVERIFY(m_settings->connectChanged(key, &receiver, SLOT(onChanged(QVariant))));
    m_settings->shutdown();
    QVERIFY(m_trace.shutdown);
    QVERIFY(m_trace.deleted);
    QCOMPARE(m_settings->value(key).toString(), QStringLiteral("fallback"));

    MessageLog capture;
    QSignalSpy spy(m_settings, &Settings::settingChanged);
    m_settings->setValue(key, "again");
    QVERIFY(capture.contains(QtWarningMsg, "Settings::setValue - no store"));
    QCOMPARE(spy.count(), 1);
    QVERIFY(receiver.seen.isEmpty()); // the key's connections ended with the shutdown
    QVERIFY(m_settings->keys(Settings::Key("shutdown")).isEmpty());
    QVERIFY(capture.contains(QtWarningMsg, "Settings::keys: failed to find any stores"));
    init(); // cleanup() expects a store to exist
}

QTEST_GUILESS_MAIN(TestSettings)
#include "tst_settings.moc"
