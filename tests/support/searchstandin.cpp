#include "support/searchstandin.h"

#include <QJsonDocument>
#include <QTest>
#include <QUrl>
#include <QUrlQuery>

namespace TestSupport {

namespace {

int wantedHits(const QByteArray &body)
{
    std::function<QString(const QVariantMap &)> firstValue = [&](const QVariantMap &node) {
        for (const QVariant &filter : node.value("filters").toList())
            return filter.toMap().value("search").toString();
        for (const QVariant &child : node.value("children").toList()) {
            const QString value = firstValue(child.toMap());
            if (!value.isEmpty())
                return value;
        }
        return QString();
    };
    return qBound(0, firstValue(QJsonDocument::fromJson(body).toVariant().toMap()).mid(1).toInt(), 1000000);
}

} // namespace

SearchStandIn::SearchStandIn()
{
    m_server.setHandler([this](const HttpStandInRequest &request) { return handle(request); });
}

void SearchStandIn::hold(bool held)
{
    QMutexLocker lock(&m_mutex);
    m_held = held;
}

bool SearchStandIn::arrived(int count)
{
    return QTest::qWaitFor([&] { return requestCount() >= count; }, 10000);
}

int SearchStandIn::requestCount() const
{
    QMutexLocker lock(&m_mutex);
    return m_log.size();
}

QStringList SearchStandIn::log() const
{
    QMutexLocker lock(&m_mutex);
    return m_log;
}

void SearchStandIn::failRanges(bool fail)
{
    QMutexLocker lock(&m_mutex);
    m_failRanges = fail;
}

void SearchStandIn::answerIncomplete(int count)
{
    QMutexLocker lock(&m_mutex);
    m_incomplete = count;
}

void SearchStandIn::setHitMaker(HitMaker maker)
{
    QMutexLocker lock(&m_mutex);
    m_maker = std::move(maker);
}

HttpStandInReply SearchStandIn::handle(const HttpStandInRequest &request)
{
    const QUrl url(QString::fromLatin1(request.target));
    const QString path = url.path();
    bool held = false;
    HitMaker maker;
    {
        QMutexLocker lock(&m_mutex);
        m_log << QString::fromLatin1(request.method + " " + request.target);
        held = m_held;
        maker = m_maker;
    }
    if (held && !m_gate.tryAcquire(1, 20000))
        return HttpStandIn::json("gate never opened", 500);
    auto hit = [&](int id) {
        QVariantMap map = maker ? maker(id) : QVariantMap();
        map.insert("clip_id", id);
        return map;
    };

    if (request.method == "GET" && path == "/search") {
        QVariantList hits{ QVariantMap{ { "sequence_id", 9 } } };
        for (int id = 1; id <= wantedHits(request.body); ++id)
            hits << hit(id);
        return HttpStandIn::qvariant(hits);
    }
    if (request.method == "POST" && path == "/search/cached") {
        const int total = wantedHits(request.body);
        QMutexLocker lock(&m_mutex);
        const QUuid id = QUuid::createUuid();
        m_totals.insert(id, total);
        return HttpStandIn::qvariant(QVariantMap{ { "results", total }, { "cache_id", id.toString() } });
    }
    if (path.startsWith("/search/cached/")) {
        const QUuid id(path.mid(int(strlen("/search/cached/"))));
        int total = 0;
        bool complete = true;
        {
            QMutexLocker lock(&m_mutex);
            if (!m_totals.contains(id))
                return HttpStandIn::json("no such cache", 404);
            if (request.method == "DELETE") {
                m_totals.remove(id);
                return HttpStandIn::json(QVariant());
            }
            if (m_failRanges)
                return HttpStandIn::json("broken", 400);
            total = m_totals.value(id);
            if (m_incomplete > 0) {
                --m_incomplete;
                complete = false;
            }
        }
        const QUrlQuery query(url);
        const int start = qMax(0, query.queryItemValue("start").toInt());
        const int count = qBound(1, query.queryItemValue("max_results").toInt(), 1000);
        const bool descending = query.queryItemValue("sort_order") == QLatin1String("descending");
        QVariantList hits;
        for (int index = start; index < qMin(total, start + count); ++index)
            hits << hit(descending ? total - index : index + 1);
        return HttpStandIn::qvariant(QVariantMap{ { "cache_id", id.toString() },
                                                  { "complete", complete },
                                                  { "total", total },
                                                  { "start", start },
                                                  { "range", hits.size() },
                                                  { "results", hits } });
    }
    return HttpStandIn::json("unknown route", 404);
}

} // namespace TestSupport
