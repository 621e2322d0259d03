/*
 * Routes pushed messages by their key to the live clips, assets and captures. Ids first pass
 * through helpers that turn unusable values into 0 or drop them, and lists of clips are cut down
 * to those the register holds before anything is refreshed. Messages about files need the database
 * to find their clips, so handleFileFlags() starts a lookup on a worker and queues its watcher.
 * applyFileLookups() then takes the finished lookups from the front of that queue and refreshes
 * their clips.
 */
#include "assets/filemessagehandler.h"

#include "assets/assetregister.h"
#include "assets/clip.h"
#include "database/databaseutil.h"
#include "database/sqlclip.h"
#include "media/framerate.h"
#include "media/timecode.h"
#include "services/messages/systemmessagehandler.h"
#include "util/variantnumber.h"

#include <QDebug>
#include <QFutureWatcher>
#include <QSet>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>

namespace {

// An id from a message: a number that fits an int, else 0 (no id).
int idFrom(const QVariant &value)
{
    int number = 0;
    return Util::variantToInt(value, number) ? number : 0;
}

// The elements of a list that are numbers fitting an int; the others are skipped.
QList<int> idsFrom(const QVariantList &elements)
{
    QList<int> ids;
    for (const QVariant &element : elements) {
        int number = 0;
        if (Util::variantToInt(element, number))
            ids.append(number);
    }
    return ids;
}

// The ids of a list that name clips the register holds, each once, in the
// order they first come: a list may name a million clips, or one clip a million
// times, and each would be looked up, refreshed and repainted.
QList<int> heldClipIdsFrom(const QVariant &value)
{
    Kelm::AssetRegister *reg = Kelm::AssetRegister::instance();
    if (!reg)
        return {};
    // Read through a const list: one taken from a temporary would copy every element.
    const QVariantList elements = value.toList();
    QList<int> ids;
    // A list no longer than the number of held clips is walked with one look-up for each id. With
    // clips 7 and 9 among those held, the list 7, 7, 0, 9 gives 7, 9.
    if (elements.size() <= reg->clipCount()) {
        QSet<int> seen;
        for (int id : idsFrom(elements)) {
            if (id > 0 && !seen.contains(id) && reg->clip(id)) {
                seen.insert(id);
                ids.append(id);
            }
        }
        return ids;
    }
    // A list longer than the clips held is read against them: it ends when each
    // held clip is found.
    QSet<int> held = reg->clipIds();
    // Removing a found id from the set does two jobs: a repeat no longer matches, and the empty
    // set ends the loop. With clips 4 and 9 held, the list 9, 9, 4, 5 gives 9, 4 and stops before
    // reading 5.
    for (const QVariant &element : elements) {
        if (held.isEmpty())
            break;
        int id = 0;
        if (Util::variantToInt(element, id) && held.remove(id))
            ids.append(id);
    }
    return ids;
}

// The key and a short form of the value: a value may hold megabytes.
void logMessage(const QString &key, const QVariant &value)
{
    qDebug().noquote() << "FileMessageHandler::handleMessage:" << key << SystemMessage::excerpt(value);
}

// The live clips of the files, each once, in the order of the files. Runs on a
// worker: each file costs up to two statements, and the server may be slow.
QList<int> clipsForFiles(const QList<int> &fileIds)
{
    QList<int> clipIds;
    QSet<int> seen;
    for (int fileId : fileIds) {
        const int clipId = SQL::Clip::clipIdForFile(fileId);
        if (clipId > 0 && !seen.contains(clipId)) {
            seen.insert(clipId);
            clipIds.append(clipId);
        }
    }
    return clipIds;
}

Kelm::AssetRegister *assetRegister()
{
    Kelm::AssetRegister *reg = Kelm::AssetRegister::instance();
    if (!reg)
        qWarning() << "FileMessageHandler::handleMessage - no asset register";
    return reg;
}

} // namespace

FileMessageHandler::FileMessageHandler(QObject *parent) : QObject(parent)
{
    SystemMessageHandler::systemMessages()->registerHandler(this);
}

FileMessageHandler::~FileMessageHandler()
{
    // No message may reach a destroyed receiver.
    SystemMessageHandler::systemMessages()->unregisterHandler(this);
}

// Does nothing for an id below 1, without a register, or for a clip the register does not return.
// An invalid timecode, which the refresh messages pass, leaves the clip's end as it is.
void FileMessageHandler::notifyClip(int clipId, const Media::Timecode &timecode)
{
    if (clipId <= 0)
        return;
    Kelm::AssetRegister *reg = Kelm::AssetRegister::instance();
    Kelm::ClipPtr clip = reg ? reg->clip(clipId) : Kelm::ClipPtr();
    if (!clip)
        return;
    if (timecode.isValid())
        clip->setTimecodeEnd(timecode);
    // A clip that already has a proxy id is not asked to generate again.
    if (clip->proxyId() < 1)
        clip->requestGenerate(true);
    qDebug() << "CLIP MSG:" << clip->debugString();
    // Announced last, so that a listener reading the clip finds the new end timecode in place.
    clip->notifyValueChanged(Kelm::ServerMessageField);
}

// True means that the key is known, even if the message held nothing usable: asset:added with a
// clip_id that is no number changes nothing and still returns true. False is left for unknown
// keys, unknown file flags and a missing register.
bool FileMessageHandler::handleMessage(const QString &key, const QVariant &value)
{
    // A bare id or a list converts to an empty map, so the branches reading the map find no
    // entries instead of failing.
    const QVariantMap map = value.toMap();
    if (key == QLatin1String("refresh:clip")) {
        const int id = idFrom(value);
        if (id > 0) {
            Kelm::Clip::refreshClip(id);
            notifyClip(id, Media::Timecode());
        }
        return true;
    }
    if (key == QLatin1String("refresh:clip:list")) {
        const QList<int> ids = heldClipIdsFrom(value);
        Kelm::Clip::refreshClips(ids);
        for (int id : ids)
            notifyClip(id, Media::Timecode());
        return true;
    }
    // The two refresh keys above return true even without a register, since their helpers then
    // find no clips. The branches below use the pointer without testing it again.
    Kelm::AssetRegister *reg = assetRegister();
    if (!reg)
        return false;
    if (key == QLatin1String("asset:added")) {
        if (map.contains(QStringLiteral("clip_id")) && idFrom(map.value(QStringLiteral("clip_id"))) > 0)
            reg->notifyFilesChanged();
        return true;
    }
    if (key == QLatin1String("asset:deleted")) {
        if (map.contains(QStringLiteral("clip_id")))
            reg->invalidateClip(idFrom(map.value(QStringLiteral("clip_id"))));
        return true;
    }
    if (key == QLatin1String("clip:added")) {
        if (idFrom(value) > 0)
            reg->notifyFilesChanged();
        return true;
    }
    if (key == QLatin1String("clip:removed")) {
        const int id = idFrom(value);
        if (id > 0)
            reg->invalidateClip(id);
        return true;
    }
    if (key == QLatin1String("ingest:capture:parent_clips")) {
        logMessage(key, value);
        Kelm::Clip::refreshClips(heldClipIdsFrom(value));
        return true;
    }
    const QString fieldName = map.value(QStringLiteral("field_name")).toString();
    const QVariant fieldValue = map.value(QStringLiteral("field_value"));
    if (key == QLatin1String("clip:metadata:updated")) {
        logMessage(key, value);
        // A name that gives NoField is dropped, and the message still counts as handled.
        const Kelm::Field field = DatabaseUtil::fieldFromName(fieldName);
        if (field != Kelm::NoField)
            reg->updateClipMetaData(idFrom(map.value(QStringLiteral("metadata_id"))), field, fieldValue);
        return true;
    }
    if (key == QLatin1String("asset:metadata:updated")) {
        // The path is accepted and ignored; it is thumbnail_id that is mapped to the thumbnail
        // field below.
        if (fieldName == QLatin1String("thumbnail_path"))
            return true;
        const Kelm::Field field = DatabaseUtil::fieldFromName(
            fieldName == QLatin1String("thumbnail_id") ? QStringLiteral("thumbnail") : fieldName);
        // Custom fields have a key of their own further down, which passes the field's name along.
        // Here only the field value would be passed on, without saying which custom field is
        // meant.
        if (field != Kelm::CustomField && field != Kelm::NoField)
            reg->updateAssetMetaData(idFrom(map.value(QStringLiteral("asset_id"))), field, fieldValue);
        return true;
    }
    if (key == QLatin1String("asset:metadata:custom:updated")) {
        logMessage(key, value);
        reg->updateAssetCustomMetaData(idFrom(map.value(QStringLiteral("asset_id"))), fieldName, fieldValue);
        return true;
    }
    if (key == QLatin1String("clip:capture:updated")) {
        logMessage(key, value);
        const Kelm::Field field = DatabaseUtil::fieldFromName(fieldName);
        if (field != Kelm::NoField)
            reg->updateClipCaptureMetaData(idFrom(map.value(QStringLiteral("capture_id"))), field, fieldValue);
        return true;
    }
    if (key.startsWith(QLatin1String("files:")))
        return handleFileFlags(key, value);
    if (key == QLatin1String("clips:restored:list")) {
        logMessage(key, value);
        const QVariantList elements = value.toList();
        // The warning is about the message, not about this client: it appears when no element is a
        // number, which includes an empty list. Clips that are merely not held here are left out
        // quietly by heldClipIdsFrom().
        if (std::none_of(elements.cbegin(), elements.cend(), [](const QVariant &element) {
                int id = 0;
                return Util::variantToInt(element, id);
            }))
            qWarning() << "FileMessageHandler::handleMessage: clips:restored:list - no clips";
        Kelm::Clip::refreshClips(heldClipIdsFrom(value));
        return true;
    }
    if (key == QLatin1String("recording:waypoint")) {
        if (map.contains(QStringLiteral("clips"))) {
            // Read once for the whole list and set as the new end of each held clip. If it is
            // invalid, the clips are still announced but keep their ends.
            const Media::Timecode timecode = Media::Timecode::fromString(
                map.value(QStringLiteral("timecode")).toString(), Media::Timecode::FormatWithRate, Media::FrameRate());
            for (int id : heldClipIdsFrom(map.value(QStringLiteral("clips"))))
                notifyClip(id, timecode);
        }
        return true;
    }
    if (key == QLatin1String("proxy:created")) {
        const int id = idFrom(map.value(QStringLiteral("clip_id")));
        if (id > 0)
            Kelm::Clip::refreshClip(id);
        return true;
    }
    if (key == QLatin1String("refresh:asset")) {
        reg->regenerateAsset(idFrom(value));
        return true;
    }
    return false;
}

// The key must have three parts, as in files:archived:list, of which the middle one is checked and
// the last is not. Empty parts are skipped, so files::archived has two parts and is dropped with a
// warning.
bool FileMessageHandler::handleFileFlags(const QString &key, const QVariant &value)
{
    logMessage(key, value);
    const QStringList parts = key.split(QLatin1Char(':'), Qt::SkipEmptyParts);
    if (parts.size() != 3) {
        qWarning() << "FileMessageHandler::handleMessage: unexpected flags" << key;
        return true;
    }
    const QString flag = parts.at(1);
    if (flag != QLatin1String("archived") && flag != QLatin1String("restored")
        && flag != QLatin1String("backup_removed")) {
        qWarning() << " - unknown message:" << key;
        return false;
    }
    QVariantList elements = value.toList();
    if (elements.size() > maxFilesPerMessage) {
        qWarning().noquote() << "FileMessageHandler::handleMessage:" << flag << " - message names" << elements.size()
                             << "files; only the first" << maxFilesPerMessage << "files are looked up";
        // Cut before the ids are read, so repeats and unusable elements count towards the limit:
        // of 6000 elements the last 1000 are never looked at.
        elements.erase(elements.begin() + maxFilesPerMessage, elements.end());
    }
    QList<int> fileIds;
    QSet<int> seen;
    for (int fileId : idsFrom(elements)) {
        // Repeats are dropped before the worker starts, because each file in the list costs
        // database statements.
        if (fileId > 0 && !seen.contains(fileId)) {
            seen.insert(fileId);
            fileIds.append(fileId);
        }
    }
    if (fileIds.isEmpty()) {
        qWarning().noquote() << "FileMessageHandler::handleMessage:" << flag << " - no files";
        return true;
    }
    // Queued and connected before setFuture(), so that a lookup ending at once is still signalled
    // and found in the queue. The worker runs a free function on its own copy of the ids and
    // touches no member of the handler, so it may outlast it.
    auto *watcher = new QFutureWatcher<QList<int>>(this);
    m_fileLookups.append(watcher);
    connect(watcher, &QFutureWatcherBase::finished, this, &FileMessageHandler::applyFileLookups);
    watcher->setFuture(QtConcurrent::run(&clipsForFiles, fileIds));
    return true;
}

// Runs at the end of each lookup, whichever it is. With A and B queued and B done first, the loop
// stops at the unfinished A; the signal of A then applies A and B in one go.
void FileMessageHandler::applyFileLookups()
{
    // A later message's lookup may finish first: it waits for the earlier ones.
    while (!m_fileLookups.isEmpty() && m_fileLookups.first()->isFinished()) {
        QFutureWatcher<QList<int>> *watcher = m_fileLookups.takeFirst();
        const QList<int> clipIds = watcher->result();
        // Not deleted directly, since this slot may be running from that watcher's own signal.
        watcher->deleteLater();
        Kelm::Clip::refreshClips(clipIds);
    }
}
