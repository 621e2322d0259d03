#include "databasetest.h"

#include "database/settingsstore.h"
#include "support/util_settingsload.h"
#include "util/settings.h"

#include <QtTest>

using TestSupport::MariaDbServer;

// The database settings store as the settings service uses it, under the load
// of threads that read and write while the store writes to the server.
class TestSettingsStoreLoad : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        KELM_DB_INIT_TESTCASE();
        KELM_DB_INIT();
    }

    void serviceUnderLoad()
    {
        const QString user = QStringLiteral("load-user");
        Settings *settings = Settings::instance();
        settings->setUser(user);
        // A long interval: the load itself asks for the writes.
        settings->setStore(Settings::DatabaseStore, new Kelm::SettingsStore(3600000));
        settings->setCurrentStore(Settings::DatabaseStore);

        QCOMPARE(TestSupport::settingsUnderLoad(QStringLiteral("load"), [settings] { settings->sync(); }), 0);
        settings->sync();
        const auto stored = [&user](const QString &key) {
            return MariaDbServer::scalar(
                       QStringLiteral("SELECT v.setting_value FROM settings.settings_values v "
                                      "JOIN settings.users u ON u.user_id = v.user_id "
                                      "JOIN settings.settings_keys k ON k.key_id = v.key_id "
                                      "WHERE u.user = '%1' AND k.keystring = '%2'")
                           .arg(user, key))
                .toByteArray();
        };
        QCOMPARE(stored(QStringLiteral("load/shared")), QByteArray("\"v499\""));
        for (int t = 0; t < 4; ++t)
            QCOMPARE(stored(QStringLiteral("load/t%1/last").arg(t)), QByteArray("499"));

        // A second workstation's store reads what the first wrote.
        Kelm::SettingsStore other(3600000);
        other.setUser(user);
        QCOMPARE(other.value(user, QStringLiteral("load/shared")).toString(), QStringLiteral("v499"));
        other.shutdown();
        settings->shutdown();
    }
};

QTEST_GUILESS_MAIN(TestSettingsStoreLoad)
#include "tst_settingsstoreload.moc"
