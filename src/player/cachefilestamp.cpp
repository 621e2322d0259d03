#include "player/cachefilestamp.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace Cache {

QByteArray FileStamp::toJson() const
{
    QJsonObject o;
    o.insert(QStringLiteral("server"), server);
    o.insert(QStringLiteral("path"), path);
    o.insert(QStringLiteral("size"), QString::number(size));
    o.insert(QStringLiteral("modified"), QString::fromLatin1(modified));
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

FileStamp FileStamp::fromJson(const QByteArray &json)
{
    const QJsonDocument doc = QJsonDocument::fromJson(json);
    if (!doc.isObject())
        return FileStamp();
    const QJsonObject o = doc.object();
    FileStamp s;
    bool ok = false;
    s.size = o.value(QStringLiteral("size")).toString().toLongLong(&ok);
    if (!ok || s.size < 0)
        return FileStamp();
    s.server = o.value(QStringLiteral("server")).toString();
    s.path = o.value(QStringLiteral("path")).toString();
    s.modified = o.value(QStringLiteral("modified")).toString().toLatin1();
    return s.isValid() ? s : FileStamp();
}

} // namespace Cache
