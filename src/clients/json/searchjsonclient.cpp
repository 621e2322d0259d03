#include "clients/json/searchjsonclient.h"

#include "services/servicekind.h"
#include "util/json.h"
#include "util/variantnumber.h"

#include <QUrl>

#include <limits>

namespace Search {

namespace {

QString cachePath(const QUuid &cacheId)
{
    return QStringLiteral("/cached/%1").arg(cacheId.toString(QUuid::WithoutBraces));
}

} // namespace

JSONClient::JSONClient(const Kelm::UserData &user) : Kelm::JSONClient(ServiceKind::Search, user.credentials()) {}

JSONClient::~JSONClient() = default;

QString JSONClient::transport() const
{
    return allowsDataStream() ? qvariantType() : QString();
}

bool JSONClient::search(const Description &description, QList<Result> &results)
{
    Util::JSONClientLastError scope(this);
    results.clear();
    const QString accept = transport();
    QByteArray reply;
    if (!doGetWithData(QString(), scope, Util::JSON::toJson(description.root.toJSON(0)), reply, accept))
        return false;
    const QVariant list = fromDataStream(reply, accept);
    if (list.userType() != QMetaType::QVariantList) {
        refuseReply(scope, QStringLiteral("Search::JSONClient::search - the reply is no list of hits"));
        return false;
    }
    for (const QVariant &element : list.toList()) {
        Result result;
        result.fromJSON(element);
        results.append(result);
    }
    return true;
}

bool JSONClient::createCachedSearch(const Description &description, ResultPage &page)
{
    Util::JSONClientLastError scope(this);
    page = ResultPage();
    const QString accept = transport();
    const QString type = accept.isEmpty() ? QStringLiteral("application/json") : accept;
    QByteArray reply;
    if (!doCreate(QStringLiteral("/cached"), scope, Util::JSON::toJson(description.root.toJSON(0)), reply, type,
                  type))
        return false;
    const QVariantMap map = fromDataStream(reply, accept).toMap();
    // A count that is no number or does not fit is no count at all.
    qint64 total = 0;
    if (!Util::variantToInteger(map.value(QStringLiteral("results")), total) || total < 0
        || total > std::numeric_limits<qint32>::max()) {
        refuseReply(scope, QStringLiteral("Search::JSONClient::createCachedSearch - no count of hits"));
        return false;
    }
    page.total = int(total);
    if (page.total > 0) {
        page.cacheId = QUuid(map.value(QStringLiteral("cache_id")).toString());
        if (page.cacheId.isNull()) {
            refuseReply(scope, QStringLiteral("Search::JSONClient::createCachedSearch - hits, no cache id"));
            page = ResultPage();
            return false;
        }
    }
    return true;
}

QString JSONClient::rangeQuery(const RangeRequest &request)
{
    QString query = request.sorting.order == 0 ? QStringLiteral("&sort_order=ascending")
                                               : QStringLiteral("&sort_order=descending");
    const QString sortName =
        request.sorting.fixedField != NO_FIELD ? fieldsString(request.sorting.fixedField) : request.sorting.customField;
    if (!sortName.isEmpty())
        query += QStringLiteral("&sort_by=") + QString::fromLatin1(QUrl::toPercentEncoding(sortName));
    if (request.start > 0)
        query += QStringLiteral("&start=%1").arg(request.start);
    if (request.count > 0)
        query += QStringLiteral("&max_results=%1").arg(request.count);
    return query + QStringLiteral("&wait_for_results=true");
}

ResultPage JSONClient::cachedResults(const RangeRequest &request, bool &failed)
{
    Util::JSONClientLastError scope(this);
    failed = true;
    if (request.cacheId.isNull())
        return ResultPage();
    const QString accept = transport();
    QByteArray reply;
    if (!doGet(cachePath(request.cacheId) + QLatin1Char('?') + rangeQuery(request), scope, reply, accept))
        return ResultPage();
    ResultPage page;
    if (!page.fromJSON(fromDataStream(reply, accept))) {
        refuseReply(scope, QStringLiteral("Search::JSONClient::cachedResults - the reply is no page"));
        return ResultPage();
    }
    failed = false;
    return page;
}

bool JSONClient::deleteCachedSearch(const QUuid &cacheId)
{
    Util::JSONClientLastError scope(this);
    if (cacheId.isNull())
        return false;
    return doDelete(cachePath(cacheId), scope);
}

} // namespace Search
