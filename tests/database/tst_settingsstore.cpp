#include "databasetest.h"

#include "database/databaseutil.h"
#include "database/settingsstore.h"
#include "util/json.h"
#include "util/stoprequest.h"

#include <QDataStream>
#include <QElapsedTimer>
#include <QSqlQuery>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QThread>

#include <QtTest>

using Kelm::SettingsStore;
using TestSupport::MariaDbServer;

namespace {

// The stored bytes of one user's key, or a null array when there is no row.
QByteArray storedBytes(const QString &user, const QString &key)
{
    QSqlQuery q(MariaDbServer::openSide(QStringLiteral("kelm-test-admin")));
    q.prepare(QStringLiteral("SELECT v.setting_value FROM settings.settings_values v "
                             "JOIN settings.users u ON u.user_id = v.user_id "
                             "JOIN settings.settings_keys k ON k.key_id = v.key_id WHERE u.user = ? AND k.keystring = ?"));
    q.addBindValue(user);
    q.addBindValue(key);
    if (!q.exec() || !q.next())
        return QByteArray();
    const QByteArray bytes = q.value(0).toByteArray();
    return bytes.isNull() ? QByteArray("") : bytes;
}

bool storeRaw(const QString &user, const QString &key, const QByteArray &bytes)
{
    QSqlQuery q(MariaDbServer::openSide(QStringLiteral("kelm-test-admin")));
    q.exec(QStringLiteral("INSERT IGNORE INTO settings.users ( user ) VALUES ( '%1' )").arg(user));
    q.exec(QStringLiteral("INSERT IGNORE INTO settings.settings_keys ( keystring ) VALUES ( '%1' )").arg(key));
    q.prepare(QStringLiteral("INSERT INTO settings.settings_values ( user_id, key_id, setting_value ) SELECT "
                             "u.user_id, k.key_id, ? FROM settings.users u, settings.settings_keys k "
                             "WHERE u.user = ? AND k.keystring = ?"));
    q.addBindValue(bytes);
    q.addBindValue(user);
    q.addBindValue(key);
    return q.exec();
}

// How many values a user has stored.
int rowCount(const QString &user)
{
    return MariaDbServer::scalar(QStringLiteral("SELECT COUNT(*) FROM settings.settings_values v JOIN settings.users u "
                                                "ON u.user_id = v.user_id WHERE u.user = '%1'")
                                     .arg(user))
        .toInt();
}

// Another session holding every row of the value table until released, so that
// the next write of a store waits for it.
class RowsHeld
{
public:
    RowsHeld() : m_db(MariaDbServer::openSide(QStringLiteral("holder")))
    {
        m_held = m_db.transaction()
            && QSqlQuery(m_db).exec(QStringLiteral("SELECT * FROM settings.settings_values FOR UPDATE"));
    }
    ~RowsHeld() { release(); }
    bool isHeld() const { return m_held; }
    void release() { m_db.rollback(); }

private:
    QSqlDatabase m_db;
    bool m_held = false;
};

// A store with the user installed, as the settings service installs it.
std::unique_ptr<SettingsStore> openStore(const QString &user, int intervalMs = 3600000)
{
    auto store = std::make_unique<SettingsStore>(intervalMs);
    store->setUser(user);
    return store;
}

// Makes the value table disappear for a moment, so that every write fails.
struct TableAway
{
    TableAway()
    {
        MariaDbServer::exec(QStringLiteral("RENAME TABLE settings.settings_values TO settings.values_away"));
    }
    ~TableAway() { back(); }
    void back()
    {
        if (!m_back)
            MariaDbServer::exec(QStringLiteral("RENAME TABLE settings.values_away TO settings.settings_values"));
        m_back = true;
    }
    bool m_back = false;
};

} // namespace

class TestSettingsStore : public QObject
{
    Q_OBJECT

private slots:
    // Key and user ids are cached for the life of the process, as the rows they
    // stand for are never deleted; so the tables are emptied once, and every test
    // uses users of its own.
    void initTestCase()
    {
        KELM_DB_INIT_TESTCASE();
        KELM_DB_INIT();
    }

    void storedForms_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QByteArray>("stored"); // empty: the binary form
        QTest::newRow("string") << QVariant(QStringLiteral("a \"quoted\" text")) << QByteArray("\"a \\\"quoted\\\" text\"");
        QTest::newRow("int") << QVariant(42) << QByteArray("42");
        QTest::newRow("bool") << QVariant(true) << QByteArray("true");
        QTest::newRow("double") << QVariant(2.5) << QByteArray("2.5");
        QTest::newRow("string list") << QVariant(QStringList{QStringLiteral("a"), QStringLiteral("b")}) << QByteArray();
        QTest::newRow("bytes") << QVariant(QByteArray("\x01\x02\x00z", 4)) << QByteArray();
        QTest::newRow("date-time") << QVariant(QDateTime(QDate(2024, 3, 1), QTime(8, 0), Qt::UTC)) << QByteArray();
        QTest::newRow("map") << QVariant(QVariantMap{{QStringLiteral("k"), 1}}) << QByteArray();
    }

    void storedForms()
    {
        QFETCH(QVariant, value);
        QFETCH(QByteArray, stored);
        const QString user = QStringLiteral("forms-") + QTest::currentDataTag();
        {
            auto store = openStore(user);
            store->setValue(user, QStringLiteral("group/value"), value);
            store->sync();
            store->shutdown();
        }
        const QByteArray bytes = storedBytes(user, QStringLiteral("group/value"));
        if (stored.isEmpty()) {
            QVERIFY(bytes.startsWith(QByteArray("\0\0", 2)));
            QVERIFY(bytes.startsWith(QByteArray("\0\0\0\x08\0k\0e\0l\0m\0\0\0\x13", 16)));
        } else {
            QCOMPARE(bytes, stored);
        }
        auto again = openStore(user);
        QCOMPARE(again->value(user, QStringLiteral("group/value")), value);
        again->shutdown();
    }

    void olderAndUnknownBinaryForms()
    {
        const QString user = QStringLiteral("old-forms");
        QByteArray v12;
        {
            QDataStream out(&v12, QIODevice::WriteOnly);
            out.setVersion(12);
            out << QVariant(QStringList{QStringLiteral("x"), QStringLiteral("y")});
        }
        QByteArray unknown;
        {
            QDataStream out(&unknown, QIODevice::WriteOnly);
            out.setVersion(19);
            out << QStringLiteral("kelm") << qint32(19) << quint32(1024) << qint8(0) << QByteArray("NoSuchType");
        }
        QVERIFY(storeRaw(user, QStringLiteral("old/list"), v12));
        QVERIFY(storeRaw(user, QStringLiteral("old/unknown"), unknown));
        QVERIFY(storeRaw(user, QStringLiteral("old/empty"), QByteArray("")));

        DatabaseTest::LogCapture log;
        auto store = openStore(user);
        QCOMPARE(store->value(user, QStringLiteral("old/list")).toStringList(),
                 (QStringList{QStringLiteral("x"), QStringLiteral("y")}));
        QVERIFY(!store->value(user, QStringLiteral("old/unknown")).isValid());
        QVERIFY(!store->value(user, QStringLiteral("old/empty")).isValid());
        QVERIFY(log.contains(QStringLiteral("dataToQVariant: type NoSuchType unknown to QVariant.")));
        QVERIFY(log.contains(QStringLiteral("Kelm::Setting: a setting value that does not read is kept as stored for key:")));
        // The older form is brought up to date on the next pass.
        store->sync();
        QVERIFY(storedBytes(user, QStringLiteral("old/list")).startsWith(QByteArray("\0\0\0\x08\0k", 6)));
        store->shutdown();
    }

    void aValueThatDoesNotReadKeepsItsKey_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QByteArray unknownType;
        {
            QDataStream out(&unknownType, QIODevice::WriteOnly);
            out.setVersion(19);
            out << QStringLiteral("kelm") << qint32(19) << quint32(1024) << qint8(0) << QByteArray("NoSuchType");
        }
        QByteArray cutShort;
        {
            QDataStream out(&cutShort, QIODevice::WriteOnly);
            out.setVersion(19);
            out << QStringLiteral("kelm") << qint32(19) << QVariant(QStringList{ QStringLiteral("a"), QStringLiteral("b") });
        }
        cutShort.chop(3);
        QTest::newRow("a type this program does not know") << unknownType;
        QTest::newRow("a value cut short") << cutShort;
        QTest::newRow("text that is no JSON") << QByteArray("{\"filters\": [");
    }

    // A saved value that does not read keeps its key and its bytes: the key is
    // listed (so the saved searches name it and the next one saved takes another
    // key), it reads as no value, and no pass writes over it.
    void aValueThatDoesNotReadKeepsItsKey()
    {
        QFETCH(QByteArray, bytes);
        static int run = 0;
        const QString user = QStringLiteral("unread-%1").arg(++run);
        const QString kept = QStringLiteral("search/saved/search-0");
        QVERIFY(storeRaw(user, kept, bytes));
        DatabaseTest::LogCapture log;
        auto store = openStore(user);
        QVERIFY(!store->value(user, kept).isValid());
        QStringList listed;
        for (const Settings::Key &key : store->keys(QStringLiteral("search/saved")))
            listed << key.toString();
        QCOMPARE(listed, QStringList{ QStringLiteral("search-0") });
        QVERIFY(log.contains(QStringLiteral("kept as stored for key:")));
        store->setValue(user, QStringLiteral("search/saved/search-1"), QStringList{ QStringLiteral("next") });
        store->sync();
        QCOMPARE(storedBytes(user, kept), bytes);
        store->shutdown();

        // The next run finds it again, untouched.
        auto again = openStore(user);
        QCOMPARE(again->keys(QStringLiteral("search/saved")).size(), 2);
        again->sync();
        QCOMPARE(storedBytes(user, kept), bytes);
        // Replaced by the user, it may go.
        again->setValue(user, kept, QStringList{ QStringLiteral("mended") });
        again->sync();
        QVERIFY(storedBytes(user, kept) != bytes);
        again->shutdown();
    }

    void cacheAnswersAtOnce()
    {
        const QString user = QStringLiteral("cache");
        auto store = openStore(user);
        const QString key = QStringLiteral("logging/header-state");
        store->setValue(user, key, 7);
        QCOMPARE(store->value(user, key), QVariant(7));
        QVERIFY(storedBytes(user, key).isNull());
        store->sync();
        QCOMPARE(storedBytes(user, key), QByteArray("7"));

        store->remove(user, key);
        QVERIFY(store->value(user, key).isNull());
        QCOMPARE(store->keys(QStringLiteral("logging")).size(), 1);
        store->setValue(user, key, 8); // alive again
        QCOMPARE(store->value(user, key), QVariant(8));
        store->remove(user, key);
        store->sync();
        QVERIFY(storedBytes(user, key).isNull());
        QVERIFY(store->keys(QStringLiteral("logging")).isEmpty());
        store->shutdown();
    }

    void keysOfAGroup()
    {
        const QString user = QStringLiteral("keys");
        auto store = openStore(user);
        for (const char *key : {"logging/header-state", "logging/columns/width", "loggingx/other", "logging"})
            store->setValue(user, QString::fromLatin1(key), 1);
        QStringList names;
        for (const Settings::Key &k : store->keys(QStringLiteral("logging")))
            names << k.toString();
        names.sort();
        QCOMPARE(names, (QStringList{QStringLiteral("columns/width"), QStringLiteral("header-state")}));
        QCOMPARE(store->keys(QString()).size(), 4);
        store->sync();
        store->shutdown();
    }

    void clearRemovesTheUsersValues()
    {
        const QString user = QStringLiteral("clearing");
        const QString other = QStringLiteral("clearing-other");
        QVERIFY(storeRaw(other, QStringLiteral("c/a"), QByteArray("1")));
        auto store = openStore(user);
        store->setValue(user, QStringLiteral("c/a"), 1);
        store->setValue(user, QStringLiteral("c/b"), 2);
        store->sync();
        store->clear(user);
        QVERIFY(store->value(user, QStringLiteral("c/a")).isNull());
        store->sync();
        QVERIFY(storedBytes(user, QStringLiteral("c/a")).isNull());
        QVERIFY(storedBytes(user, QStringLiteral("c/b")).isNull());
        QCOMPARE(storedBytes(other, QStringLiteral("c/a")), QByteArray("1"));
        store->shutdown();
    }

    void failedWritesAreTriedAgain()
    {
        const QString user = QStringLiteral("failing");
        const QString secretText = QStringLiteral("hunter2-password");
        auto store = openStore(user);
        store->setValue(user, QStringLiteral("f/kept"), 1);
        store->sync();
        DatabaseTest::LogCapture log;
        DatabaseUtil::setDebugQueries(true);
        {
            TableAway away;
            store->setValue(user, QStringLiteral("f/new"), secretText);
            store->setValue(user, QStringLiteral("f/kept"), 2);
            store->remove(user, QStringLiteral("f/kept"));
            store->setValue(user, QStringLiteral("f/changed"), 3);
            store->sync();
            QVERIFY(log.contains(QStringLiteral("Kelm::Setting: Update error")));
        }
        DatabaseUtil::setDebugQueries(false);
        store->sync();
        QCOMPARE(storedBytes(user, QStringLiteral("f/new")), QByteArray("\"hunter2-password\""));
        QCOMPARE(storedBytes(user, QStringLiteral("f/changed")), QByteArray("3"));
        QVERIFY(storedBytes(user, QStringLiteral("f/kept")).isNull());
        for (const QString &line : log.lines())
            QVERIFY2(!line.contains(secretText), qPrintable(line));
        store->shutdown();
    }

    void newUserGetsARow()
    {
        const QString user = QStringLiteral("brand-new");
        QCOMPARE(MariaDbServer::scalar(QStringLiteral("SELECT COUNT(*) FROM settings.users WHERE user = '%1'").arg(user))
                     .toInt(),
                 0);
        auto store = openStore(user);
        QCOMPARE(MariaDbServer::scalar(QStringLiteral("SELECT COUNT(*) FROM settings.users WHERE user = '%1'").arg(user))
                     .toInt(),
                 1);
        store->shutdown();
    }

    void shutdownWithoutSyncWarns()
    {
        const QString user = QStringLiteral("unsynced");
        auto store = openStore(user);
        store->setValue(user, QStringLiteral("u/k"), 5);
        DatabaseTest::LogCapture log;
        store->shutdown();
        QVERIFY(log.contains(QStringLiteral("shutdown: entry was still to be updated:")));
        QVERIFY(storedBytes(user, QStringLiteral("u/k")).isNull());
        store->shutdown(); // a second shutdown does nothing
    }

    void setUserNeverHangs()
    {
        const QString user = QStringLiteral("waiting");
        QThread *caller = QThread::create([&] {
            SettingsStore store;
            store.setUser(user);
            store.setUser(user); // the same user again: no pass starts, nothing wakes it
            store.setUser(QStringLiteral("waiting-2"));
            store.setUser(user);
            store.shutdown();
        });
        caller->start();
        QVERIFY2(caller->wait(30000), "setUser blocked");
        delete caller;
    }

    void userChangeKeepsUsersApart()
    {
        const QString ann = QStringLiteral("switch-ann");
        const QString bob = QStringLiteral("switch-bob");
        QVERIFY(storeRaw(bob, QStringLiteral("s/k"), QByteArray("\"bob's\"")));
        auto store = openStore(ann);
        store->setValue(ann, QStringLiteral("s/k"), QStringLiteral("ann's"));
        // The next call comes for another user: ann's change goes to ann's row.
        QCOMPARE(store->value(bob, QStringLiteral("s/k")), QVariant(QStringLiteral("bob's")));
        QCOMPARE(storedBytes(ann, QStringLiteral("s/k")), QByteArray("\"ann's\""));
        QCOMPARE(storedBytes(bob, QStringLiteral("s/k")), QByteArray("\"bob's\""));
        store->shutdown();
    }

    void readsDoNotWaitForTheServer()
    {
        const QString user = QStringLiteral("locked");
        const QString key = QStringLiteral("l/k");
        auto store = openStore(user);
        store->setValue(user, key, 1);
        store->sync();
        // Another session holds the row, so the next write waits for it.
        RowsHeld holder;
        QVERIFY(holder.isHeld());
        store->setValue(user, key, 2);
        QThread *syncing = QThread::create([&] { store->sync(); });
        syncing->start();
        // The blocked write takes seconds (a lock wait per attempt); reads and
        // writes of the cache meanwhile must not wait for it.
        QElapsedTimer window;
        window.start();
        qint64 slowest = 0;
        int i = 0;
        while (window.elapsed() < 1500) {
            QElapsedTimer timer;
            timer.start();
            QCOMPARE(store->value(user, key), QVariant(2));
            store->setValue(user, QStringLiteral("l/other"), ++i);
            slowest = qMax(slowest, timer.elapsed());
        }
        // Waiting for the write would take the whole window; a loaded machine
        // may hold a thread back for a few hundred milliseconds.
        QVERIFY2(slowest < 1000, qPrintable(QStringLiteral("slowest read took %1 ms").arg(slowest)));
        QVERIFY(syncing->isRunning());
        holder.release();
        QVERIFY(syncing->wait(30000));
        delete syncing;
        store->sync();
        QCOMPARE(storedBytes(user, key), QByteArray("2"));
        QCOMPARE(storedBytes(user, QStringLiteral("l/other")), QByteArray::number(i));
        store->shutdown();
    }

    void backgroundPassWrites()
    {
        const QString user = QStringLiteral("timer");
        auto store = openStore(user, 50);
        store->setValue(user, QStringLiteral("t/k"), 11);
        QTRY_COMPARE_WITH_TIMEOUT(storedBytes(user, QStringLiteral("t/k")), QByteArray("11"), 10000);
        store->shutdown();
    }

    // A key the other workstation removed is written again, not "updated" into
    // nothing: the value must not be lost without a word.
    void keyRemovedElsewhereIsWrittenAgain()
    {
        const QString user = QStringLiteral("removed-elsewhere");
        const QString key = QStringLiteral("r/k");
        auto first = openStore(user);
        first->setValue(user, key, 1);
        first->sync();
        auto second = openStore(user);
        QCOMPARE(second->value(user, key), QVariant(1));
        first->remove(user, key);
        first->sync();
        QVERIFY(storedBytes(user, key).isNull());
        second->setValue(user, key, 2);
        second->sync();
        QCOMPARE(storedBytes(user, key), QByteArray("2"));
        // The other way round: a key that appeared elsewhere meanwhile is updated.
        auto third = openStore(user);
        third->setValue(user, QStringLiteral("r/new"), 3);
        second->setValue(user, QStringLiteral("r/new"), 4);
        third->sync();
        second->sync();
        QCOMPARE(storedBytes(user, QStringLiteral("r/new")), QByteArray("4"));
        QCOMPARE(rowCount(user), 2);
        for (auto *store : {first.get(), second.get(), third.get()})
            store->shutdown();
    }

    // A key set again while the pass deletes its row keeps its new value.
    void keySetAgainWhileItsRowIsDeleted()
    {
        const QString user = QStringLiteral("revived");
        const QString key = QStringLiteral("v/k");
        auto store = openStore(user);
        store->setValue(user, key, 1);
        store->sync();
        RowsHeld holder;
        QVERIFY(holder.isHeld());
        store->remove(user, key);
        // The delete waits for the row until the server gives up; before it tries
        // again, the key is set anew and the row let go.
        QSemaphore setAgain;
        QSemaphore released;
        DatabaseTest::sleeps().onSleep = [&](int) {
            {
                QMutexLocker locker(&DatabaseTest::sleeps().lock);
                DatabaseTest::sleeps().onSleep = nullptr;
            }
            store->setValue(user, key, 2);
            setAgain.release();
            released.tryAcquire(1, 30000);
        };
        QThread *deleting = QThread::create([&] { store->sync(); });
        deleting->start();
        QVERIFY(setAgain.tryAcquire(1, 30000));
        holder.release();
        released.release();
        QVERIFY(deleting->wait(30000));
        delete deleting;
        QVERIFY(storedBytes(user, key).isNull());
        store->sync();
        QCOMPARE(storedBytes(user, key), QByteArray("2"));
        store->shutdown();
    }

    // At the end of the run the last sync and the shutdown do not wait for a pass
    // that the update thread has under way (here held in a retry pause that does
    // not end, as a statement to a silent server does not): the process ends
    // within seconds, and what the pass has not written is left.
    void endOfRunDoesNotWaitForAPassUnderWay()
    {
        const QString user = QStringLiteral("ending");
        const QString key = QStringLiteral("e/k");
        auto store = openStore(user, 50);
        store->setValue(user, key, 1);
        store->sync();
        RowsHeld holder;
        QVERIFY(holder.isHeld());
        QSemaphore entered;
        QSemaphore released;
        DatabaseTest::sleeps().onSleep = [&](int) {
            {
                QMutexLocker locker(&DatabaseTest::sleeps().lock);
                DatabaseTest::sleeps().onSleep = nullptr;
            }
            entered.release();
            released.tryAcquire(1, 20000);
        };
        // The update thread's next pass waits for the row, then pauses.
        store->setValue(user, key, 2);
        QVERIFY(entered.tryAcquire(1, 20000));
        Util::setRunEnding(true);
        DatabaseTest::LogCapture log;
        QElapsedTimer timer;
        timer.start();
        store->sync();
        store->shutdown();
        const qint64 took = timer.elapsed();
        released.release();
        Util::setRunEnding(false);
        holder.release();
        QVERIFY2(took < 3000, qPrintable(QStringLiteral("the end of the run waited %1 ms").arg(took)));
        QVERIFY(log.contains(QStringLiteral("a pass is still waiting for the settings database")));
        QVERIFY(log.contains(QStringLiteral("it is left to end with the program")));
    }

    // What the database has not taken when the run ends is kept in a file of the
    // user's alone and written by the user's next start on the same site (a
    // start on another site leaves it); once written, the file goes.
    void unwrittenChangesWaitForTheNextStart()
    {
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const QString user = QStringLiteral("kept");
        const QString key = QStringLiteral("k/kept");
        const QString gone = QStringLiteral("k/gone");
        const QVariant value(QStringList{ QStringLiteral("a"), QStringLiteral("b") });
        QVERIFY(storeRaw(user, gone, QByteArray("1")));
        QString kept;
        {
            SettingsStore store(3600000);
            store.setBacklog(folder.path(), QStringLiteral("site-a"));
            store.setUser(user);
            QCOMPARE(store.value(user, gone), QVariant(1));
            QVERIFY(MariaDbServer::halt());
            store.setValue(user, key, value);
            store.remove(user, gone);
            kept = store.backlogFile(user);
            QVERIFY(!kept.isEmpty());
            Util::setRunEnding(true);
            store.sync();
            store.shutdown();
            Util::setRunEnding(false);
        }
        QVERIFY(MariaDbServer::resume());
        QVERIFY(QFile::exists(kept));
        QCOMPARE(QFile::permissions(kept) & (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteGroup
                                             | QFileDevice::WriteOther),
                 QFileDevice::Permissions());
        QVERIFY(storedBytes(user, key).isNull());
        {
            SettingsStore elsewhere(3600000);
            elsewhere.setBacklog(folder.path(), QStringLiteral("site-b"));
            elsewhere.setUser(user);
            elsewhere.sync();
            QVERIFY(!elsewhere.value(user, key).isValid());
            elsewhere.shutdown();
        }
        QVERIFY(QFile::exists(kept));
        {
            SettingsStore next(3600000);
            next.setBacklog(folder.path(), QStringLiteral("site-a"));
            next.setUser(user);
            QCOMPARE(next.value(user, key), value);
            QVERIFY(!next.value(user, gone).isValid());
            next.sync();
            QCOMPARE(storedBytes(user, key), SettingsStore::encodeValue(value));
            QVERIFY(storedBytes(user, gone).isNull());
            QVERIFY(!QFile::exists(kept));
            next.shutdown();
        }
    }

    // Earlier versions named the unsaved settings of a site by its admin server's
    // host only: the file is taken over once by the site at the admin server's
    // usual port, whose name carries it as former name, and never by another port
    // of that host, which keeps its own.
    void unsavedSettingsUnderTheFormerNameAreTakenOverOnce_data()
    {
        QTest::addColumn<QString>("site");
        QTest::addColumn<QString>("former");
        QTest::addColumn<QString>("already"); // kept under the current name before this start
        QTest::addColumn<QString>("found");   // the value this start takes up
        QTest::addColumn<bool>("formerStays");
        QTest::addColumn<int>("setAside");
        const QString oldName = QStringLiteral("admin:10.0.0.5");
        QTest::newRow("usual port") << "admin:10.0.0.5:12100" << oldName << "" << "old" << false << 0;
        QTest::newRow("another port") << "admin:10.0.0.5:12101" << "" << "" << "" << true << 0;
        QTest::newRow("another port with its own") << "admin:10.0.0.5:12101" << "" << "own" << "own" << true << 0;
        // A start that ended between writing the new file and removing the old.
        QTest::newRow("taken over before") << "admin:10.0.0.5:12100" << oldName << "old" << "old" << false << 1;
    }

    void unsavedSettingsUnderTheFormerNameAreTakenOverOnce()
    {
        QFETCH(QString, site);
        QFETCH(QString, former);
        QFETCH(QString, already);
        QFETCH(QString, found);
        QFETCH(bool, formerStays);
        QFETCH(int, setAside);
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const QString user = QStringLiteral("former-%1").arg(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('-'));
        const QString key = QStringLiteral("k/kept");
        const QString oldName = QStringLiteral("admin:10.0.0.5");
        // The file a store keeps for a site, as it keeps it.
        const auto fileOf = [&](const QString &name) {
            SettingsStore namer(3600000);
            namer.setBacklog(folder.path(), name);
            return namer.backlogFile(user);
        };
        const auto leave = [&](const QString &name, const QString &value) {
            const QVariantMap entry{ { QStringLiteral("key"), key },
                                     { QStringLiteral("value"),
                                       QString::fromLatin1(SettingsStore::encodeValue(value).toBase64()) } };
            const QVariantMap document{ { QStringLiteral("site"), name }, { QStringLiteral("entries"), QVariantList{ entry } } };
            QFile file(fileOf(name));
            return file.open(QIODevice::WriteOnly) && file.write(Util::JSON::toJson(document)) > 0;
        };
        const QString oldFile = fileOf(oldName);
        const QString currentFile = fileOf(site);
        QVERIFY(oldFile != currentFile);
        QVERIFY(leave(oldName, QStringLiteral("old")));
        QByteArray oldBytes;
        {
            QFile file(oldFile);
            QVERIFY(file.open(QIODevice::ReadOnly));
            oldBytes = file.readAll();
        }
        if (!already.isEmpty())
            QVERIFY(leave(site, already));
        // Twice: the second start is offered nothing more, and nothing twice.
        for (int start = 0; start < 2; ++start) {
            SettingsStore store(3600000);
            store.setBacklog(folder.path(), site, former);
            store.setUser(user);
            QCOMPARE(store.value(user, key).toString(), start == 0 ? found : QString());
            store.sync();
            QCOMPARE(storedBytes(user, key),
                     start > 0 || found.isEmpty() ? QByteArray() : SettingsStore::encodeValue(found));
            // Written: the file of the current name goes.
            QVERIFY(!QFile::exists(currentFile));
            // The next start reads what only the file could give it.
            store.clear(user);
            store.sync();
            QVERIFY(storedBytes(user, key).isNull());
            store.shutdown();
        }
        QCOMPARE(QFile::exists(oldFile), formerStays);
        if (formerStays) {
            QFile file(oldFile);
            QVERIFY(file.open(QIODevice::ReadOnly));
            QCOMPARE(file.readAll(), oldBytes);
        }
        QCOMPARE(QDir(folder.path()).entryList({ QStringLiteral("*.unreadable-*") }).size(), setAside);
    }

    // setUser with the server away returns after one attempt, without retry
    // pauses; the store answers from its cache and a later pass catches up.
    void setUserWithTheServerAway()
    {
        const QString user = QStringLiteral("away");
        QVERIFY(storeRaw(user, QStringLiteral("a/stored"), QByteArray("5")));
        QVERIFY(MariaDbServer::halt());
        struct Resume
        {
            bool done = false;
            ~Resume()
            {
                if (!done)
                    MariaDbServer::resume();
            }
        } resume;
        DatabaseTest::sleeps().take();
        DatabaseTest::LogCapture log;
        SettingsStore store(3600000);
        store.setUser(user);
        QCOMPARE(DatabaseTest::sleeps().take(), QList<int>());
        // What setUser met instead, when the warning is missing.
        QVERIFY2(log.contains(QStringLiteral("the settings database cannot be reached")),
                 qPrintable(log.lines().join(QLatin1Char('\n')).right(4000)));
        store.setValue(user, QStringLiteral("a/new"), 6);
        QCOMPARE(store.value(user, QStringLiteral("a/new")), QVariant(6));
        QVERIFY(!store.value(user, QStringLiteral("a/stored")).isValid());

        QVERIFY(MariaDbServer::resume());
        resume.done = true;
        store.sync();
        QCOMPARE(store.value(user, QStringLiteral("a/stored")), QVariant(5));
        QCOMPARE(store.value(user, QStringLiteral("a/new")), QVariant(6));
        QCOMPARE(storedBytes(user, QStringLiteral("a/new")), QByteArray("6"));
        store.shutdown();
    }

    // Two workstations of one user on one server.
    void twoClients()
    {
        const QString user = QStringLiteral("roaming");
        auto first = openStore(user);
        first->setValue(user, QStringLiteral("r/shared"), 1);
        first->sync();

        auto second = openStore(user);
        QCOMPARE(second->value(user, QStringLiteral("r/shared")), QVariant(1));
        second->setValue(user, QStringLiteral("r/own"), 2);

        first->setValue(user, QStringLiteral("r/shared"), 3);
        first->sync();
        // The second client's passes write only what it changed itself.
        second->sync();
        QCOMPARE(storedBytes(user, QStringLiteral("r/shared")), QByteArray("3"));
        QCOMPARE(storedBytes(user, QStringLiteral("r/own")), QByteArray("2"));

        // Both clients' threads pass at the same time without losing anything.
        QThread *a = QThread::create([&] {
            for (int i = 0; i < 20; ++i) {
                first->setValue(user, QStringLiteral("r/a%1").arg(i), i);
                first->sync();
            }
        });
        QThread *b = QThread::create([&] {
            for (int i = 0; i < 20; ++i) {
                second->setValue(user, QStringLiteral("r/b%1").arg(i), i);
                second->sync();
            }
        });
        a->start();
        b->start();
        QVERIFY(a->wait(60000));
        QVERIFY(b->wait(60000));
        delete a;
        delete b;
        QCOMPARE(rowCount(user), 42);
        first->shutdown();
        second->shutdown();
    }
};

QTEST_GUILESS_MAIN(TestSettingsStore)
#include "tst_settingsstore.moc"
