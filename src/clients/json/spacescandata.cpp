/*
 * Converts a scan request to and from a JSON map and a QDataStream. The JSON side writes
 * underscore keys, also reads dashed ones, fills in defaults for absent keys and can refuse its
 * input. The stream side is positional: both operators must name the same fields in the same order
 * and with the same widths. A new field has to be added by hand to each conversion that should
 * carry it.
 */
#include "clients/json/spacescandata.h"

#include "data/datastreamlist.h"

#include <QDebug>

SpaceScanData::~SpaceScanData() = default;

QVariant SpaceScanData::toJSON() const
{
    QVariantMap json;
    json.insert(QStringLiteral("mediaspaces"), mediaSpaces);
    json.insert(QStringLiteral("create_proxies"), createProxies);
    json.insert(QStringLiteral("create_editing_proxies"), createEditingProxies);
    json.insert(QStringLiteral("auto_delete"), autoDelete);
    json.insert(QStringLiteral("scan_type"), ScanMode::toDatabaseValue(scanType));
    // An absent start path reads back as empty text, so leaving it out loses nothing.
    if (!startPath.isEmpty())
        json.insert(QStringLiteral("start_path"), startPath);
    json.insert(QStringLiteral("recursive"), recursive);
    // Written only when true, because fromJSON() takes a missing key as false.
    if (alwaysCreate)
        json.insert(QStringLiteral("always_create"), true);
    if (!id.isNull())
        json.insert(QStringLiteral("id"), id.toString(QUuid::WithoutBraces));
    if (!user.isEmpty())
        json.insert(QStringLiteral("user"), user);
    return json;
}

bool SpaceScanData::fromJSON(const QVariant &value, QString *error)
{
    const QVariantMap map = value.toMap();
    if (map.isEmpty()) {
        if (error)
            *error = QStringLiteral("JSON was not a valid map");
        return false;
    }
    const QStringList spaces = map.value(QStringLiteral("mediaspaces")).toStringList();
    // Only leaves a message; reading goes on and can still return true. Callers must judge success
    // by the return value, not by whether the error text is empty.
    if (spaces.isEmpty() && error)
        *error = QStringLiteral(" no 'mediaspaces' specified");
    user.clear();
    if (map.contains(QStringLiteral("user")))
        user = map.value(QStringLiteral("user")).toString();
    formatVersion = 1;
    mediaSpaces = spaces;
    // The dashed keys of older senders first, so that the underscore key wins.
    auto readBool = [&map](const char *dashed, const char *underscore, bool fallback) {
        // With "auto-delete" true and "auto_delete" false the loop ends on false; with neither key
        // the fallback stands.
        bool result = fallback;
        for (const char *key : { dashed, underscore }) {
            const auto it = map.constFind(QString::fromLatin1(key));
            if (it != map.constEnd())
                result = it->toBool();
        }
        return result;
    };
    auto readText = [&map](const char *dashed, const char *underscore, const QString &fallback) {
        QString result = fallback;
        for (const char *key : { dashed, underscore }) {
            const auto it = map.constFind(QString::fromLatin1(key));
            if (it != map.constEnd())
                result = it->toString();
        }
        return result;
    };
    autoDelete = readBool("auto-delete", "auto_delete", false);
    alwaysCreate = readBool("always-create", "always_create", false);
    // Defaults to true like the member's initializer, so a request that does not mention proxies
    // still creates them.
    createProxies = readBool("create-proxies", "create_proxies", true);
    createEditingProxies = readBool("create-editing-proxies", "create_editing_proxies", false);
    scanType = ScanMode::fromDatabaseValue(readText("scan-type", "scan_type", ScanMode::toDatabaseValue(ScanMode::Normal)));
    startPath = readText("start-path", "start_path", QString());
    recursive = map.value(QStringLiteral("recursive"), true).toBool();
    // Cleared first so that a reused object does not keep an earlier id. The other fields have
    // already been replaced here, so a false return does not mean the object is unchanged.
    id = QUuid();
    if (map.contains(QStringLiteral("id"))) {
        id = QUuid(map.value(QStringLiteral("id")).toString());
        if (id.isNull()) {
            qWarning() << "SpaceScanData: Bad UUID 'id' in JSON";
            return false;
        }
    }
    return true;
}

QDataStream &operator<<(QDataStream &stream, const SpaceScanData &scan)
{
    // The count goes out as a qint32 ahead of the strings, because the reader takes them back as
    // one counted list.
    stream << scan.formatVersion << qint32(scan.mediaSpaces.size());
    for (const QString &space : scan.mediaSpaces)
        stream << space;
    return stream << scan.autoDelete << scan.createProxies << scan.createEditingProxies << qint32(scan.scanType)
                  << scan.user << scan.id << scan.startPath << scan.recursive;
}

QDataStream &operator>>(QDataStream &stream, SpaceScanData &scan)
{
    qint32 type = 0;
    QList<QString> spaces;
    stream >> scan.formatVersion;
    // The 4 is the least a streamed QString takes up: its length field.
    Kelm::DataStream::readList(stream, spaces, 4, "SpaceScanData");
    scan.mediaSpaces = spaces;
    stream >> scan.autoDelete >> scan.createProxies >> scan.createEditingProxies >> type >> scan.user >> scan.id
        >> scan.startPath >> scan.recursive;
    scan.scanType = ScanMode::Value(type);
    return stream;
}
