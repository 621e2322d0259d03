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

QList<Result> JSONClient::search(const Description &description)
{
    Util::JSONClientLastError scope(this);
    const QString accept = transport();
    QByteArray reply;
    if (!doGetWithData(QString(), scope, Util::JSON::toJson(description.root.toJSON(0)), reply, accept))
        return {};
    QList<Result> results;
    for (const QVariant &element : fromDataStream(reply, accept).toList()) {
        Result result;
        result.fromJSON(element);
        results.append(result);
    }
    return results;
}

ResultPage JSONClient::createCachedSearch(const Description &description)
{
    Util::JSONClientLastError scope(this);
    const QString accept = transport();
    const QString type = accept.isEmpty() ? QStringLiteral("application/json") : accept;
    QByteArray reply;
    if (!doCreate(QStringLiteral("/cached"), scope, Util::JSON::toJson(description.root.toJSON(0)), reply, type,
                  type))
        return ResultPage();
    const QVariantMap map = fromDataStream(reply, accept).toMap();
    ResultPage page;
    page.total = int(Util::variantToBoundedInteger(map.value(QStringLiteral("results")), 0,
                                                   std::numeric_limits<qint32>::max(), 0));
    if (page.total > 0)
        page.cacheId = QUuid(map.value(QStringLiteral("cache_id")).toString());
    return page;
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
    page.fromJSON(fromDataStream(reply, accept));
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
