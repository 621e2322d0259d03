#include "player/cachefilestamp.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace Cache {

namespace {

// JSON text cuts strings at a NUL; a stamp holding control characters would
// not read back as written.
bool plainStampText(const QString &text)
{
    for (const QChar c : text) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            return false;
    }
    return true;
}

} // namespace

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
    const QString modified = o.value(QStringLiteral("modified")).toString();
    if (!plainStampText(s.server) || !plainStampText(s.path) || !plainStampText(modified))
        return FileStamp();
    s.modified = modified.toLatin1();
    return s.isValid() ? s : FileStamp();
}

} // namespace Cache
