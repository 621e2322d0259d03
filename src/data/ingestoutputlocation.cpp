/*
 * Turns a storage location into a variant map and back, and normalises the folder text on the way
 * in. Reading passes the directory through the clean-up, while writing sends the member as it
 * stands, so a folder assigned directly goes out unchanged.
 */
#include "data/ingestoutputlocation.h"

#include "data/ingestjson_p.h"

namespace Ingest {

QString OutputLocation::cleanDirectory(const QString &directory)
{
    QString text = directory.trimmed();
    // Backslashes go first because the steps below look for "/" alone. For example, "\~media\a:b\"
    // becomes "/~media/a:b/", then "/-media/a-b/", and ends as "-media/a-b/".
    text.replace(QLatin1Char('\\'), QLatin1Char('/'));
    for (const QChar c : { ':', '*', '|', '?', '"', '<', '>' })
        text.replace(c, QLatin1Char('-'));
    for (int i = 0; i < text.size(); ++i) {
        if (text.at(i) == QLatin1Char('~') && (i == 0 || text.at(i - 1) == QLatin1Char('/')))
            text[i] = QLatin1Char('-');
    }
    while (text.startsWith(QLatin1Char('/')))
        text.remove(0, 1);
    while (text.endsWith(QLatin1Char('/')))
        text.chop(1);
    return text.isEmpty() ? text : text + QLatin1Char('/');
}

bool OutputLocation::fromJSON(const QVariant &value)
{
    *this = OutputLocation();
    const QVariantMap map = value.toMap();
    mediaSpaceUuid = json::uuid(map, "media_space_id");
    json::readInt(map, "media_space_database_id", mediaSpaceDatabaseId);
    mediaSpaceName = map.value(QStringLiteral("media_space_name")).toString();
    directory = cleanDirectory(map.value(QStringLiteral("directory")).toString());
    fileName = map.value(QStringLiteral("filename")).toString();
    // The flag records that the key was there, which lets the writer tell an explicit false from
    // no value.
    hasUpdatePmr = json::readBool(map, "update_pmr", updatePmr);
    return true;
}

QVariant OutputLocation::toJSON() const
{
    QVariantMap map;
    json::writeUuid(map, "media_space_id", mediaSpaceUuid);
    if (mediaSpaceDatabaseId > 0)
        map.insert(QStringLiteral("media_space_database_id"), mediaSpaceDatabaseId);
    if (!mediaSpaceName.isEmpty())
        map.insert(QStringLiteral("media_space_name"), mediaSpaceName);
    map.insert(QStringLiteral("directory"), directory);
    map.insert(QStringLiteral("filename"), fileName);
    if (hasUpdatePmr)
        map.insert(QStringLiteral("update_pmr"), updatePmr);
    return map;
}

} // namespace Ingest
