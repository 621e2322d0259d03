// The run command when another program holds one of the site's ports: the
// message names the port that is taken and the option that moves it, and the
// run leaves nothing behind.

#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

#include "siterun.h"

using namespace RunScriptTest;

class TestRunPorts : public QObject
{
    Q_OBJECT

private slots:
    void takenPortIsNamed_data();
    void takenPortIsNamed();
};

void TestRunPorts::takenPortIsNamed_data()
{
    // How the port is given to the site, and the option the message names.
    QTest::addColumn<QString>("variable");
    QTest::addColumn<QString>("option");
    QTest::newRow("admin server") << QStringLiteral("KELM_STANDIN_PORT") << QStringLiteral("KELM_STANDIN_PORT");
    QTest::newRow("REST side") << QString() << QStringLiteral("--rest-port");
    QTest::newRow("metadata service") << QString() << QStringLiteral("--metadata-port");
    QTest::newRow("files server") << QString() << QStringLiteral("--files-port");
}

void TestRunPorts::takenPortIsNamed()
{
    QFETCH(QString, variable);
    QFETCH(QString, option);
    // Another program holds the port.
    QTcpServer holder;
    QVERIFY(holder.listen(QHostAddress::LocalHost, 0));
    const QString port = QString::number(holder.serverPort());
    QTemporaryDir home;
    QVERIFY(home.isValid());
    SiteRun::Options options = quickSite(true);
    if (!variable.isEmpty()) {
        options.environment.insert(variable, port);
    } else {
        // The other servers on free ports, this one on the taken one.
        QString extra = QStringLiteral("--rest-port 0 --services-port 0 --metadata-port 0 --search-port 0 "
                                       "--files-port 0 --ingest-port 0 --ingest-rest-port 0");
        extra.replace(option + QStringLiteral(" 0"), option + QLatin1Char(' ') + port);
        options.environment.insert(QStringLiteral("KELM_STANDIN_EXTRA_ARGS"), extra);
    }
    SiteRun site(home.path(), options);
    QVERIFY(!site.waitUp());
    QCOMPARE(site.waitEnded(120000), 1);
    const QString output = QString::fromUtf8(site.output());
    QVERIFY2(output.contains(QStringLiteral("is port %1 taken?").arg(port)), qPrintable(output.right(2000)));
    QVERIFY2(output.contains(option), qPrintable(output.right(2000)));
    QVERIFY2(!output.contains(QStringLiteral("is port 0 taken")), qPrintable(output.right(2000)));
    // Nothing of the run is left.
    QCOMPARE(leftovers(home.filePath(QStringLiteral("runtime"))), QStringList());
    QCOMPARE(processesNaming(home.path()), QStringList());
}

QTEST_GUILESS_MAIN(TestRunPorts)
#include "tst_runports.moc"
