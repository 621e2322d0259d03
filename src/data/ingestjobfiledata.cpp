/*
 * Converts the file sets and timecodes of one source clip to and from a JSON map. Both directions
 * walk a small table that pairs a key with a file set, so a new file set needs an entry in both.
 */
#include "data/ingestjobfiledata.h"

#include "data/ingestjson_p.h"

namespace Ingest {

bool JobFileData::fromJSON(const QVariant &value)
{
    const QVariantMap map = value.toMap();
    json::readInt(map, "clip_id", clipId);
    // The table holds pointers to the members, so the loop fills this object directly. A file set
    // whose key is absent keeps its earlier content.
    const QList<QPair<const char *, Media::OpenSpec *>> specs{ { "files", &files },
                                                              { "client_paths", &clientPaths },
                                                              { "client_proxy_paths", &clientProxyPaths } };
    for (const auto &spec : specs) {
        if (map.contains(json::key(spec.first)))
            spec.second->fromVariant(map.value(json::key(spec.first)));
    }
    json::readTimecode(map, "start", start);
    json::readTimecode(map, "in", in);
    json::readTimecode(map, "out", out);
    return true;
}

QVariant JobFileData::toJSON() const
{
    QVariantMap map;
    if (clipId > 0)
        map.insert(QStringLiteral("clip_id"), clipId);
    const QList<QPair<const char *, const Media::OpenSpec *>> specs{ { "files", &files },
                                                                    { "client_paths", &clientPaths },
                                                                    { "client_proxy_paths", &clientProxyPaths } };
    for (const auto &spec : specs) {
        // The primary entry decides for the whole file set: without a valid one the key is left
        // out.
        if (spec.second->primary().isValid())
            map.insert(json::key(spec.first), spec.second->toVariant());
    }
    json::writeTimecode(map, "start", start);
    json::writeTimecode(map, "in", in);
    json::writeTimecode(map, "out", out);
    return map;
}

} // namespace Ingest
