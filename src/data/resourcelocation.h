#pragma once

#include <QString>

//! The bucketed path of a named resource of the metadata service: a folder per
//! resource type and below it a folder named after two characters of the uuid.
class ResourceLocation
{
public:
    enum ResourceType { Proxy = 1, Images = 2, Aaf = 3, Shared = 4, Asset = 5, Transcript = 6 };

    ResourceLocation(int type, const QString &name);

    QString bucketFolder() const { return m_bucketFolder; }

    static QString typeName(int type);
    static QString relativePath(int type, const QString &name);
    static QString pathFor(int type, const QString &name);
    static QString urlFor(int type, const QString &name);
    static QString forProxy(const QString &name);

private:
    QString m_bucketFolder;
};
