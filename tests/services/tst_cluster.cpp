/*
 * Checks where the identity and the secret of the local cluster come from: environment variables
 * first, then files in a temporary folder. init() removes those files and variables before each
 * test and each data row, so a row starts with no source and adds its own. The read functions look
 * at the sources again on every call and are tested first. keepsOnlyValidAnswers() then turns to
 * the functions that remember a valid answer for the rest of the process. Qt Test runs the slots
 * in the order of their declaration, and that order matters here.
 */
#include "services/cluster.h"
#include "support/messagelog.h"

#include <QtTest>

namespace {

// The two UUIDs differ so that a result shows which source it was taken from.
const QUuid fileUuid("{11111111-2222-4333-8444-555555555555}");
const QUuid envUuid("{99999999-8888-4777-8666-555555555555}");

} // namespace

class TestCluster : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void readsSources_data();
    void readsSources();
    void secret_data();
    void secret();
    void keepsOnlyValidAnswers();
    void comparesByUuid();

private:
    void writeFile(const QString &name, const QByteArray &content);

    // Deleted with its content when the test object goes, so the files written below do not
    // outlive the run.
    QTemporaryDir m_dir;
    QString m_folder;
};

void TestCluster::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // Leads Cluster to the temporary folder. Without it the tests would read the machine's own
    // configuration, and init() would delete it.
    qputenv("QUILLMERE_PUBLIC_DOCUMENTS", m_dir.path().toUtf8());
    m_folder = m_dir.filePath(QStringLiteral("Quillmere/quillmere"));
    QVERIFY(QDir().mkpath(m_folder));
    // A failure in initTestCase() keeps Qt Test from running the other tests, so init() removes
    // nothing unless the path is known to lie in the temporary folder.
    QCOMPARE(Cluster::configurationFile(), m_folder + QStringLiteral("/cluster.conf"));
}

void TestCluster::init()
{
    // Removing a file that does not exist just returns false, which is the normal case for the
    // first row.
    QFile::remove(Cluster::configurationFile());
    QFile::remove(Cluster::secretFile());
    for (const char *name : { "QUILLMERE_CLUSTER_UUID", "QUILLMERE_CLUSTER_NAME", "QUILLMERE_CLUSTER_SECRET" })
        qunsetenv(name);
}

// Opening with WriteOnly truncates, so a second call replaces the content. The file is closed on
// leaving the function, which flushes it before Cluster reads it.
void TestCluster::writeFile(const QString &name, const QByteArray &content)
{
    QFile file(m_folder + QLatin1Char('/') + name);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
}

void TestCluster::readsSources_data()
{
    QTest::addColumn<QByteArray>("file"); // empty: no file
    QTest::addColumn<QByteArray>("envUuid");
    QTest::addColumn<QByteArray>("envName");
    QTest::addColumn<QUuid>("uuid");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("warning");

    // The file holds the UUID with braces and the environment holds it without. Other rows and
    // secret() use the reverse, so both spellings must be understood from both sources.
    const QByteArray good = "[cluster]\nuuid=" + fileUuid.toByteArray() + "\nname=Studio A\n";
    const QByteArray env = envUuid.toByteArray(QUuid::WithoutBraces);
    QTest::newRow("no file") << QByteArray() << QByteArray() << QByteArray() << QUuid() << QString()
                             << "local machine is not part of a cluster";
    QTest::newRow("file") << good << QByteArray() << QByteArray() << fileUuid << "Studio A" << QString();
    QTest::newRow("environment without file") << QByteArray() << env << QByteArray("Env") << envUuid << "Env"
                                              << QString();
    QTest::newRow("environment beats file") << good << env << QByteArray("Env") << envUuid << "Env" << QString();
    // UUID and name are chosen separately: here the UUID stays that of the file while the name
    // comes from the environment.
    QTest::newRow("name from environment only") << good << QByteArray() << QByteArray("Env") << fileUuid << "Env"
                                                << QString();
    QTest::newRow("uuid from environment only") << good << env << QByteArray() << envUuid << "Studio A" << QString();
    // A cluster without a name is valid and gives no warning.
    QTest::newRow("uuid without name") << QByteArray("[cluster]\nuuid=" + fileUuid.toByteArray(QUuid::WithoutBraces))
                                       << QByteArray() << QByteArray() << fileUuid << QString() << QString();
    // A bad UUID discards the name as well: X must not survive in the result.
    QTest::newRow("uuid that is none") << QByteArray("[cluster]\nuuid=nonsense\nname=X\n") << QByteArray()
                                       << QByteArray() << QUuid() << QString() << "configuration is not valid";
}

void TestCluster::readsSources()
{
    QFETCH(QByteArray, file);
    // This local hides the constant of the same name for the rest of the function; an empty value
    // means the variable stays unset.
    QFETCH(QByteArray, envUuid);
    QFETCH(QByteArray, envName);
    QFETCH(QUuid, uuid);
    QFETCH(QString, name);
    QFETCH(QString, warning);
    if (!file.isEmpty())
        writeFile(QStringLiteral("cluster.conf"), file);
    if (!envUuid.isEmpty())
        qputenv("QUILLMERE_CLUSTER_UUID", envUuid);
    if (!envName.isEmpty())
        qputenv("QUILLMERE_CLUSTER_NAME", envName);
    TestSupport::MessageLog log;
    const Cluster cluster = Cluster::readLocalCluster();
    QCOMPARE(cluster.uuid, uuid);
    QCOMPARE(cluster.name, name);
    QCOMPARE(cluster.isValid(), !uuid.isNull());
    // Rows that name no warning demand that there is none at all, so a needless message fails them
    // too.
    if (warning.isEmpty())
        QVERIFY2(log.warnings().isEmpty(), qPrintable(log.warningText()));
    else
        QVERIFY2(log.contains(QtWarningMsg, warning), qPrintable(log.warningText()));
}

void TestCluster::secret_data()
{
    QTest::addColumn<QByteArray>("file"); // empty: no file
    QTest::addColumn<QByteArray>("environment");
    QTest::addColumn<QString>("secret");
    QTest::addColumn<QString>("warning");
    // The secret is taken as it stands in the file, without trimming. A line break added by an
    // editor is part of it and must be the same on every machine that compares secrets.
    QTest::newRow("file keeps its line break") << QByteArray("s3cret\n") << QByteArray() << "s3cret\n" << QString();
    QTest::newRow("environment first") << QByteArray("file") << QByteArray("env-secret") << "env-secret" << QString();
    QTest::newRow("no file") << QByteArray() << QByteArray() << QString() << "secrets file does not exist at";
    // The size 4 keeps the leading zero byte in the array. The file exists and is read, but the
    // result is an empty secret with a warning.
    QTest::newRow("starts with a zero byte") << QByteArray("\0abc", 4) << QByteArray() << QString()
                                             << "read secret was invalid";
}

void TestCluster::secret()
{
    QFETCH(QByteArray, file);
    QFETCH(QByteArray, environment);
    QFETCH(QString, secret);
    QFETCH(QString, warning);
    // The identity is fixed through the environment, so that the source of the secret is all that
    // varies between rows.
    qputenv("QUILLMERE_CLUSTER_UUID", envUuid.toByteArray());
    qputenv("QUILLMERE_CLUSTER_NAME", "Env");
    if (!file.isEmpty())
        writeFile(QStringLiteral("cluster.secret"), file);
    if (!environment.isEmpty())
        qputenv("QUILLMERE_CLUSTER_SECRET", environment);
    // Opened before the read so that nothing is missed. The search for the secret at the end uses
    // its trimmed form, because a message could show s3cret without the line break.
    TestSupport::MessageLog log;
    const QPair<QUuid, QString> pair = Cluster::readClusterSecret();
    QCOMPARE(pair.second, secret);
    // Only a missing file takes the UUID away as well. A secret that was read but found invalid
    // leaves the UUID in place, so a non-null UUID alone does not prove that there is a secret.
    QCOMPARE(pair.first.isNull(), warning.contains(QLatin1String("does not exist")));
    if (!warning.isEmpty())
        QVERIFY2(log.contains(QtWarningMsg, warning), qPrintable(log.warningText()));
    // The secret itself never reaches the log.
    if (!secret.isEmpty())
        QVERIFY(!log.texts().join('\n').contains(secret.trimmed()));
}

// Three steps: a bad configuration gives an invalid answer, a corrected one is picked up in the
// same process, and after both files are deleted the answers still come from memory. Keeping the
// first, invalid answer would break the second step.
void TestCluster::keepsOnlyValidAnswers()
{
    // Runs last of the reading tests: a valid answer is kept for the process.
    writeFile(QStringLiteral("cluster.conf"), "[cluster]\nuuid=nonsense\n");
    {
        TestSupport::MessageLog log;
        QVERIFY(!Cluster::localCluster().isValid());
        QVERIFY(!Cluster::credentials().userName.size());
    }
    writeFile(QStringLiteral("cluster.conf"), "[cluster]\nuuid=" + fileUuid.toByteArray() + "\nname=Kept\n");
    writeFile(QStringLiteral("cluster.secret"), "top");
    QCOMPARE(Cluster::localCluster().uuid, fileUuid);
    const Util::Credentials credentials = Cluster::credentials();
    // The user name is the UUID without braces, and the password is the cluster secret.
    QCOMPARE(credentials.userName, fileUuid.toString(QUuid::WithoutBraces));
    QCOMPARE(credentials.password, QStringLiteral("top"));
    QFile::remove(Cluster::configurationFile());
    QFile::remove(Cluster::secretFile());
    TestSupport::MessageLog log;
    // Equality looks at the UUID alone, so the empty name does not matter here and the kept name
    // needs the check of its own that follows.
    QCOMPARE(Cluster::localCluster(), Cluster(fileUuid, QString()));
    QCOMPARE(Cluster::localCluster().name, QStringLiteral("Kept"));
    QCOMPARE(Cluster::clusterSecret().second, QStringLiteral("top"));
    // Another look at the deleted files would have warned, so silence shows that the sources were
    // not read again.
    QVERIFY(log.warnings().isEmpty());
}

void TestCluster::comparesByUuid()
{
    QCOMPARE(Cluster(fileUuid, "A"), Cluster(fileUuid, "B"));
    QVERIFY(Cluster(fileUuid, "A") != Cluster(envUuid, "A"));
    QVERIFY(!Cluster().isValid());
    QString text;
    QDebug(&text) << Cluster(fileUuid, QStringLiteral("Studio A"));
    // The spacing is part of the expected text, including the doubled space after the colon and
    // the one at the end. The UUID is printed without braces and the name without quotes.
    QCOMPARE(text, QStringLiteral("Cluster:  11111111-2222-4333-8444-555555555555 Studio A "));
}

QTEST_GUILESS_MAIN(TestCluster)
#include "tst_cluster.moc"
