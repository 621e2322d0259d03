// Showing a file in the desktop's file manager over a private session bus: the
// file manager gets the file's URL; with none on the bus, the folder holding the
// file is opened instead.

#include "widgets/fileexplorer.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDesktopServices>
#include <QProcess>
#include <QTemporaryDir>
#include <QUrl>
#include <QtTest>

namespace {

//! A file manager on the bus: records what it is asked to show.
class FileManagerStandIn : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")

public:
    QStringList shown;

public slots:
    Q_SCRIPTABLE void ShowItems(const QStringList &uris, const QString &startupId)
    {
        Q_UNUSED(startupId);
        shown += uris;
    }
};

//! Records the URLs the desktop is asked to open.
class UrlRecorder : public QObject
{
    Q_OBJECT

public:
    QList<QUrl> opened;

public slots:
    void open(const QUrl &url) { opened << url; }
};

} // namespace

class TestFileExplorer : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void fileManagerShowsTheFile();
    void withoutFileManagerTheFolderOpens();

private:
    QTemporaryDir m_dir;
    QProcess m_daemon;
    QString m_address;
    FileManagerStandIn m_fileManager;
    UrlRecorder m_urls;
    QString m_file;
};

void TestFileExplorer::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_daemon.start(QStringLiteral("dbus-daemon"),
                   { QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address"),
                     QStringLiteral("--address=unix:path=%1/bus").arg(m_dir.path()) });
    QVERIFY(m_daemon.waitForStarted());
    QTRY_VERIFY(m_daemon.canReadLine());
    m_address = QString::fromUtf8(m_daemon.readLine()).trimmed();
    QVERIFY(!m_address.isEmpty());
    // Before anything reaches for the session bus.
    qputenv("DBUS_SESSION_BUS_ADDRESS", m_address.toUtf8());
    QVERIFY(QDBusConnection::sessionBus().isConnected());
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &m_urls, "open");
    m_file = m_dir.filePath(QStringLiteral("clip.mov"));
    QFile file(m_file);
    QVERIFY(file.open(QIODevice::WriteOnly));
}

void TestFileExplorer::cleanupTestCase()
{
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    m_daemon.terminate();
    m_daemon.waitForFinished();
}

void TestFileExplorer::fileManagerShowsTheFile()
{
    QDBusConnection standIn = QDBusConnection::connectToBus(m_address, QStringLiteral("file-manager"));
    QVERIFY(standIn.registerObject(QStringLiteral("/org/freedesktop/FileManager1"), &m_fileManager,
                                   QDBusConnection::ExportScriptableSlots));
    QVERIFY(standIn.registerService(QStringLiteral("org.freedesktop.FileManager1")));
    QVERIFY(FileExplorer::showItem(m_file));
    QTRY_COMPARE(m_fileManager.shown, QStringList{ QUrl::fromLocalFile(m_file).toString() });
    QVERIFY(m_urls.opened.isEmpty());
    standIn.unregisterService(QStringLiteral("org.freedesktop.FileManager1"));
    QDBusConnection::disconnectFromBus(QStringLiteral("file-manager"));
}

void TestFileExplorer::withoutFileManagerTheFolderOpens()
{
    m_fileManager.shown.clear();
    QVERIFY(!FileExplorer::showItem(QString()));
    QVERIFY(FileExplorer::showItem(m_file));
    QTRY_COMPARE(m_urls.opened, QList<QUrl>{ QUrl::fromLocalFile(m_dir.path()) });
    QVERIFY(m_fileManager.shown.isEmpty());
}

QTEST_MAIN(TestFileExplorer)
#include "tst_fileexplorer.moc"
