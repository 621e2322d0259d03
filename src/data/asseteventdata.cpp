#include "data/asseteventdata.h"

#include "data/enumtext_p.h"
#include "data/systemdata.h"

#include <QDebug>

namespace Kelm {

namespace {
const EnumText kTypes[] = {
    {0, "unknown"}, {1, "scan"}, {2, "ingest"}, {3, "upload"}, {4, "sync_create"}, {5, "transcode_create"},
    {7, "comment"}, {8, "sync_update"}, {9, "import"}, {10, "sent_to_site"}, {11, "deleted"}, {12, "copied"},
    {13, "moved"}, {14, "marker_added"}, {15, "marker_updated"}, {16, "marker_deleted"},
    {17, "log_entry_added"}, {18, "log_entry_updated"}, {19, "log_entry_deleted"}, {20, "project_added"},
    {21, "project_updated"}, {22, "project_deleted"}, {23, "project_contents_deleted"},
    {24, "project_entry_added"}, {25, "project_entry_deleted"}, {26, "transcode"}, {27, "playout"},
    {28, "download"}, {29, "proxy_download"}, {30, "sync_read"}, {31, "backedup"}, {32, "restored"},
    {33, "partial_restore"}, {34, "drag_and_drop"},
};
} // namespace

AssetEventData::AssetEventData(EventType type, int assetID, const QString &user, const QString &name,
                               const QString &comment, const QDateTime &time)
    : m_eventUuid(QUuid::createUuid()), m_assetID(assetID), m_eventType(type),
      m_time(time.isNull() ? SystemData::truncateToSeconds(QDateTime::currentDateTimeUtc()) : time), m_user(user),
      m_name(name), m_comment(comment)
{
}

AssetEventData::~AssetEventData() = default;

int AssetEventData::eventTypeFromString(const QString &text)
{
    bool found = false;
    const int type = enumFromText(kTypes, text, Unknown, &found);
    if (!found)
        qWarning() << "assetEventTypeFromString:unknown type" << text;
    return type;
}

QString AssetEventData::eventTypeToString(int type)
{
    if (const char *text = enumToText(kTypes, type))
        return QLatin1String(text);
    qWarning() << "unknown type of asset event" << type;
    return QStringLiteral("unknown");
}

QVariant AssetEventData::toJSON(int) const
{
    QVariantMap json;
    if (m_eventID != -1)
        json.insert(QStringLiteral("event_id"), m_eventID);
    if (!m_eventUuid.isNull())
        json.insert(QStringLiteral("event_uuid"), SystemData::uuidText(m_eventUuid));
    json.insert(QStringLiteral("event_type"), eventTypeToString(m_eventType));
    if (!m_time.isNull())
        json.insert(QStringLiteral("time"), SystemData::dateTimeToJSON(m_time));
    if (m_assetID != -1)
        json.insert(QStringLiteral("asset_id"), m_assetID);
    json.insert(QStringLiteral("user"), m_user);
    json.insert(QStringLiteral("comment"), m_comment);
    json.insert(QStringLiteral("name"), m_name);
    return json;
}

bool AssetEventData::fromJSON(const QVariant &json)
{
    const QVariantMap map = json.toMap();
    auto readText = [&map](const char *key, QString &out) {
        const auto it = map.constFind(QLatin1String(key));
        if (it != map.constEnd())
            out = it->toString();
    };
    m_eventID = SystemData::intFromJSON(map, QStringLiteral("event_id"));
    if (map.contains(QStringLiteral("event_uuid")))
        m_eventUuid = QUuid(map.value(QStringLiteral("event_uuid")).toString());
    m_assetID = SystemData::intFromJSON(map, QStringLiteral("asset_id"));
    m_eventType = eventTypeFromString(map.value(QStringLiteral("event_type")).toString());
    SystemData::readDateTime(map, QStringLiteral("time"), m_time);
    readText("user", m_user);
    readText("comment", m_comment);
    if (map.contains(QStringLiteral("comments"))) {
        qWarning() << "AssetEventData::fromJSON: use 'comment' rather than 'comments'";
        readText("comments", m_comment);
    }
    readText("name", m_name);
    return true;
}

} // namespace Kelm
