#pragma once

#include "media/reader/urlopener.h"

namespace Cache {
class Cache;
}

//! Answers "http" URLs with a device on a proxy cache stack: the index stack
//! for URLs whose query says "index=true", the primary stack otherwise. Other
//! schemes go to the base opener.
class CacheUrlOpener : public Media::UrlOpener
{
public:
    CacheUrlOpener(Cache::Cache *primary, Cache::Cache *index);

    std::unique_ptr<QIODevice> createDevice(const QUrl &url) override;

    //! False for a path that could reach outside the proxy folders: a ".."
    //! segment, or "?" or "#" that arrived percent-encoded.
    static bool isSafeProxyPath(const QString &decodedPath);

private:
    Cache::Cache *m_primary;
    Cache::Cache *m_index;
};
