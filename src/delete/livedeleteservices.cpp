/*
 * Carries out the steps of a deletion on the running services: the metadata client for online
 * copies and proxies, the archive server for backups, the database for rows, and the message
 * handler for the announcement. restResult and sqlResult turn plain yes or no answers into a
 * result with an error text. The constructor fixes which archive deletion is used, and both the
 * waiting and the later form keep to that choice.
 */
#include "delete/livedeleteservices.h"

#include "archive/archiveserver.h"
#include "assets/clip.h"
#include "clients/json/kelmapi.h"
#include "data/userdata.h"
#include "database/smallqueries.h"
#include "database/sqlfile.h"
#include "database/sqlzuv.h"
#include "delete/assetrowremover.h"
#include "delete/deletableasset.h"
#include "services/messages/systemmessage.h"
#include "services/messages/systemmessagehandler.h"
#include "util/jsonclient.h"
#include "util/usernotices.h"
#include "util/writefate.h"

#include <QMessageBox>
#include <QThread>

namespace {

// Reads the client's last error and last write state, so it has to run directly after the request
// it judges. The callers ensure this by passing the request itself as the argument.
bool restResult(bool ok, QString *error)
{
    if (!ok && error)
        *error = Util::JSONClient::lastError();
    // The service no longer holds the sign-in: the session signs in again (or
    // asks the user), so that the deletion can be made again.
    if (!ok && Util::lastWriteNeedsSignIn())
        Util::UserNotices::reportSignInNeeded();
    return ok;
}

// These database calls answer only yes or no, so the caller supplies the text; on success error
// stays as it was.
bool sqlResult(bool ok, const QString &what, QString *error)
{
    if (!ok && error)
        *error = what;
    return ok;
}

} // namespace

// The flag is read from m_archive and not from the parameter, which has been moved from by then;
// this relies on m_archive being declared first. It must also be set before the body installs the
// default function, which would otherwise look like a given one.
LiveDeleteServices::LiveDeleteServices(ArchiveDelete archive)
    : m_archive(std::move(archive)), m_ownArchive(bool(m_archive))
{
    if (!m_archive) {
        m_archive = [](const Zuv::BackupDetailList &backups, QString *error) {
            Zuv::Server *server = Zuv::Server::instance();
            const bool ok = server->deleteBackups(backups);
            if (!ok && error)
                *error = server->lastError();
            return ok;
        };
    }
}

bool LiveDeleteServices::deleteOnlineLocation(const Kelm::LocationData &location, QString *error)
{
    return restResult(KelmAPI::client()->deleteFileLocation(location, true, true), error);
}

QByteArray LiveDeleteServices::fileHash(int fileId, QString *error)
{
    const Kelm::FileData file = SQL::FileData::getFileData(fileId, false);
    // A record with a different id means the read failed. An empty hash with an error text is
    // therefore an unread file, while one without it is a file whose record holds no hash.
    if (file.fileID() != fileId && error)
        *error = QStringLiteral("file %1 could not be read").arg(fileId);
    return file.fileID() == fileId ? file.hash() : QByteArray();
}

bool LiveDeleteServices::deleteArchiveBackups(const Zuv::BackupDetailList &backups, QString *error)
{
    return m_archive(backups, error);
}

void LiveDeleteServices::deleteArchiveBackupsLater(const Zuv::BackupDetailList &backups, QObject *context,
                                                   std::function<void(bool, const QString &)> done)
{
    // Going on from here with a given function would bypass it and send the request over the
    // process-wide connection.
    if (m_ownArchive)
        return AssetDeleteServices::deleteArchiveBackupsLater(backups, context, std::move(done));
    Zuv::Server::instance()->deleteBackupsLater(backups, context, std::move(done));
}

bool LiveDeleteServices::removeBackupRow(int backupLocationId, QString *error)
{
    return sqlResult(Zuv::removeBackup(backupLocationId),
                     QStringLiteral("backup %1 could not be removed").arg(backupLocationId), error);
}

bool LiveDeleteServices::deleteClipProxy(int clipId, QString *error)
{
    return restResult(KelmAPI::deleteClipProxy(clipId), error);
}

bool LiveDeleteServices::removeAssetRows(const DeletableAsset &asset, QVariantMap *message, QString *error)
{
    return AssetRowRemover::remove(asset, message, error);
}

bool LiveDeleteServices::announceDeleted(const QVariantMap &message, QString *error)
{
    SystemMessageHandler *handler = SystemMessageHandler::systemMessages();
    if (!handler)
        return sqlResult(false, QStringLiteral("the system messages are not running"), error);
    const SystemMessage deleted(QStringLiteral("asset:deleted"), message);
    // The handler's queues belong to its thread; a deletion run off the window's
    // thread hands the message over to it.
    if (QThread::currentThread() == handler->thread())
        handler->sendMessage(deleted);
    else
        QMetaObject::invokeMethod(handler, [handler, deleted] { handler->sendMessage(deleted); }, Qt::QueuedConnection);
    // True means sent or queued, not received: a queued message goes out only when the handler's
    // thread next runs its events.
    return true;
}

bool LiveDeleteServices::clearAaf(int fileId, QString *error)
{
    return sqlResult(Aaf::deleteAafDataResourceID(fileId),
                     QStringLiteral("the AAF data of file %1 could not be cleared").arg(fileId), error);
}

void LiveDeleteServices::postAssetEvent(Kelm::AssetEventData event)
{
    KelmAPI::client()->addAssetEvent(event);
}

QString LiveDeleteServices::currentUserName()
{
    return Kelm::UserData::current().username();
}

void LiveDeleteServices::showFailure(const QString &text)
{
    // exec waits until the user closes the box, and widgets belong to the GUI thread, so this must
    // be called there.
    QMessageBox box;
    box.setText(text);
    box.exec();
}

void LiveDeleteServices::refresh(const DeletableAsset &asset)
{
    asset.refresh();
}

void LiveDeleteServices::refreshClip(int clipId)
{
    Kelm::Clip::refreshClip(clipId);
}
