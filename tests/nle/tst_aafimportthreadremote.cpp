#include "nle/aafimportthreadremote.h"

#include "assets/assetsfixture.h"
#include "support/messagelog.h"
#include "support/peakmemory.h"

#include <QTemporaryDir>
#include <QtTest>

using TestSupport::HttpStandIn;
using TestSupport::MessageLog;

class tst_AafImportThreadRemote : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void fileIsParsedByTheServer();
    void unreadableFileGivesNoResult();
    void oversizedFileIsRefusedUnread();

private:
    AssetsFixture m_fixture;
};

// Qt Test runs no test function if this one fails, so a server that cannot start is reported once.
void tst_AafImportThreadRemote::initTestCase()
{
    QVERIFY(m_fixture.start());
}

void tst_AafImportThreadRemote::fileIsParsedByTheServer()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("edit.aaf"));
    const QByteArray bytes("\xD0\xCF\x11\xE0 compound file", 18);
    {
        // The inner scope closes the file, which flushes the bytes to disk before the thread opens
        // it.
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    m_fixture.server.addRoute(
        "GET", "/aaf/",
        {HttpStandIn::json(QVariantMap{{"editrate", QStringList{"25", "1"}},
                                       {"clips", QVariantList{QVariantMap{{"mobid", "m1"}, {"name", "A001"}}}}})});
    AafImportThreadRemote thread(path);
    thread.start();
    QVERIFY(thread.wait(60000));
    // The caller owns the description it takes, hence the unique_ptr.
    std::unique_ptr<AafKelmDescription> result(thread.takeResult());
    QVERIFY(result);
    QCOMPARE(result->clips().size(), 1);
    QCOMPARE(result->clips().first()->name, QStringLiteral("A001"));
    // The whole file went to the server, and the result is handed over once.
    const QList<TestSupport::HttpStandInRequest> sent = m_fixture.server.requests("GET", "/aaf/");
    QCOMPARE(sent.size(), 1);
    QCOMPARE(sent.first().body, bytes);
    QVERIFY(!thread.takeResult());
}

void tst_AafImportThreadRemote::unreadableFileGivesNoResult()
{
    MessageLog log;
    AafImportThreadRemote thread(QStringLiteral("/nonexistent/edit.aaf"));
    thread.start();
    QVERIFY(thread.wait(60000));
    QVERIFY(!thread.takeResult());
    QVERIFY(log.contains(QtWarningMsg, "Error opening the file"));
    // A thread still running is waited for when it goes.
    auto *running = new AafImportThreadRemote(QString());
    running->start();
    // QThread aborts the program if it is destroyed while running, so the wait has to happen
    // before the base class destructor.
    delete running;
}

void tst_AafImportThreadRemote::oversizedFileIsRefusedUnread()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("huge.aaf"));
    {
        // Sparse: the file declares its size without taking the disk.
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QVERIFY(file.resize(AafImportThreadRemote::MaxFileBytes + 1));
    }
    // An earlier test may have left a recorded request, which would spoil the zero count below.
    m_fixture.server.clearRequests();
    // With a route that answers, a wrongly sent file would come back as a result instead of
    // failing for want of a reply.
    m_fixture.server.addRoute("GET", "/aaf/", {HttpStandIn::json(QVariantMap{{"clips", QVariantList{}}})});
    MessageLog log;
    const qint64 before = TestSupport::PeakMemory::restart();
    AafImportThreadRemote thread(path);
    thread.start();
    QVERIFY(thread.wait(60000));
    const qint64 grown = TestSupport::PeakMemory::peak() - before;
    QVERIFY(!thread.takeResult());
    QVERIFY2(log.contains(QtWarningMsg, QStringList{"AafImportThreadRemote::run: refusing", path}),
             qPrintable(log.warningText()));
    QCOMPARE(m_fixture.server.requests("GET", "/aaf/").size(), 0);
    QVERIFY2(grown < 64 * 1024 * 1024, qPrintable(QString::number(grown)));
}

QTEST_MAIN(tst_AafImportThreadRemote)
#include "tst_aafimportthreadremote.moc"
