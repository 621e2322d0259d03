#include "database/databasetest.h"

#include "browser/tapebrowser.h"
#include "browser/tapemodel.h"

#include <QtTest>

class TestTapeModel : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { KELM_DB_INIT_TESTCASE(); }
    void init() { KELM_DB_INIT(); }
    void namesSortedWithoutBlanks();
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
    // Shown at once, without a view of its own asking again.
    QCOMPARE(browser.tapeModel()->tapes(), (QStringList{ "A", "B", "Bänd 2", "a" }));
    QCOMPARE(browser.model()->rowCount(), 4);
    QStringList chosen;
    connect(&browser, &TapeBrowser::tapeChosen, this, [&chosen](const QString &tape) { chosen << tape; });
    emit browser.activated(browser.model()->index(2, 0));
    QCOMPARE(chosen, QStringList{ "Bänd 2" });
}

QTEST_MAIN(TestTapeModel)
#include "tst_tapemodel.moc"
