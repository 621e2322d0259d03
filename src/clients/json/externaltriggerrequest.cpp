#include "clients/json/externaltriggerrequest.h"

#include "data/filelocationdata.h"

#include "util/variantnumber.h"

#include <limits>

namespace Automation {

namespace {

qint32 int32Of(const QVariant &value)
{
    return qint32(Util::variantToBoundedInteger(value, std::numeric_limits<qint32>::min(),
                                                std::numeric_limits<qint32>::max(), 0));
}

QString uuidText(const QUuid &uuid)
{
    return uuid.toString(QUuid::WithoutBraces);
}

} // namespace

ExternalTriggerContext::~ExternalTriggerContext() = default;

void ExternalTriggerContext::setLocation(const Kelm::LocationData &location)
{
    locationDatabaseId = location.mediaSpaceLocationID();
    mediaSpaceUniqueId = location.mediaSpaceUuid();
    mediaSpaceFolder = location.directory();
    mediaSpacePath = location.userpath();
}

bool ExternalTriggerContext::isEmpty() const
{
    return locationDatabaseId < 1 && mediaSpaceDatabaseId < 1 && mediaSpaceFolder.isEmpty()
        && mediaSpacePath.isEmpty() && mediaSpaceUniqueId.isNull();
}

QVariant ExternalTriggerContext::toJSON() const
{
    QVariantMap map;
    if (locationDatabaseId > 0)
        map.insert(QStringLiteral("location_db_id"), locationDatabaseId);
    if (mediaSpaceDatabaseId >= 1)
        map.insert(QStringLiteral("media_space_db_id"), mediaSpaceDatabaseId);
    else if (!mediaSpaceUniqueId.isNull())
        map.insert(QStringLiteral("media_space_unique_id"), uuidText(mediaSpaceUniqueId));
    if (!mediaSpaceFolder.isNull())
        map.insert(QStringLiteral("media_space_folder"), mediaSpaceFolder);
    if (!mediaSpacePath.isEmpty())
        map.insert(QStringLiteral("media_space_path"), mediaSpacePath);
    return map;
}

void ExternalTriggerContext::fromJSON(const QVariant &json)
{
    locationDatabaseId = -1;
    mediaSpaceDatabaseId = -1;
    mediaSpaceUniqueId = QUuid();
    mediaSpaceFolder.clear();
    mediaSpacePath.clear();
    const QVariantMap map = json.toMap();
    if (map.contains(QStringLiteral("location_db_id")))
        locationDatabaseId = int32Of(map.value(QStringLiteral("location_db_id")));
    if (map.contains(QStringLiteral("media_space_db_id")))
        mediaSpaceDatabaseId = int32Of(map.value(QStringLiteral("media_space_db_id")));
    if (map.contains(QStringLiteral("media_space_unique_id")))
        mediaSpaceUniqueId = QUuid(map.value(QStringLiteral("media_space_unique_id")).toString());
    if (map.contains(QStringLiteral("media_space_folder")))
        mediaSpaceFolder = map.value(QStringLiteral("media_space_folder")).toString();
    if (map.contains(QStringLiteral("media_space_path")))
        mediaSpacePath = map.value(QStringLiteral("media_space_path")).toString();
}

bool ExternalTriggerRequest::isValid() const
{
    return Search::Result::isValid() || !mediaSpaceUniqueId.isNull();
}

QVariant ExternalTriggerRequest::toJSON() const
{
    QVariantMap map = Search::Result::toJSON().toMap();
    if (!mediaSpaceUniqueId.isNull())
        map.insert(QStringLiteral("media_space_unique_id"), uuidText(mediaSpaceUniqueId));
    if (!context.isEmpty())
        map.insert(QStringLiteral("context"), context.toJSON());
    return map;
}

bool ExternalTriggerRequest::fromJSON(const QVariant &json)
{
    if (!Search::Result::fromJSON(json))
        return false;
    const QVariantMap map = json.toMap();
    if (map.contains(QStringLiteral("media_space_unique_id")))
        mediaSpaceUniqueId = QUuid(map.value(QStringLiteral("media_space_unique_id")).toString());
    if (map.contains(QStringLiteral("context")))
        context.fromJSON(map.value(QStringLiteral("context")));
    return true;
}

} // namespace Automation
