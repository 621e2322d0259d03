// Users, asset events and shared resources of the metadata client.

#include "clients/json/metadatajsonclient_p.h"

#include "util/json.h"

namespace Metadata {

QList<Kelm::UserData> JSONClient::getAllUsersBasicDetails()
{
    Util::JSONClientLastError scope(this);
    QByteArray reply;
    if (!doGet(QStringLiteral("/users?details=basic"), scope, reply))
        return {};
    return parseUsers(Util::JSON::toVariant(reply));
}

Kelm::UserData JSONClient::getUserByName(const QString &userName)
{
    Util::JSONClientLastError scope(this);
    return getRecord<Kelm::UserData>(
        QStringLiteral("/users?") + encodedQuery({ { QStringLiteral("username"), userName } }), scope);
}

bool JSONClient::updateUser(Kelm::UserData &user)
{
    using User = Kelm::UserAndGroupData;
    if (user.isFieldModified(User::ThumbnailField) && !user.thumbnailImage().isNull()) {
        const QString name = setThumbnail(UserThumbnail, user.userID(), user.thumbnailImage());
        // A picture the server did not take fails the update, the fields
        // unsent: the caller's record of the last request is then the upload's,
        // and a success never stands for a picture that was not stored.
        if (name.isEmpty())
            return false;
        user.setThumbnail(name);
        // The upload attached the picture; the name is not sent.
        user.unmarkModified(User::ThumbnailField);
    }
    return putModified(idPath("/users/%1", user.userID()), user);
}

bool JSONClient::addAssetEvent(Kelm::AssetEventData &event)
{
    Util::JSONClientLastError scope(this);
    return postEvents(idPath("/assets/%1/events", event.assetID()), scope, event, 0);
}

bool JSONClient::postEvents(const QString &path, Util::JSONClientLastError &scope, Kelm::AssetEventData &event,
                            int flags)
{
    QByteArray reply;
    if (!doCreate(path, scope, Util::JSON::toJson(event.toJSON(flags)), reply))
        return false;
    Kelm::AssetEventData stored;
    stored.fromJSON(Util::JSON::toVariant(reply));
    // An answer without a known event type is no stored event: the caller's
    // event stays as it was.
    if (!stored.hasEventType())
        return false;
    event = stored;
    return true;
}

bool JSONClient::createSharedResource(Kelm::SharedResourceData &resource)
{
    Util::JSONClientLastError scope(this);
    QByteArray reply;
    if (!doCreate(QStringLiteral("/shared_resources"), scope, Util::JSON::toJson(resource.toJSON(0)), reply))
        return false;
    // Read into a copy, so that a broken reply leaves the caller's record whole.
    Kelm::SharedResourceData stored = resource;
    if (!stored.fromJSON(Util::JSON::toVariant(reply)))
        return false;
    resource = stored;
    return true;
}

Kelm::SharedResourceData JSONClient::getSharedResource(int id)
{
    Util::JSONClientLastError scope(this);
    if (id < 1)
        return Kelm::SharedResourceData();
    return readOne<Kelm::SharedResourceData>(idPath("/shared_resources/%1", id), scope, true);
}

bool JSONClient::updateSharedResource(Kelm::SharedResourceData &resource)
{
    return putModified(idPath("/shared_resources/%1", resource.id()), resource);
}

bool JSONClient::deleteSharedResource(const Kelm::SharedResourceData &resource)
{
    Util::JSONClientLastError scope(this);
    return doDelete(idPath("/shared_resources/%1", resource.id()), scope);
}

} // namespace Metadata
