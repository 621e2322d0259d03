#include "player/cachefilestamp.h"

#include "util/json.h"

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
    Util::JSON::ParseError error;
    const QVariant value = Util::JSON::toVariant(json, &error);
    if (error.failed() || value.userType() != QMetaType::QVariantMap)
        return FileStamp();
    const QVariantMap o = value.toMap();
    // Only text counts: a number or a list in a field is no stamp.
    const auto text = [&o](const char *name) {
        const QVariant field = o.value(QLatin1String(name));
        return field.userType() == QMetaType::QString ? field.toString() : QString();
    };
    FileStamp s;
    bool ok = false;
    s.size = text("size").toLongLong(&ok);
    if (!ok || s.size < 0)
        return FileStamp();
    s.server = text("server");
    s.path = text("path");
    const QString modified = text("modified");
    if (!plainStampText(s.server) || !plainStampText(s.path) || !plainStampText(modified))
        return FileStamp();
    s.modified = modified.toLatin1();
    return s.isValid() ? s : FileStamp();
}

} // namespace Cache
