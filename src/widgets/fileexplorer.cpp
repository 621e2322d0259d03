/*
 * Shows a file in the desktop's file manager with an asynchronous D-Bus call, and opens the folder
 * instead when there is no session bus or the call fails. The true result therefore means only
 * that a request was made.
 */
#include "widgets/fileexplorer.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDebug>
#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>

namespace {

// A file manager that is started for the call may take a while to answer.
constexpr int ShowItemsTimeoutMs = 10000;

void openFolder(const QString &path)
{
    const QFileInfo info(path);
    // A folder is opened itself; for a file such as /a/b.txt it is /a.
    QDesktopServices::openUrl(QUrl::fromLocalFile(info.isDir() ? info.absoluteFilePath() : info.absolutePath()));
}

} // namespace

namespace FileExplorer {

bool showItem(const QString &path)
{
    if (path.isEmpty())
        return false;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        openFolder(path);
        return true;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    // The file manager has its own working directory, so the path is made absolute. The empty
    // string is the startup id.
    call << QStringList{ QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()).toString() } << QString();
    // Owned by the application, since no widget is at hand; it deletes itself once the answer is
    // in.
    auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, ShowItemsTimeoutMs), QCoreApplication::instance());
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher, [watcher, path] {
        if (watcher->isError()) {
            qDebug() << "FileExplorer::showItem: no file manager answered:" << watcher->error().name();
            openFolder(path);
        }
        watcher->deleteLater();
    });
    return true;
}

} // namespace FileExplorer
