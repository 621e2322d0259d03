// The throwaway servers the test command starts outlive the script that starts
// them: they must not keep what that script was given. A developer who runs the
// tests under `flock LOCK ctest` would otherwise find the lock held for as long
// as a server runs, minutes after the tests ended.

#include "support/testsupport.h"

#include <QTemporaryDir>
#include <QtTest>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

class TestFixtureServers : public QObject
{
    Q_OBJECT

private slots:
    void serverHoldsNoLockOfItsStarter_data();
    void serverHoldsNoLockOfItsStarter();
};

void TestFixtureServers::serverHoldsNoLockOfItsStarter_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<QStringList>("extra");
    QTest::newRow("MariaDB") << QStringLiteral(KELM_SOURCE_DIR "/tests/support/mariadb-fixture.sh")
                             << QStringList{ QStringLiteral(KELM_SOURCE_DIR "/tests/database/schema") };
    QTest::newRow("RabbitMQ") << QStringLiteral(KELM_SOURCE_DIR "/tests/support/rabbitmq-fixture.sh") << QStringList();
}

void TestFixtureServers::serverHoldsNoLockOfItsStarter()
{
    QFETCH(QString, script);
    QFETCH(QStringList, extra);
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QByteArray lockFile = folder.filePath(QStringLiteral("lock")).toLocal8Bit();
    const QString state = folder.filePath(QStringLiteral("state"));

    // Held as flock(1) holds it: a descriptor that every child inherits.
    const int held = ::open(lockFile.constData(), O_RDWR | O_CREAT, 0600);
    QVERIFY(held >= 0);
    QCOMPARE(::flock(held, LOCK_EX), 0);
    QByteArray out;
    QByteArray err;
    const int started = TestSupport::runProgram(script, QStringList{ QStringLiteral("start"), state } + extra, &out,
                                                &err, 240000);
    ::close(held);
    const auto stop = qScopeGuard([&] { TestSupport::runProgram(script, { QStringLiteral("stop"), state }); });
    QVERIFY2(started == 0, err.constData());

    // The server runs; the lock is free for the next holder.
    const int next = ::open(lockFile.constData(), O_RDWR | O_CLOEXEC);
    QVERIFY(next >= 0);
    const bool free = ::flock(next, LOCK_EX | LOCK_NB) == 0;
    ::close(next);
    QVERIFY2(free, "the fixture's server holds its starter's lock");
}

QTEST_GUILESS_MAIN(TestFixtureServers)
#include "tst_fixtureservers.moc"
