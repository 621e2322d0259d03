/*
 * Checks how Transaction behaves on commit, on leaving its scope, when nested, and when a
 * statement or the connection fails. Writes go through DatabaseUtil and so take part in the open
 * transaction, while counts are read through MariaDbServer from outside it and show committed rows
 * only. Blocks in the tests decide when a Transaction is destroyed, and that moment is often what
 * is being tested. Several tests also look at the recorded sleeps, where an empty list shows that
 * no pause for a retry was made.
 */
#include "databasetest.h"

#include "database/connection.h"
#include "database/databaseutil.h"
#include "database/transaction.h"

#include <QtTest>

using Database::Connection;
using Database::Transaction;
using TestSupport::MariaDbServer;

namespace {

// Names the database in each Transaction and DatabaseUtil call here.
const QString q = QStringLiteral("quillmere");

// Returns false when the insert fails, which is also how the tests notice that a broken
// transaction refuses further work.
bool addTag(const QString &tag)
{
    return DatabaseUtil::executeInsert(QStringLiteral("INSERT INTO quillmere.zuv_tags ( tag ) VALUES( ? )"), q, {tag});
}

// Must not be moved to DatabaseUtil: read from inside the transaction, the count would include
// uncommitted rows and the visibility checks would mean nothing.
int tagCount()
{
    return MariaDbServer::scalar(QStringLiteral("SELECT COUNT(*) FROM quillmere.zuv_tags")).toInt();
}

} // namespace

class TestTransaction : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { KELM_DB_INIT_TESTCASE(); }
    void init() { KELM_DB_INIT(); }

    void commitKeepsRollbackDrops()
    {
        {
            Transaction t(q);
            QVERIFY(t.isValid());
            QVERIFY(addTag(QStringLiteral("kept")));
            QVERIFY(t.commit());
        }
        {
            // Declared before the transaction and so destroyed after it, which keeps the capture
            // alive while the uncommitted transaction is being dropped.
            DatabaseTest::LogCapture log;
            Transaction t(q);
            QVERIFY(addTag(QStringLiteral("dropped")));
            // Not yet visible to anyone else.
            QCOMPARE(tagCount(), 1);
        }
        // The second transaction ended without a commit, so only the first tag is left.
        QCOMPARE(tagCount(), 1);
        QCOMPARE(MariaDbServer::scalar(QStringLiteral("SELECT tag FROM quillmere.zuv_tags")).toString(),
                 QStringLiteral("kept"));
    }

    void commitOnlyOnce()
    {
        Transaction t(q);
        QVERIFY(t.commit());
        DatabaseTest::LogCapture log;
        // A successful commit uses the object up; a second one returns false and logs instead of
        // ending some other transaction.
        QVERIFY(!t.commit());
        QVERIFY(log.contains(QStringLiteral("Trying to commit an invalid transaction!")));
    }

    // An accessor that opens its own transaction inside the caller's joins it:
    // its statements belong to the caller's, which alone commits.
    void innerTransactionJoinsTheOuter()
    {
        {
            Transaction outer(q);
            QVERIFY(outer.isValid());
            QVERIFY(addTag(QStringLiteral("outer")));
            {
                Transaction inner(q);
                QVERIFY(inner.isValid());
                QVERIFY(addTag(QStringLiteral("inner")));
                // The inner commit returns true although nothing is final yet: it only reports
                // that the inner part went well.
                QVERIFY(inner.commit());
            }
            // Nothing is visible to others before the outer commit.
            QCOMPARE(tagCount(), 0);
            QVERIFY(outer.commit());
        }
        QCOMPARE(tagCount(), 2);
    }

    // An inner scope that ends without its commit (its work failed) fails the
    // whole: the caller's commit rolls everything back and says so.
    void innerFailureFailsTheOuter()
    {
        DatabaseTest::LogCapture log;
        {
            Transaction outer(q);
            QVERIFY(addTag(QStringLiteral("outer")));
            {
                Transaction inner(q);
                QVERIFY(addTag(QStringLiteral("inner")));
            }
            // The work is already lost at this point, so later statements are refused. If this one
            // ran on its own, 'after' would be stored although the rest was rolled back.
            QVERIFY(!addTag(QStringLiteral("after")));
            QVERIFY(!outer.commit());
        }
        QCOMPARE(tagCount(), 0);
        QVERIFY(log.contains(QStringLiteral("the transaction failed and was rolled back")));
        // The failure ends with the outer scope; the next insert runs normally and is committed by
        // itself.
        QVERIFY(addTag(QStringLiteral("later")));
        QCOMPARE(tagCount(), 1);
    }

    void foreignKeyFailureInTheMiddle()
    {
        {
            Transaction t(q);
            int chain = -1;
            // The last argument receives the new row's id. With a real chain id in the link
            // insert, the unknown group 424242 is what breaks the foreign key.
            QVERIFY(DatabaseUtil::executeInsert(QStringLiteral("INSERT INTO quillmere.chains ( project ) VALUES( ? )"), q,
                                                {QStringLiteral("p")}, &chain));
            QVERIFY(!DatabaseUtil::executeInsert(
                QStringLiteral("INSERT INTO quillmere.link_chains_groups ( chain_id, chunk_group_id ) VALUES( ?, ? )"),
                q, {chain, 424242}));
            // Not retried inside a transaction.
            QVERIFY(DatabaseTest::sleeps().take().isEmpty());
        }
        // The chain was inserted without error, yet it goes as well, because the block ended
        // without a commit.
        QCOMPARE(MariaDbServer::scalar(QStringLiteral("SELECT COUNT(*) FROM quillmere.chains")).toInt(), 0);
    }

    // The client library would reconnect by itself and run the rest of the work
    // outside any transaction; instead the whole transaction fails.
    void lostConnectionFailsTheTransaction_data()
    {
        QTest::addColumn<bool>("restart");
        QTest::newRow("killed") << false;
        QTest::newRow("server restarted") << true;
    }

    void lostConnectionFailsTheTransaction()
    {
        QFETCH(bool, restart);
        // Taken first so that the server's id of the very connection in use is at hand for the
        // KILL below.
        Connection *c = Connection::get();
        {
            Transaction t(q);
            QVERIFY(addTag(QStringLiteral("first")));
            if (restart) {
                // The server is up again before the next insert, so a silent reconnect would work
                // and must be prevented by the transaction itself.
                QVERIFY(MariaDbServer::halt());
                QVERIFY(MariaDbServer::resume());
            } else {
                QVERIFY(MariaDbServer::exec(QStringLiteral("KILL CONNECTION %1").arg(c->serverConnectionId())));
            }
            DatabaseTest::LogCapture log;
            // The second insert runs into the lost connection. The third must fail too, even
            // though a new connection could be made by then, because 'first' is already gone.
            QVERIFY(!addTag(QStringLiteral("second")));
            QVERIFY(!addTag(QStringLiteral("third")));
            QVERIFY(!t.commit());
            QVERIFY(log.contains(QStringLiteral("the transaction")));
        }
        QCOMPARE(tagCount(), 0);
        QVERIFY(DatabaseTest::sleeps().take().isEmpty());
        // After the failed transaction the connection works normally again.
        QVERIFY(addTag(QStringLiteral("later")));
        QCOMPARE(tagCount(), 1);
    }

    void lockWaitInsideTransactionIsNotRetried()
    {
        QVERIFY(MariaDbServer::exec(QStringLiteral("INSERT INTO quillmere.zuv_tags VALUES ('held')")));
        QSqlDatabase holder = MariaDbServer::openSide(QStringLiteral("holder"));
        QVERIFY(holder.transaction());
        QSqlQuery lock(holder);
        // The row lock lasts until the holder's own transaction ends, so the DELETE below waits
        // for it and then fails.
        QVERIFY(lock.exec(QStringLiteral("SELECT tag FROM quillmere.zuv_tags WHERE tag = 'held' FOR UPDATE")));
        {
            Transaction t(q);
            QVERIFY(addTag(QStringLiteral("mine")));
            QVERIFY(!DatabaseUtil::executeUpdate(QStringLiteral("DELETE FROM quillmere.zuv_tags WHERE tag = ?"), q,
                                                 {QStringLiteral("held")}));
            QVERIFY(DatabaseTest::sleeps().take().isEmpty());
        }
        // Releases the row only after the block has ended. The count of 1 is 'held' itself; 'mine'
        // was rolled back.
        holder.commit();
        QCOMPARE(tagCount(), 1);
    }
};

QTEST_GUILESS_MAIN(TestTransaction)
#include "tst_transaction.moc"
