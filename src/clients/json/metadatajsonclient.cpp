/*
 * Carries the steps that the metadata client's calls share: building queries, decoding replies,
 * uploading thumbnails and sending records. A call opens an error scope, sends its request through
 * the base class and turns the reply into a value, an id or a list. Creations go through doCreate
 * and so keep one idempotency key over their attempts. Modification marks on a record are cleared
 * only once its PUT has succeeded, which lets callers repeat a failed write.
 */
#include "clients/json/metadatajsonclient_p.h"

#include "services/servicekind.h"
#include "util/httplogmask.h"
#include "util/imageutils.h"
#include "util/json.h"
#include "util/secretmask.h"

#include <QDebug>
#include <QUrl>

namespace Metadata {

QString thumbnailKindName(int kind)
{
    // The kind is the index, so the order must follow the values of ThumbnailKind: 3 gives
    // "log_entry". A new kind needs its name at the same position.
    static const char *const names[] = { "asset",      "sequence", "sequence_entry", "log_entry",
                                         "custom_field", "project", "project_clip_entry", "user",
                                         "usergroup",   "image",    "timeline" };
    if (kind < 0 || kind >= int(sizeof(names) / sizeof(names[0])))
        return QString();
    return QString::fromLatin1(names[kind]);
}

JSONClient::JSONClient() : JSONClient(Util::Credentials()) {}

JSONClient::JSONClient(const Util::Credentials &credentials)
    : Kelm::JSONClient(ServiceKind::Metadata, credentials)
{
}

JSONClient::~JSONClient() = default;

QString JSONClient::encodedQuery(const QList<QPair<QString, QString>> &items)
{
    QStringList parts;
    // Names and values are encoded before they are joined, so a "&" or "=" inside a value cannot
    // split the query. The encoded text is pure ASCII ("é" becomes "%C3%A9"), so Latin-1 loses
    // nothing.
    for (const auto &item : items)
        parts << QString::fromLatin1(QUrl::toPercentEncoding(item.first) + '=' + QUrl::toPercentEncoding(item.second));
    return parts.join(QLatin1Char('&'));
}

// Empty text means JSON, which decode relies on. The answer can change when the client switches to
// the gateway, so a call should take it once and use the same text for request and decoding.
QString JSONClient::streamAccept() const
{
    return allowsDataStream() ? qvariantType() : QString();
}

QVariant JSONClient::decode(const QByteArray &reply, const QString &accept)
{
    return accept.isEmpty() ? Util::JSON::toVariant(reply) : fromDataStream(reply, accept);
}

bool JSONClient::decodeList(const QByteArray &reply, const QString &accept, Util::JSONClientLastError &scope,
                            const QString &what, QVariantList &list)
{
    // Cleared first, so a refused reply leaves no entries of an earlier read in the caller's list.
    list.clear();
    const QVariant decoded = decode(reply, accept);
    if (decoded.type() == QVariant::List) {
        list = decoded.toList();
        return true;
    }
    // The JSON reader gives no value for an empty array.
    if (accept.isEmpty() && reply.simplified().replace(' ', QByteArray()) == "[]")
        return true;
    qWarning().noquote() << "Metadata::JSONClient:" << what << "is no list:" << Util::maskedJsonExcerpt(reply, 0);
    logLastError(scope, QStringLiteral("Invalid reply"));
    return false;
}

QString JSONClient::setThumbnail(int kind, int id, const QImage &image)
{
    if (image.isNull()) {
        qWarning() << "Metadata::JSONClient::setThumbnail - no picture to upload for" << thumbnailKindName(kind) << id;
        return QString();
    }
    return setThumbnail(kind, id, Util::imageToPng(image), QStringLiteral("image/png"));
}

QString JSONClient::setThumbnail(int kind, int id, const QByteArray &bytes, const QString &contentType)
{
    if (bytes.isEmpty()) {
        qWarning() << "Metadata::JSONClient::setThumbnail - no picture to upload for" << thumbnailKindName(kind) << id;
        return QString();
    }
    Util::JSONClientLastError scope(this);
    const QString path = QStringLiteral("/thumbnail/%1/%2").arg(thumbnailKindName(kind)).arg(id);
    QByteArray reply;
    // A repeated attempt carries the same key, so an upload whose answer was lost is not stored
    // twice.
    if (!doCreate(path, scope, bytes, reply, contentType))
        return QString();
    // Two reply forms are understood: the bare text "a.png" and the object {"thumbnail": "a.png"}
    // both give a.png.
    const QVariant value = Util::JSON::toVariant(reply);
    QString name;
    if (value.type() == QVariant::String)
        name = value.toString();
    else if (value.type() == QVariant::Map)
        name = value.toMap().value(QStringLiteral("thumbnail")).toString();
    if (name.isEmpty()) {
        qWarning() << "thumbnail id was empty!";
        qWarning() << "output:" << HttpLog::body(reply);
    }
    return name;
}

bool JSONClient::deleteWithItemErrors(const QString &path, Util::JSONClientLastError &scope)
{
    QByteArray reply;
    if (!doDeleteWithData(path, scope, QByteArray(), reply))
        return false;
    // A successful request can still hold failed items: {"4": {}, "5": {"error": "locked"}}
    // returns false with "locked" as the last error. A reply without items counts as success.
    const QVariantMap items = Util::JSON::toVariant(reply).toMap();
    QString errors;
    // Kept apart from the text, because an item with an empty "error" has failed as well.
    bool failed = false;
    for (const QVariant &item : items) {
        const QVariantMap map = item.toMap();
        const auto it = map.constFind(QStringLiteral("error"));
        if (it == map.constEnd())
            continue;
        failed = true;
        errors += it->toString();
    }
    if (failed)
        logLastError(scope, errors);
    return !failed;
}

// Sends the PUT even when no field is marked; a caller that wants to spare the request checks
// isModified first, as updateAssetData does.
bool JSONClient::putModified(const QString &path, Kelm::SystemData &record)
{
    Util::JSONClientLastError scope(this);
    QByteArray reply;
    if (!doPut(path, scope, Util::JSON::toJson(record.toJSON(Kelm::SystemData::ModifiedOnly)), reply))
        return false;
    record.clearModified();
    return true;
}

int JSONClient::postNew(const QString &path, Util::JSONClientLastError &scope, const QByteArray &body)
{
    QByteArray reply;
    if (!doCreate(path, scope, body, reply))
        return -1;
    // replyId also answers -1 for a reply that is no id, so callers have one value to test for
    // failure.
    return replyId(reply);
}

QList<Kelm::UserData> JSONClient::parseUsers(const QVariant &value)
{
    if (value.type() == QVariant::List)
        return readList<Kelm::UserData>(value.toList());
    // A single user that arrives without a list around it is wrapped, so callers handle one shape
    // only.
    return readList<Kelm::UserData>(QVariantList{ value });
}

} // namespace Metadata
