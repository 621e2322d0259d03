#include "database/databasetest.h"

#include "browser/tapebrowser.h"
#include "browser/tapemodel.h"
#include "support/eventloopgap.h"

#include <QScopeGuard>
#include <QtTest>

class TestTapeModel : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { KELM_DB_INIT_TESTCASE(); }
    void init() { KELM_DB_INIT(); }
    void namesSortedWithoutBlanks();
    void aStoppedServerDoesNotHoldTheWindow();
};

void TestTapeModel::namesSortedWithoutBlanks()
{
    QVERIFY(TestSupport::MariaDbServer::exec(QStringLiteral(
        "INSERT INTO quillmere.chains VALUES (1, 'p', 'B', '{11111111-0000-0000-0000-000000000001}'), "
        "(2, 'p', 'a', '{11111111-0000-0000-0000-000000000002}'), "
        "(3, 'p', 'A', '{11111111-0000-0000-0000-000000000003}'), "
        "(4, 'p', '', '{11111111-0000-0000-0000-000000000004}'), "
        "(5, 'p', NULL, '{11111111-0000-0000-0000-000000000005}'), "
        "(6, 'p', 'B', '{11111111-0000-0000-0000-000000000006}'), "
        "(7, 'p', 'Bänd 2', '{11111111-0000-0000-0000-000000000007}')")));
    TapeBrowser browser;
    browser.show();
    QCOMPARE(browser.model()->rowCount(), 0);
    browser.tapeModel()->refresh();
    // Shown when read, without a view of its own asking again.
    QTRY_COMPARE(browser.tapeModel()->tapes(), (QStringList{ "A", "B", "Bänd 2", "a" }));
    QCOMPARE(browser.model()->rowCount(), 4);
    QStringList chosen;
    connect(&browser, &TapeBrowser::tapeChosen, this, [&chosen](const QString &tape) { chosen << tape; });
    emit browser.activated(browser.model()->index(2, 0));
    QCOMPARE(chosen, QStringList{ "Bänd 2" });
}

// The names are read while the database server's process is stopped (it takes
// the query and answers nothing until it goes on): the window goes on meanwhile,
// and the names come once the server answers.
void TestTapeModel::aStoppedServerDoesNotHoldTheWindow()
{
    QVERIFY(TestSupport::MariaDbServer::exec(QStringLiteral(
        "INSERT INTO quillmere.chains VALUES (1, 'p', 'Reel 2', '{11111111-0000-0000-0000-000000000001}'), "
        "(2, 'p', 'Reel 1', '{11111111-0000-0000-0000-000000000002}')")));
    TapeBrowser browser;
    browser.show();
    QVERIFY(TestSupport::MariaDbServer::freeze());
    const auto thaw = qScopeGuard([] { TestSupport::MariaDbServer::thaw(); });
    TestSupport::EventLoopGap gap;
    browser.tapeModel()->refresh();
    // The server stays stopped for longer than the window may stand still, and
    // less than the connect time-out (3 s): a connection made meanwhile waits.
    QTest::qWait(int(TestSupport::guiStallLimitMs) + 500);
    const qint64 stood = gap.longest();
    qInfo() << "longest stand-still of the window while the server was stopped:" << stood << "ms";
    QVERIFY(TestSupport::MariaDbServer::thaw());
    QTRY_COMPARE_WITH_TIMEOUT(browser.tapeModel()->tapes(), (QStringList{ "Reel 1", "Reel 2" }), 60000);
    QVERIFY2(stood < TestSupport::guiStallLimitMs,
             qPrintable(QStringLiteral("the window stood still %1 ms").arg(stood)));
}

QTEST_MAIN(TestTapeModel)
#include "tst_tapemodel.moc"
