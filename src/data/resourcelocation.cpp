/*
 * Derives the folder of a resource from its type and two characters of its name, then joins the
 * parts into paths. For a proxy named "ab12.mov" the bucket is "12", urlFor() gives
 * "proxy-12/ab12.mov" and pathFor() gives "proxy/proxy-12/ab12.mov".
 */
#include "data/resourcelocation.h"

#include <QDebug>

namespace {

QString bucketOf(const QString &name)
{
    // The extension goes first, so that in "{uuid}.jpg" the closing brace is the last character
    // and the next step can cut both braces.
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    QString base = dot < 0 ? name : name.left(dot);
    if (base.startsWith(QLatin1Char('{')))
        base = base.mid(1, base.size() - 2);
    if (base.size() < 2) {
        qWarning() << "ResourceLocation: name too short to extract directory name";
        return QString();
    }
    // A uuid followed by a suffix ("-small") keeps the uuid's bucket.
    if (base.size() > 36 && base.at(36) == QLatin1Char('-'))
        return base.mid(34, 2);
    return base.right(2);
}

} // namespace

ResourceLocation::ResourceLocation(int type, const QString &name)
{
    // A name too short for a bucket leaves the folder empty, which relativePath() checks for.
    const QString bucket = bucketOf(name);
    if (!bucket.isEmpty())
        m_bucketFolder = typeName(type) + QLatin1Char('-') + bucket;
}

QString ResourceLocation::typeName(int type)
{
    switch (type) {
    case Proxy: return QStringLiteral("proxy");
    case Images: return QStringLiteral("images");
    case Aaf: return QStringLiteral("aaf");
    case Shared: return QStringLiteral("shared");
    case Asset: return QStringLiteral("asset");
    case Transcript: return QStringLiteral("transcript");
    default: break;
    }
    // An unknown type is only logged; the result is still a usable folder name, not an empty
    // string.
    qWarning() << "unknown ResourceType" << type;
    return QStringLiteral("unknown");
}

QString ResourceLocation::relativePath(int type, const QString &name)
{
    const QString folder = ResourceLocation(type, name).bucketFolder();
    if (folder.isEmpty())
        return QString();
    return typeName(type) + QLatin1Char('/') + folder;
}

QString ResourceLocation::pathFor(int type, const QString &name)
{
    return relativePath(type, name) + QLatin1Char('/') + name;
}

QString ResourceLocation::urlFor(int type, const QString &name)
{
    return ResourceLocation(type, name).bucketFolder() + QLatin1Char('/') + name;
}

QString ResourceLocation::forProxy(const QString &name)
{
    return urlFor(Proxy, name);
}
