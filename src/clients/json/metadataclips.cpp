// Clips, captures, files, assets, images and stored resources of the metadata client.

#include "clients/json/metadatajsonclient_p.h"

#include "data/logentrydata.h"
#include "data/resourcelocation.h"
#include "services/servicekind.h"
#include "services/servicemonitor.h"
#include "util/imageutils.h"
#include "util/json.h"
#include "util/synchttp.h"
#include "util/timer.h"
#include "util/utilities.h"
#include "util/variantnumber.h"

#include <QDebug>

#include <limits>

namespace Metadata {

Kelm::ClipData JSONClient::getClip(int clipId)
{
    Util::JSONClientLastError scope(this);
    return getRecordById<Kelm::ClipData>(QStringLiteral("/clips"), scope, clipId, streamAccept());
}

// Reads the ids first, then each clip with a request of its own. A clip that cannot be read is
// left out, so the result may be shorter than the service's list; a failed listing gives an empty
// one.
QList<Kelm::ClipData> JSONClient::getCaptureClips(int captureId)
{
    // The inner block ends the listing's error scope before getClip opens its own for each clip.
    QList<int> ids;
    {
        Util::JSONClientLastError scope(this);
        QByteArray reply;
        if (!doGet(idPath("/captures/%1/clips", captureId), scope, reply))
            return {};
        for (const QVariant &value : Util::JSON::toVariant(reply).toList()) {
            qint64 id = 0;
            // The range is checked on 64 bits before the cast: 2147483648 would not fit an int and
            // is skipped, as are 0, negative ids and values that are no integer.
            if (Util::variantToInteger(value, id) && id > 0 && id <= std::numeric_limits<qint32>::max())
                ids.append(int(id));
        }
    }
    QList<Kelm::ClipData> clips;
    for (int id : qAsConst(ids)) {
        const Kelm::ClipData clip = getClip(id);
        if (clip.hasClipID())
            clips.append(clip);
    }
    return clips;
}

// Only the marked fields are sent, and their marks go only when the PUT succeeds, so a failed call
// can be repeated with the same record.
bool JSONClient::updateCaptureData(Kelm::CaptureData &capture)
{
    return putModified(uuidPath("/captures/%1", capture.recordingID()), capture);
}

bool JSONClient::updateClipMetaData(Kelm::ClipMetaData &metadata)
{
    return putModified(uuidPath("/metadata/%1", metadata.metadataUuid()), metadata);
}

bool JSONClient::updateAssetData(Kelm::AssetData &asset)
{
    using Asset = Kelm::AssetData;
    // An asset without an id has no record to write to. That counts as success, and its marks stay
    // set.
    if (asset.assetID() < 1)
        return true;
    bool uploadFailed = false;
    // Only a marked field with a picture in memory leads to an upload. A marked field whose
    // picture is null keeps its mark and goes out with the PUT below.
    if (asset.isFieldModified(Asset::ThumbnailField) && !asset.thumbnailImage().isNull()) {
        // The upload attaches the picture to the asset: the name is not sent again.
        asset.unmarkModified(Asset::ThumbnailField);
        const QString name = setThumbnail(AssetThumbnail, asset.assetID(), asset.thumbnailImage());
        if (name.isEmpty())
            uploadFailed = true;
        else
            asset.setThumbnail(name);
        // Clears any mark that storing the new name may have set; otherwise the PUT could carry
        // the name after all, or be sent for nothing else.
        asset.unmarkModified(Asset::ThumbnailField);
    }
    bool ok = !uploadFailed;
    // The other fields are written even when the upload failed. With a changed title and a picture
    // that fails, the PUT carries the title, the result is false and the thumbnail alone is marked
    // afterwards. That mark must be set after the PUT, which would otherwise send it and clear it.
    if (asset.isModified())
        ok = putModified(idPath("/assets/%1", asset.assetID()), asset) && ok;
    // A picture that did not arrive is sent again on the next write.
    if (uploadFailed)
        asset.markModified(Asset::ThumbnailField);
    return ok;
}

Kelm::FileLocationData JSONClient::getFileLocations(int fileId)
{
    Util::JSONClientLastError scope(this);
    // -1 stands for "no file" and sends nothing; any other id goes to the service as it is.
    if (fileId == -1)
        return Kelm::FileLocationData();
    return readOne<Kelm::FileLocationData>(idPath("/files/%1", fileId), scope, true, streamAccept());
}

bool JSONClient::deleteFileLocation(const Kelm::LocationData &location, bool online, bool preserve)
{
    Util::JSONClientLastError scope(this);
    // The location's id picks one location of the file, and a flag is named only when set: file 7,
    // location 3 and online give "/files/7?location_id=3&online=true".
    QList<QPair<QString, QString>> query{ { QStringLiteral("location_id"),
                                            QString::number(location.mediaSpaceLocationID()) } };
    if (online)
        query.append({ QStringLiteral("online"), QStringLiteral("true") });
    if (preserve)
        query.append({ QStringLiteral("preserve"), QStringLiteral("true") });
    return deleteWithItemErrors(idPath("/files/%1?", location.fileID()) + encodedQuery(query), scope);
}

bool JSONClient::deleteClipProxy(int clipId)
{
    Util::JSONClientLastError scope(this);
    return deleteWithItemErrors(idPath("/clips/%1?proxy=true&metadata=false", clipId), scope);
}

// Answers the new subclip's id, or -1 when the request fails or the reply holds no usable id (see
// postNew).
int JSONClient::createSubclipFromClip(int clipId, const VirtualSubclipData &subclip)
{
    Util::JSONClientLastError scope(this);
    return postNew(idPath("/clips/%1/subclip", clipId), scope, Util::JSON::toJson(subclip.toJSON()));
}

Kelm::ImageEssenceData JSONClient::getImage(const QVariant &key)
{
    Util::JSONClientLastError scope(this);
    QString path;
    // The variant's own type decides, without conversion: the number 5 asks for "/images/5", but
    // the text "5" is no uuid, leaves the path empty and sends nothing. A 64-bit integer variant
    // is refused too.
    if (key.type() == QVariant::Int && key.toInt() > 0) {
        path = idPath("/images/%1", key.toInt());
    } else if (key.type() == QVariant::String) {
        const QUuid uuid(key.toString());
        if (!uuid.isNull())
            path = uuidPath("/images/%1", uuid);
    }
    if (path.isEmpty())
        return Kelm::ImageEssenceData();
    return getRecord<Kelm::ImageEssenceData>(path, scope, streamAccept());
}

Kelm::ImageEssenceData JSONClient::getImageData(int imageId)
{
    return getImage(QVariant(imageId));
}

quint16 JSONClient::resourcePort() const
{
    return ServiceKind::port(ServiceKind::FilesHttp, 0);
}

// An empty result covers a missing name, a missing host and a failed GET alike; of these, only the
// failed GET records an error here.
QByteArray JSONClient::fetchUrl(int resourceType, const QString &name)
{
    Util::JSONClientLastError scope(this);
    // A new log entry's placeholder name is no file: asking for it only costs
    // a request and brings back an error page.
    if (name.isEmpty() || name == Kelm::LogEntryData::pendingThumbnailName())
        return QByteArray();
    // The host is looked up on every call and not kept, so a later call uses whatever address the
    // monitor then gives.
    const QHostAddress host = ServiceMonitor::instance()->provider(ServiceKind::FilesHttp).address;
    if (host.isNull()) {
        qWarning() << "no files http server could be found";
        return QByteArray();
    }
    const QString path = QLatin1Char('/') + ResourceLocation::pathFor(resourceType, name);
    Timer timer(path, 20);
    // The file service is plain HTTP and takes no credentials; one connection per
    // request, without the client's prefix, headers or retries.
    SyncHttp connection(host, 0, resourcePort(), false, nullptr);
    QByteArray reply;
    if (connection.syncGet(path, reply))
        return reply;
    qWarning() << "get resource:" << path << "failed" << connection.errorString();
    recordHttpError(scope, QStringLiteral("get resource failed '%1'").arg(urlPrefix(path)), connection.errorString(),
                    connection.statusCode(), connection.timedOut(), QByteArray());
    return QByteArray();
}

// Tries the usual image reader first and falls back to pictureFromData, bounded by the shown
// picture box, only when that gives nothing. A null image means no bytes arrived or neither reader
// could use them.
QImage JSONClient::getThumbnail(const QString &name)
{
    const QByteArray bytes = fetchUrl(ResourceLocation::Images, name);
    if (bytes.isEmpty())
        return QImage();
    QImage image = Util::imageFromData(bytes);
    if (image.isNull())
        image = Util::pictureFromData(bytes, Util::shownPictureBox());
    return image;
}

// Follows the same two steps as getThumbnail but ends in a QPixmap, which Qt ties to the GUI
// thread; code on a worker thread should use getThumbnail. The call blocks until the file service
// answers.
QPixmap JSONClient::getThumbnailPixmap(const QString &name)
{
    const QByteArray bytes = fetchUrl(ResourceLocation::Images, name);
    if (bytes.isEmpty())
        return QPixmap();
    QPixmap pixmap = Util::pixmapFromPng(bytes);
    if (pixmap.isNull()) {
        const QImage image = Util::pictureFromData(bytes, Util::shownPictureBox());
        if (!image.isNull())
            pixmap = QPixmap::fromImage(image);
    }
    return pixmap;
}

// Hands out the stored bytes unparsed; empty when nothing could be fetched.
QByteArray JSONClient::getAafData(const QString &name)
{
    return fetchUrl(ResourceLocation::Aaf, name);
}

} // namespace Metadata
