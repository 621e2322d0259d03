#include "support/searchroutes.h"

#include "support/httpstandin.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QUrlQuery>

#include <algorithm>
#include <limits>
#include <numeric>

namespace TestSupport {

namespace {

HttpStandInReply error(int status, const QString &text)
{
    return HttpStandIn::json(QVariantMap{ { QStringLiteral("error"), text } }, status);
}

HttpStandInReply answer(const QVariant &value, bool stream)
{
    return stream ? HttpStandIn::qvariant(value) : HttpStandIn::json(value);
}

// A missing number takes the default; one out of range is clamped; text that is
// no number is refused.
bool boundedNumber(const QUrlQuery &query, const QString &key, int fallback, int low, int high, int *value)
{
    if (!query.hasQueryItem(key)) {
        *value = fallback;
        return true;
    }
    bool ok = false;
    const qlonglong number = query.queryItemValue(key).toLongLong(&ok);
    *value = int(qBound<qlonglong>(low, number, high));
    return ok;
}

// Nothing sorts first, then numbers, then texts without regard to case.
int keyRank(const QVariant &key)
{
    if (!key.isValid() || key.isNull())
        return 0;
    switch (int(key.type())) {
    case QVariant::Int:
    case QVariant::UInt:
    case QVariant::LongLong:
    case QVariant::ULongLong:
    case QVariant::Double:
        return 1;
    default:
        return 2;
    }
}

bool keyLess(const QVariant &a, const QVariant &b)
{
    const int rankA = keyRank(a);
    const int rankB = keyRank(b);
    if (rankA != rankB)
        return rankA < rankB;
    if (rankA == 1)
        return a.toDouble() < b.toDouble();
    if (rankA == 2)
        return a.toString().compare(b.toString(), Qt::CaseInsensitive) < 0;
    return false;
}

QVector<int> ascendingOrder(const SearchHits &hits, const QString &by)
{
    QVector<int> order(hits.size());
    std::iota(order.begin(), order.end(), 0);
    if (by.isEmpty())
        return order;
    QVector<QVariant> keys(hits.size());
    for (int index = 0; index < hits.size(); ++index)
        keys[index] = hits.sortKey(index, by);
    // Ties keep the search's order, so every page of one order is disjoint.
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return keyLess(keys.at(a), keys.at(b)); });
    return order;
}

} // namespace

SearchRoutes::SearchRoutes(Searcher searcher) : m_searcher(std::move(searcher)) {}

bool SearchRoutes::isRangeRequest(const HttpStandInRequest &request, const QByteArray &prefix)
{
    return request.method == "GET" && request.target.startsWith(prefix + "/cached/");
}

void SearchRoutes::setSetting(const QString &sectionAndKey, const QVariant &value)
{
    QMutexLocker lock(&m_mutex);
    m_settings.insert(sectionAndKey, value);
}

int SearchRoutes::cachedSearches() const
{
    QMutexLocker lock(&m_mutex);
    return m_caches.size();
}

HttpStandInReply SearchRoutes::handle(const HttpStandInRequest &request, const QByteArray &prefix, bool complete,
                                      bool withHits)
{
    const int queryAt = request.target.indexOf('?');
    const QByteArray fullPath = queryAt < 0 ? request.target : request.target.left(queryAt);
    const QByteArray query = queryAt < 0 ? QByteArray() : request.target.mid(queryAt + 1);
    if (!fullPath.startsWith(prefix))
        return error(404, QStringLiteral("Not found"));
    const QByteArray path = fullPath.mid(prefix.size());
    const bool stream = request.header("Accept").contains("application/x-qvariant");

    const int settingsAt = path.indexOf("/settings/");
    if (settingsAt >= 0 && request.method == "GET") {
        const QString key = QString::fromUtf8(path.mid(settingsAt + int(qstrlen("/settings/"))));
        QMutexLocker lock(&m_mutex);
        if (!m_settings.contains(key))
            return error(404, QStringLiteral("No such setting"));
        return HttpStandIn::json(m_settings.value(key));
    }

    const bool direct = (path.isEmpty() || path == "/") && request.method == "GET";
    const bool create = path == "/cached" && request.method == "POST";
    if (direct || create) {
        QVariantMap tree;
        if (!request.body.trimmed().isEmpty()) {
            QJsonParseError parsed;
            const QJsonDocument document = QJsonDocument::fromJson(request.body, &parsed);
            if (parsed.error != QJsonParseError::NoError || !document.isObject())
                return error(400, QStringLiteral("Invalid search"));
            tree = document.object().toVariantMap();
        }
        QString why;
        const std::shared_ptr<const SearchHits> hits = m_searcher(tree, &why);
        if (!hits)
            return error(400, why);
        if (direct) {
            QVariantList list;
            list.reserve(hits->size());
            for (int index = 0; index < hits->size(); ++index)
                list << hits->hit(index);
            return answer(list, stream);
        }
        auto cache = std::make_shared<Cache>();
        cache->hits = hits;
        const QUuid id = QUuid::createUuid();
        {
            QMutexLocker lock(&m_mutex);
            m_caches.insert(id, cache);
            m_cacheOrder.append(id);
            while (m_cacheOrder.size() > maxCachedSearches)
                m_caches.remove(m_cacheOrder.takeFirst());
        }
        return answer(QVariantMap{ { QStringLiteral("results"), hits->size() },
                                   { QStringLiteral("cache_id"), id.toString(QUuid::WithoutBraces) } },
                      stream);
    }

    if (!path.startsWith("/cached/"))
        return error(404, QStringLiteral("Not found"));
    const QUuid id(QString::fromLatin1(path.mid(int(qstrlen("/cached/")))));
    if (request.method == "DELETE") {
        QMutexLocker lock(&m_mutex);
        if (id.isNull() || !m_caches.remove(id))
            return error(404, QStringLiteral("No such search"));
        m_cacheOrder.removeAll(id);
        return HttpStandIn::json(QVariantMap());
    }
    if (request.method != "GET")
        return error(405, QStringLiteral("Method not allowed"));
    return page(id, query, stream, complete, withHits);
}

HttpStandInReply SearchRoutes::page(const QUuid &id, const QByteArray &queryText, bool stream, bool complete,
                                    bool withHits)
{
    std::shared_ptr<Cache> cache;
    {
        QMutexLocker lock(&m_mutex);
        cache = id.isNull() ? nullptr : m_caches.value(id);
    }
    if (!cache)
        return error(404, QStringLiteral("No such search"));
    const QUrlQuery query(QString::fromUtf8(queryText));
    const QString order = query.queryItemValue(QStringLiteral("sort_order"));
    if (!order.isEmpty() && order != QLatin1String("ascending") && order != QLatin1String("descending"))
        return error(400, QStringLiteral("Unknown sort order: %1").arg(order));
    const bool descending = order == QLatin1String("descending");
    const QString sortBy = query.queryItemValue(QStringLiteral("sort_by"), QUrl::FullyDecoded);
    int start = 0;
    int count = 0;
    if (!boundedNumber(query, QStringLiteral("start"), 0, 0, std::numeric_limits<int>::max(), &start)
        || !boundedNumber(query, QStringLiteral("max_results"), defaultPage, 1, maxPage, &count))
        return error(400, QStringLiteral("Invalid start or max_results"));

    const SearchHits &hits = *cache->hits;
    QVector<int> ascending;
    {
        QMutexLocker lock(&m_mutex);
        if (cache->sortBy == sortBy && cache->order.size() == hits.size())
            ascending = cache->order;
    }
    if (ascending.size() != hits.size()) {
        ascending = ascendingOrder(hits, sortBy);
        QMutexLocker lock(&m_mutex);
        cache->sortBy = sortBy;
        cache->order = ascending;
    }
    const int total = hits.size();
    QVariantList results;
    for (int at = start; withHits && at < total && at - start < count; ++at)
        results << hits.hit(ascending.at(descending ? total - 1 - at : at));
    return answer(QVariantMap{ { QStringLiteral("cache_id"), id.toString(QUuid::WithoutBraces) },
                               { QStringLiteral("complete"), complete },
                               { QStringLiteral("total"), total },
                               { QStringLiteral("start"), start },
                               { QStringLiteral("range"), results.size() },
                               { QStringLiteral("results"), results } },
                  stream);
}

} // namespace TestSupport
