/*
 * Looks up connection details by kind and returns them as JSON, once the path and the sign-in
 * check have passed. For the database kind a per-caller lookup, when set, takes the place of the
 * fixed details. The members must be filled in before the routes are added, since the server's
 * handler keeps a copy of them.
 */
#include "standin/servicedetailsroutes.h"

#include "standin/siteaccess.h"
#include "support/httpstandin.h"
#include "util/httplogmask.h"

#include <QDebug>
#include <QUrl>

#include <QUrlQuery>
#include <QVariantMap>

namespace StandIn {

namespace {

QVariantMap toJson(const iadmin::ServiceDetails &details)
{
    return { { QStringLiteral("address"), details.address.toString() },
             { QStringLiteral("port"), int(details.port) },
             { QStringLiteral("username"), details.username },
             { QStringLiteral("password"), details.password } };
}

} // namespace

TestSupport::HttpStandInReply ServiceDetailsRoutes::reply(const TestSupport::HttpStandInRequest &request) const
{
    static const QByteArray prefix("/service-details/");
    qInfo().noquote() << "AdminService:" << request.method << HttpLog::url(QUrl(QString::fromUtf8(request.target)));
    const int queryAt = request.target.indexOf('?');
    const QByteArray path = queryAt < 0 ? request.target : request.target.left(queryAt);
    const QUrlQuery query(QString::fromUtf8(queryAt < 0 ? QByteArray() : request.target.mid(queryAt + 1)));
    if (!path.startsWith(prefix)) {
        TestSupport::HttpStandInReply missing;
        missing.status = 404;
        return missing;
    }
    // An unset check refuses everyone. It runs before the kind is examined, so a refused caller
    // gets the same answer whichever kind was asked for.
    if (!signedIn || !signedIn(request))
        return SiteAccess::refused();
    const QByteArray kind = path.mid(prefix.size());
    const iadmin::ServiceDetails *details = nullptr;
    iadmin::ServiceDetails own;
    if (kind == "mysql" && databaseFor) {
        // If these are invalid there is no fallback to the shared database, and details stays
        // null. The value is kept in own because details points to it until the reply is built.
        own = databaseFor(request);
        if (own.isValid())
            details = &own;
    } else if (kind == "mysql" && database.isValid())
        details = &database;
    else if (kind == "amqp" && amqp.isValid())
        details = &amqp;
    // A list request treats an unavailable or unknown kind as zero entries, whereas a plain
    // request for it gets 404.
    if (query.queryItemValue(QStringLiteral("list")) == QLatin1String("true")) {
        QVariantList list;
        if (details)
            list.append(toJson(*details));
        return TestSupport::HttpStandIn::json(list);
    }
    if (!details) {
        TestSupport::HttpStandInReply missing;
        missing.status = 404;
        return missing;
    }
    return TestSupport::HttpStandIn::json(toJson(*details));
}

void ServiceDetailsRoutes::addTo(TestSupport::HttpStandIn &rest) const
{
    const ServiceDetailsRoutes routes = *this;
    rest.addRoute("GET", "/service-details/*",
                  [routes](const TestSupport::HttpStandInRequest &request) { return routes.reply(request); });
}

} // namespace StandIn
