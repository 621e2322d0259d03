// Start-up while the settings database holds the user's values back (another
// session keeps their table locked, as a server busy with a long write does):
// the schemas answered, so the database store is installed, and the wait for
// the user's values keeps the splash screen's events going until they are
// loaded (or the load gives up), whatever the server makes it wait.

#include "databasedown.h"

#include "support/eventloopgap.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QtTest>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

//! Locks the settings values on a connection of its own thread until a load
//! waits on them, then holds them well past the GUI watchdog's limit.
class HeldSettingsValues
{
public:
    ~HeldSettingsValues() { release(); }

    bool lock()
    {
        m_thread = std::thread([this] { hold(); });
        std::unique_lock<std::mutex> guard(m_mutex);
        m_changed.wait_for(guard, std::chrono::seconds(30), [this] { return m_locked || m_failed; });
        return m_locked;
    }
    void release()
    {
        {
            std::lock_guard<std::mutex> guard(m_mutex);
            m_release = true;
        }
        m_changed.notify_all();
        if (m_thread.joinable())
            m_thread.join();
    }
    bool loadWaited() const { return m_loadWaited; }

private:
    void hold()
    {
        const QString name = QStringLiteral("settings-values-held");
        {
            QSqlDatabase db = TestSupport::MariaDbServer::openSide(name);
            QSqlQuery query(db);
            if (!db.isOpen() || !query.exec(QStringLiteral("LOCK TABLES settings.settings_values WRITE"))) {
                qWarning() << "cannot lock the settings values:" << query.lastError().text();
                std::lock_guard<std::mutex> guard(m_mutex);
                m_failed = true;
                m_changed.notify_all();
            } else {
                {
                    std::lock_guard<std::mutex> guard(m_mutex);
                    m_locked = true;
                }
                m_changed.notify_all();
                QDeadlineTimer deadline(60000);
                QSqlQuery waiting(db);
                while (!m_loadWaited && !deadline.hasExpired()) {
                    // Only the settings values are locked: any statement waiting
                    // for a table waits for them (a prepared one shows no text).
                    if (waiting.exec(QStringLiteral("SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE ID <> "
                                                    "CONNECTION_ID() AND STATE LIKE 'Waiting for table%'"))
                        && waiting.next() && waiting.value(0).toInt() > 0) {
                        m_loadWaited = true;
                        break;
                    }
                    std::unique_lock<std::mutex> guard(m_mutex);
                    if (m_changed.wait_for(guard, std::chrono::milliseconds(50), [this] { return m_release; }))
                        break;
                }
                if (m_loadWaited) {
                    std::unique_lock<std::mutex> guard(m_mutex);
                    m_changed.wait_for(guard, std::chrono::milliseconds(2 * TestSupport::guiStallLimitMs + 500),
                                       [this] { return m_release; });
                }
                query.exec(QStringLiteral("UNLOCK TABLES"));
            }
            db.close();
        }
        QSqlDatabase::removeDatabase(name);
    }

    std::thread m_thread;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_locked = false;
    bool m_failed = false;
    bool m_release = false;
    std::atomic<bool> m_loadWaited{ false };
};

} // namespace

class TestSettingsLoadHeld : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QString why;
        QVERIFY2(DatabaseDown::serverReady(&why), qPrintable(why));
    }

    void theWaitForTheUsersValuesRunsTheEvents()
    {
        HeldSettingsValues held;
        QVERIFY(held.lock());
        StartupTest::Script script = DatabaseDown::signIn();
        const StartupTest::Outcome outcome = StartupTest::runStartup(DatabaseDown::demo(), script);
        held.release();
        QVERIFY(outcome.windowShown);
        QCOMPARE(outcome.status, 0);
        QVERIFY2(held.loadWaited(), "the start-up never loaded the user's settings while they were held");
        QVERIFY2(outcome.guiStalls.isEmpty(), qPrintable(outcome.guiStalls.join('\n')));
        QVERIFY2(outcome.longestGuiWaitMs < TestSupport::guiStallLimitMs,
                 qPrintable(QString::number(outcome.longestGuiWaitMs)));
    }
};

QTEST_APPLESS_MAIN(TestSettingsLoadHeld)
#include "tst_settingsloadheld.moc"
