/*
 * Answers search requests from a test's client: each one is logged, may wait at a gate, and may be
 * failed or marked incomplete. All but direct searches of the counted catalogue then go to the
 * shared routes, which call back into search() for the hits. Setters and request handler share one
 * mutex, which is released before a request waits at the gate or a search runs.
 */
#include "support/searchstandin.h"

#include "support/searchcatalogue.h"

#include <QJsonDocument>
#include <QTest>

namespace TestSupport {

namespace {

// Walks the tree depth first. A node with filters answers from its first filter alone, even when
// that gives an empty text; only a node without filters looks into its children, taking the first
// value that is not empty.
int wantedHits(const QVariantMap &tree)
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
    // The first character is dropped whatever it is: "t250" gives 250 and "t2000000" is cut to
    // 1000000. Text that is no number gives 0.
    return qBound(0, firstValue(tree).mid(1).toInt(), 1000000);
}

// Clips 1..N, whatever the page is asked to sort by.
class CountedHits : public SearchHits
{
public:
    CountedHits(int count, SearchStandIn::HitMaker maker) : m_count(count), m_maker(std::move(maker)) {}
    int size() const override { return m_count; }
    QVariantMap hit(int index) const override
    {
        QVariantMap map = m_maker ? m_maker(index + 1) : QVariantMap();
        // Inserted last, so this id wins over a "clip_id" from the maker; index 0 is clip 1.
        map.insert("clip_id", index + 1);
        return map;
    }
    QVariant sortKey(int index, const QString &) const override { return index + 1; }

private:
    int m_count;
    SearchStandIn::HitMaker m_maker;
};

} // namespace

SearchStandIn::SearchStandIn(HttpStandIn::Mode mode)
    : m_server(mode), m_routes([this](const QVariantMap &tree, QString *error) { return search(tree, error); })
{
    m_server.setHandler([this](const HttpStandInRequest &request) { return handle(request); });
}

void SearchStandIn::hold(bool held)
{
    QMutexLocker lock(&m_mutex);
    m_held = held;
    // Requests are held from now on: passes left over from an earlier hold go.
    if (held) {
        // After release(3) with one request held, two passes remain; undrained, they would let two
        // requests straight through the new hold.
        while (m_gate.tryAcquire()) {
        }
    }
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

void SearchStandIn::failRanges(bool fail, int status)
{
    QMutexLocker lock(&m_mutex);
    m_rangeFailure = fail ? status : 0;
}

void SearchStandIn::failSearches(bool fail, int status)
{
    QMutexLocker lock(&m_mutex);
    m_searchFailure = fail ? status : 0;
}

void SearchStandIn::answerIncomplete(int count, bool withoutHits)
{
    QMutexLocker lock(&m_mutex);
    m_incomplete = count;
    m_incompleteWithoutHits = withoutHits;
}

void SearchStandIn::setHitMaker(HitMaker maker)
{
    QMutexLocker lock(&m_mutex);
    m_maker = std::move(maker);
}

void SearchStandIn::useCatalogue(std::shared_ptr<const SearchCatalogue> catalogue)
{
    QMutexLocker lock(&m_mutex);
    m_catalogue = std::move(catalogue);
}

void SearchStandIn::setExcludeVirtualSubclips(bool exclude)
{
    m_routes.setSetting(QStringLiteral("search/exclude-virtual-subclips"), exclude);
}

std::shared_ptr<const SearchHits> SearchStandIn::search(const QVariantMap &tree, QString *error)
{
    HitMaker maker;
    std::shared_ptr<const SearchCatalogue> catalogue;
    {
        // Copied under the lock and used after it, so a setter called meanwhile affects only later
        // searches, and the shared pointer keeps this search's catalogue alive.
        QMutexLocker lock(&m_mutex);
        maker = m_maker;
        catalogue = m_catalogue;
    }
    if (catalogue)
        return catalogue->search(tree, error);
    return std::make_shared<CountedHits>(wantedHits(tree), std::move(maker));
}

HttpStandInReply SearchStandIn::handle(const HttpStandInRequest &request)
{
    bool held = false;
    bool counted = false;
    int rangeFailure = 0;
    int searchFailure = 0;
    {
        QMutexLocker lock(&m_mutex);
        // Logged before the gate, so arrived() also counts a request that is still held.
        m_log << QString::fromLatin1(request.method + " " + request.target);
        held = m_held;
        counted = !m_catalogue;
        rangeFailure = m_rangeFailure;
        searchFailure = m_searchFailure;
    }
    // Each request takes one pass, waiting at most 20 seconds. The failure statuses were read
    // before the wait, so changing them does not affect a request already held; hold(false) adds
    // no pass for it either.
    if (held && !m_gate.tryAcquire(1, 20000))
        return HttpStandIn::json("gate never opened", 500);

    const int queryAt = request.target.indexOf('?');
    const QByteArray path = queryAt < 0 ? request.target : request.target.left(queryAt);
    const bool isSearch = (request.method == "GET" && path == "/search")
                          || (request.method == "POST" && path == "/search/cached");
    if (isSearch && searchFailure > 0)
        return HttpStandIn::json(QVariantMap{ { "details", "the search failed" } }, searchFailure);
    if (counted && request.method == "GET" && path == "/search") {
        // A direct search of the counted catalogue also finds a sequence, ahead of the clips.
        QString error;
        const std::shared_ptr<const SearchHits> hits = search(QJsonDocument::fromJson(request.body).toVariant().toMap(), &error);
        QVariantList list{ QVariantMap{ { "sequence_id", 9 } } };
        for (int index = 0; index < hits->size(); ++index)
            list << hits->hit(index);
        return HttpStandIn::qvariant(list);
    }
    bool complete = true;
    bool withoutHits = false;
    if (SearchRoutes::isRangeRequest(request, "/search")) {
        if (rangeFailure > 0)
            return HttpStandIn::json("broken", rangeFailure);
        QMutexLocker lock(&m_mutex);
        // Counted down after the gate, and only for ranges that did not fail: answerIncomplete(2)
        // marks the next two such replies, then pages are complete again.
        if (m_incomplete > 0) {
            --m_incomplete;
            complete = false;
            withoutHits = m_incompleteWithoutHits;
        }
    }
    return m_routes.handle(request, "/search", complete, !withoutHits);
}

} // namespace TestSupport
