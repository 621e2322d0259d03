/*
 * Checks two free functions of AssetIO: pathWithSuffix, which gives a path the suffix asked for,
 * and writeExportFile, which puts bytes on disk and answers with a message that is empty on
 * success. The path cases are plain strings from a data table. The write cases work inside a
 * QTemporaryDir, so their files go away with the test.
 */
#include "assetio/exportfile.h"
#include "support/messagelog.h"

#include <QtTest>

using TestSupport::MessageLog;

class TestExportFile : public QObject
{
    Q_OBJECT

private slots:
    void suffixSwap_data();
    void suffixSwap();
    void writesWholeFile();
    void failuresAreReported();
};

void TestExportFile::suffixSwap_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<QString>("expected");
    QTest::newRow("last suffix only") << "/tmp/out/report.final.csv" << "html" << "/tmp/out/report.final.html";
    QTest::newRow("no suffix") << "/tmp/out/report" << "html" << "/tmp/out/report.html";
    QTest::newRow("same") << "/tmp/out/report.xml" << "xml" << "/tmp/out/report.xml";
    // The dot of a.b belongs to the folder, so the suffix is appended to report instead of
    // replacing what follows that dot.
    QTest::newRow("dotted folder") << "/tmp/a.b/report" << "csv" << "/tmp/a.b/report.csv";
    QTest::newRow("trimmed") << "  /tmp/r.txt " << "csv" << "/tmp/r.csv";
    QTest::newRow("no suffix wanted") << "/tmp/r.txt" << "" << "/tmp/r.txt";
}

void TestExportFile::suffixSwap()
{
    QFETCH(QString, path);
    QFETCH(QString, suffix);
    QFETCH(QString, expected);
    QCOMPARE(AssetIO::pathWithSuffix(path, suffix), expected);
}

void TestExportFile::writesWholeFile()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("export.csv");
    QVERIFY(AssetIO::writeExportFile(path, "a,b\n").isEmpty());
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("a,b\n"));
}

void TestExportFile::failuresAreReported()
{
    // Created before the calls, since the warning looked for at the end is raised while
    // writeExportFile runs.
    MessageLog log;
    QTemporaryDir dir;
    // Nothing to write: reported, and an earlier file is left as it was.
    const QString path = dir.filePath("kept.csv");
    QVERIFY(AssetIO::writeExportFile(path, "old").isEmpty());
    QCOMPARE(AssetIO::writeExportFile(path, QByteArray()), QString("Nothing to export"));
    QFile kept(path);
    QVERIFY(kept.open(QIODevice::ReadOnly));
    // Reading the old bytes back shows that empty input is turned down before the file is
    // truncated.
    QCOMPARE(kept.readAll(), QByteArray("old"));

    const QString missingFolder = dir.filePath("no/such/folder/out.csv");
    const QString message = AssetIO::writeExportFile(missingFolder, "data");
    QVERIFY(message.startsWith("Could not write"));
    QVERIFY(message.contains("out.csv"));
    QVERIFY(!QFile::exists(missingFolder));
    QVERIFY(log.contains(QtWarningMsg, "AssetIO::writeExportFile: cannot open"));

}

QTEST_GUILESS_MAIN(TestExportFile)
#include "tst_exportfile.moc"
