#include "standin/searchservice.h"

#include "standin/siteaccess.h"
#include "standin/sitedatabase.h"
#include "support/httpstandin.h"
#include "util/json.h"

#include <QDateTime>
#include <QUrlQuery>

#include <algorithm>
#include <limits>

namespace StandIn {

namespace {

using Reply = TestSupport::HttpStandInReply;
using TestSupport::HttpStandIn;

// Kept searches beyond this many drop the oldest.
constexpr int maxCachedSearches = 64;
constexpr int maxTreeDepth = 32;
constexpr int defaultPage = 50;
constexpr int maxPage = 1000;

Reply error(int status, const QString &text)
{
    return HttpStandIn::json(QVariantMap{ { QStringLiteral("error"), text } }, status);
}

//! The texts of a record a filter looks at: each key with its text value.
void collectTexts(const QVariantMap &map, QVariantMap &texts, int depth = 0)
{
    for (auto it = map.constBegin(); it != map.constEnd(); ++it) {
        if (it.value().type() == QVariant::Map && depth < 3)
            collectTexts(it.value().toMap(), texts, depth + 1);
        else if (it.value().canConvert<QString>() && it.value().type() != QVariant::List)
            texts.insert(it.key(), it.value().toString());
    }
}

bool filterMatches(const QVariantMap &filter, const QVariantMap &texts)
{
    const QString wanted = filter.value(QStringLiteral("search")).toString();
    const QVariant field = filter.value(QStringLiteral("field"));
    const QString fieldName = field.type() == QVariant::Map ? field.toMap().value(QStringLiteral("name")).toString()
                                                             : field.toString();
    const QString match = filter.value(QStringLiteral("match")).toString();
    bool found = wanted.isEmpty();
    if (!found) {
        if (texts.contains(fieldName)) {
            found = texts.value(fieldName).toString().contains(wanted, Qt::CaseInsensitive);
        } else {
            for (const QVariant &text : texts) {
                if (text.toString().contains(wanted, Qt::CaseInsensitive)) {
                    found = true;
                    break;
                }
            }
        }
    }
    return match.contains(QLatin1String("not")) ? !found : found;
}

bool nodeMatches(const QVariantMap &node, const QVariantMap &texts, int depth)
{
    if (depth > maxTreeDepth)
        return false;
    const QString combine = node.value(QStringLiteral("combine")).toString().toLower();
    const bool any = combine == QLatin1String("or") || combine == QLatin1String("any");
    QList<bool> outcomes;
    for (const QVariant &filter : node.value(QStringLiteral("filters")).toList())
        outcomes.append(filterMatches(filter.toMap(), texts));
    for (const QVariant &child : node.value(QStringLiteral("children")).toList())
        outcomes.append(nodeMatches(child.toMap(), texts, depth + 1));
    if (outcomes.isEmpty())
        return true;
    if (any)
        return outcomes.contains(true);
    return !outcomes.contains(false);
}

int boundedNumber(const QString &text, int fallback, int low, int high)
{
    bool ok = false;
    const qlonglong value = text.toLongLong(&ok);
    if (!ok)
        return fallback;
    return int(qBound<qlonglong>(low, value, high));
}

} // namespace

SearchService::SearchService(SiteDatabase &database, SiteAccess &access) : m_database(database), m_access(access) {}

void SearchService::addTo(HttpStandIn &server)
{
    for (const char *method : { "GET", "POST", "PUT", "DELETE" })
        server.addRoute(method, "/*", [this](const TestSupport::HttpStandInRequest &request) { return handle(request); });
}

QVariantList SearchService::search(const QVariantMap &tree)
{
    struct Source
    {
        const char *collection;
        const char *idKey;
        const char *nameKey;
    };
    static const Source sources[] = {
        { "clips", "clip_id", "clip_name" },
        { "log_entries", "log_entry_id", "name" },
        { "sequence_markers", "sequence_marker_id", "name" },
        { "sequences", "sequence_id", "name" },
    };
    QVariantList results;
    for (const Source &source : sources) {
        for (const QVariantMap &record : m_database.all(QLatin1String(source.collection))) {
            QVariantMap texts;
            collectTexts(record, texts);
            if (!nodeMatches(tree, texts, 0))
                continue;
            QVariantMap result;
            result.insert(QLatin1String(source.idKey), record.value(QLatin1String(source.idKey)));
            for (const char *key : { "capture_id", "sequence_id" }) {
                if (record.contains(QLatin1String(key)))
                    result.insert(QLatin1String(key), record.value(QLatin1String(key)));
            }
            result.insert(QStringLiteral("data"), record);
            const QString name = texts.value(QLatin1String(source.nameKey)).toString();
            if (!name.isEmpty())
                result.insert(QStringLiteral("name"), name);
            const QString comment = record.value(QStringLiteral("comment")).toString();
            if (!comment.isEmpty())
                result.insert(QStringLiteral("comment"), comment);
            results.append(result);
        }
    }
    return results;
}

Reply SearchService::handle(const TestSupport::HttpStandInRequest &request)
{
    const int queryAt = request.target.indexOf('?');
    const QByteArray path = queryAt < 0 ? request.target : request.target.left(queryAt);
    const QUrlQuery query(QString::fromUtf8(queryAt < 0 ? QByteArray() : request.target.mid(queryAt + 1)));
    if (path == "/ping")
        return HttpStandIn::json(QVariantMap{ { QStringLiteral("server_time"),
                                                QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs) } });
    if (m_access.caller(request).isEmpty())
        return SiteAccess::refused();
    const bool stream = request.header("Accept").contains("application/x-qvariant");
    auto answer = [stream](const QVariant &value) {
        return stream ? HttpStandIn::qvariant(value) : HttpStandIn::json(value);
    };
    QVariantMap tree;
    if (!request.body.isEmpty()) {
        const QVariant body = Util::JSON::toVariant(request.body);
        if (body.type() != QVariant::Map)
            return error(400, QStringLiteral("Invalid search"));
        tree = body.toMap();
    }
    if ((path == "/search" || path == "/search/") && request.method == "GET")
        return answer(search(tree));
    if (path == "/search/cached" && request.method == "POST") {
        const QVariantList results = search(tree);
        const QUuid id = QUuid::createUuid();
        {
            QMutexLocker lock(&m_mutex);
            m_cache.insert(id, results);
            m_cacheOrder.append(id);
            while (m_cacheOrder.size() > maxCachedSearches)
                m_cache.remove(m_cacheOrder.takeFirst());
        }
        return answer(QVariantMap{ { QStringLiteral("results"), results.size() },
                                   { QStringLiteral("cache_id"), id.toString(QUuid::WithoutBraces) } });
    }
    if (!path.startsWith("/search/cached/"))
        return error(404, QStringLiteral("Not found"));
    const QUuid id(QString::fromLatin1(path.mid(int(qstrlen("/search/cached/")))));
    QMutexLocker lock(&m_mutex);
    if (id.isNull() || !m_cache.contains(id))
        return error(404, QStringLiteral("No such search"));
    if (request.method == "DELETE") {
        m_cache.remove(id);
        m_cacheOrder.removeAll(id);
        return HttpStandIn::json(QVariantMap());
    }
    if (request.method != "GET")
        return error(405, QStringLiteral("Method not allowed"));
    QVariantList results = m_cache.value(id);
    lock.unlock();
    const QString sortBy = query.queryItemValue(QStringLiteral("sort_by"), QUrl::FullyDecoded);
    const bool descending = query.queryItemValue(QStringLiteral("sort_order")) == QLatin1String("descending");
    if (!sortBy.isEmpty()) {
        std::stable_sort(results.begin(), results.end(), [&](const QVariant &a, const QVariant &b) {
            QVariantMap ta;
            QVariantMap tb;
            collectTexts(a.toMap(), ta);
            collectTexts(b.toMap(), tb);
            return ta.value(sortBy).toString() < tb.value(sortBy).toString();
        });
    }
    if (descending)
        std::reverse(results.begin(), results.end());
    const int start = boundedNumber(query.queryItemValue(QStringLiteral("start")), 0, 0,
                                    std::numeric_limits<int>::max());
    const int count = boundedNumber(query.queryItemValue(QStringLiteral("max_results")), defaultPage, 1, maxPage);
    const QVariantList page = start < results.size() ? results.mid(start, count) : QVariantList();
    return answer(QVariantMap{ { QStringLiteral("cache_id"), id.toString(QUuid::WithoutBraces) },
                               { QStringLiteral("complete"), true },
                               { QStringLiteral("total"), results.size() },
                               { QStringLiteral("start"), start },
                               { QStringLiteral("range"), page.size() },
                               { QStringLiteral("results"), page } });
}

} // namespace StandIn
