// Whose announcements a signed-in client takes as the site's services': the
// accounts the site wrote into the machine's settings, whichever store the
// client reads its other settings from once signed in. The user's settings in
// the database are written with the clients' own login and name nobody trusted.
#include "services/messages/messagesenders.h"
#include "util/settings.h"
#include "util/settingsstore.h"

#include <QTemporaryDir>
#include <QtTest>

class TstMessageSenders : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void serviceAccountsComeFromTheMachine_data();
    void serviceAccountsComeFromTheMachine();
    void clientKeysPassWhoeverSent_data();
    void clientKeysPassWhoeverSent();

private:
    QTemporaryDir m_folder;
    SettingsStore *m_local = nullptr;
    SettingsStore *m_database = nullptr;
    int m_cases = 0;
};

namespace {

const Settings::Key accountsKey("amqp-service-users");

} // namespace

void TstMessageSenders::initTestCase()
{
    QVERIFY(m_folder.isValid());
}

void TstMessageSenders::init()
{
    // Fresh stores for each case; the user's database store is the current
    // one, as it is once a client has signed in.
    const QString n = QString::number(++m_cases);
    m_local = new SettingsStore(m_folder.filePath(QStringLiteral("local-") + n + QStringLiteral(".conf")),
                                QSettings::IniFormat);
    m_database = new SettingsStore(m_folder.filePath(QStringLiteral("database-") + n + QStringLiteral(".conf")),
                                   QSettings::IniFormat);
    Settings::instance()->setStore(Settings::LocalStore, m_local);
    Settings::instance()->setStore(Settings::DatabaseStore, m_database);
    Settings::instance()->setCurrentStore(Settings::DatabaseStore);
}

void TstMessageSenders::serviceAccountsComeFromTheMachine_data()
{
    QTest::addColumn<QVariant>("local");
    QTest::addColumn<QVariant>("database");
    QTest::addColumn<QStringList>("accounts");
    QTest::newRow("the site's account") << QVariant(QStringLiteral("site-services")) << QVariant()
                                        << QStringList{QStringLiteral("site-services")};
    QTest::newRow("the user's settings name the clients' account")
        << QVariant(QStringLiteral("site-services")) << QVariant(QStringLiteral("kelm-client"))
        << QStringList{QStringLiteral("site-services")};
    QTest::newRow("only the user's settings name one")
        << QVariant() << QVariant(QStringLiteral("kelm-client")) << QStringList();
    QTest::newRow("none named") << QVariant() << QVariant() << QStringList();
    QTest::newRow("names separated by commas") << QVariant(QStringLiteral(" first , second,,")) << QVariant()
                                               << QStringList{QStringLiteral("first"), QStringLiteral("second")};
    QTest::newRow("a list") << QVariant(QStringList{QStringLiteral("first"), QStringLiteral("second")}) << QVariant()
                            << QStringList{QStringLiteral("first"), QStringLiteral("second")};
}

void TstMessageSenders::serviceAccountsComeFromTheMachine()
{
    QFETCH(QVariant, local);
    QFETCH(QVariant, database);
    QFETCH(QStringList, accounts);
    if (local.isValid())
        m_local->setValue(QString(), accountsKey.toString(), local);
    if (database.isValid())
        m_database->setValue(QString(), accountsKey.toString(), database);
    QCOMPARE(MessageSenders::serviceAccounts(), accounts);
    // What the site's services announce is taken from their account alone.
    const QString key = QStringLiteral("capture:logging:added");
    for (const QString &account : accounts)
        QVERIFY(MessageSenders::accepts(key, account, MessageSenders::serviceAccounts()));
    QVERIFY(!MessageSenders::accepts(key, QStringLiteral("kelm-client"), MessageSenders::serviceAccounts()));
    QVERIFY(!MessageSenders::accepts(key, QString(), MessageSenders::serviceAccounts()));
}

void TstMessageSenders::clientKeysPassWhoeverSent_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("serviceOnly");
    QTest::newRow("entry renamed") << "project:entry:renamed" << false;
    QTest::newRow("asset deleted") << "asset:deleted" << false;
    QTest::newRow("collection updated") << "asset:collection:updated" << false;
    QTest::newRow("collection deleted") << "asset:collection:deleted" << false;
    QTest::newRow("other case") << "Asset:Deleted" << false;
    QTest::newRow("log entry added") << "capture:logging:added" << true;
    QTest::newRow("log entry deleted") << "capture:logging:deleted" << true;
    QTest::newRow("disconnect") << "admin:user:disconnect" << true;
    QTest::newRow("clip removed") << "clip:removed" << true;
    QTest::newRow("user updated") << "user:updated:permissions" << true;
    QTest::newRow("asset metadata") << "asset:metadata:updated" << true;
}

void TstMessageSenders::clientKeysPassWhoeverSent()
{
    QFETCH(QString, key);
    QFETCH(bool, serviceOnly);
    QCOMPARE(MessageSenders::isServiceOnly(key), serviceOnly);
    QCOMPARE(MessageSenders::accepts(key, QStringLiteral("kelm-client"), {QStringLiteral("site-services")}),
             !serviceOnly);
}

QTEST_GUILESS_MAIN(TstMessageSenders)
#include "tst_messagesenders.moc"
