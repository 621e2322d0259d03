/*
 * Checks how import progress strings of the form percent:message:file are parsed and when they
 * move a progress bar. The table-driven half feeds parse() one string per row. The other half
 * drives a single updater through a fixed sequence in which each bar value checked depends on the
 * messages before it.
 */
#include "nle/progressupdater.h"

#include <QLabel>
#include <QProgressBar>
#include <QtTest>

class tst_ProgressUpdater : public QObject
{
    Q_OBJECT

private slots:
    void parse_data();
    void parse();
    void followsOnlyItsOwnImport();
};

void tst_ProgressUpdater::parse_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<int>("percent");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("file");
    QTest::newRow("plain") << "40:Parsing" << 40 << "Parsing" << "";
    QTest::newRow("with file") << "75:Writing markers:/srv/edit.aaf" << 75 << "Writing markers" << "/srv/edit.aaf";
    QTest::newRow("not a number") << "x:Parsing" << 0 << "Parsing" << "";
    // This number does not fit an int, so it counts as unreadable and gives 0, whereas 250 below
    // is readable and is capped at 100.
    QTest::newRow("too large") << "99999999999:Done" << 0 << "Done" << "";
    QTest::newRow("beyond 100") << "250:Done" << 100 << "Done" << "";
    QTest::newRow("negative") << "-5:Oops" << 0 << "Oops" << "";
    QTest::newRow("no message") << "10" << 10 << "" << "";
}

void tst_ProgressUpdater::parse()
{
    QFETCH(QString, value);
    QFETCH(int, percent);
    QFETCH(QString, message);
    QFETCH(QString, file);
    const ProgressUpdater::Progress progress = ProgressUpdater::parse(value);
    QCOMPARE(progress.percent, percent);
    QCOMPARE(progress.message, message);
    QCOMPARE(progress.file, file);
}

void tst_ProgressUpdater::followsOnlyItsOwnImport()
{
    QProgressBar bar;
    bar.setRange(0, 100);
    // A new QProgressBar reports -1 until a value is set, so the later comparison with 0 needs
    // this.
    bar.setValue(0);
    QLabel label;
    auto *updater = new ProgressUpdater(&bar, &label, "/srv/edit.aaf");
    // The result tells whether the message type was taken, not whether the bar moved.
    QVERIFY(!updater->handleMessage("asset:update", "40:Parsing"));
    // Before this dialog's parse starts, another import's messages are taken
    // but move nothing.
    QVERIFY(updater->handleMessage("aaf:import", "40:Parsing"));
    QCOMPARE(bar.value(), 0);
    updater->setActive(true);
    QVERIFY(updater->handleMessage("aaf:import", "40:Parsing"));
    QCOMPARE(bar.value(), 40);
    QCOMPARE(label.text(), QString("Parsing /srv/edit.aaf"));
    QVERIFY(updater->handleMessage("aaf:import", "90:Writing:/elsewhere/other.aaf"));
    QCOMPARE(bar.value(), 40);
    // The directory differs from the updater's path but the file name matches, so this one counts.
    QVERIFY(updater->handleMessage("aaf:import", "60:Writing:/tmp/edit.aaf"));
    QCOMPARE(bar.value(), 60);
    updater->setActive(false);
    QVERIFY(updater->handleMessage("aaf:import", "100:Finished"));
    QCOMPARE(bar.value(), 60);
}

QTEST_MAIN(tst_ProgressUpdater)
#include "tst_progressupdater.moc"
