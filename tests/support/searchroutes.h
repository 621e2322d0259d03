#pragma once

#include "support/httprequest.h"

#include <QHash>
#include <QList>
#include <QMutex>
#include <QUuid>
#include <QVariantMap>
#include <QVector>

#include <functional>
#include <memory>

namespace TestSupport {

//! The hits of one search, in the order the search found them.
class SearchHits
{
public:
    virtual ~SearchHits() = default;
    virtual int size() const = 0;
    //! Hit \a index as the service sends it (identifiers, "data", "name", ...).
    virtual QVariantMap hit(int index) const = 0;
    //! What hit \a index sorts by under the sort name \a by: a number, a text
    //! (compared without regard to case) or nothing (sorts first).
    virtual QVariant sortKey(int index, const QString &by) const = 0;
};

//! The search service's routes below its URL prefix, over any catalogue: the
//! direct search (GET with the filter tree as body), cached searches (POST
//! "/cached"; GET "/cached/<id>?&sort_order=..&sort_by=..&start=..&max_results=..";
//! DELETE "/cached/<id>") and the service's settings ("/settings/<section>/<key>").
//! The search stand-in of the tests and the local site's search service both
//! answer through it; what a filter tree finds is the catalogue's business.
class SearchRoutes
{
public:
    //! The hits of a filter tree; null with \a error set when the tree holds a
    //! code the catalogue does not know (answered 400).
    using Searcher = std::function<std::shared_ptr<const SearchHits>(const QVariantMap &tree, QString *error)>;

    static constexpr int defaultPage = 50;
    static constexpr int maxPage = 1000;
    //! Kept searches beyond this many drop the oldest, as a service's cache would.
    static constexpr int maxCachedSearches = 64;

    explicit SearchRoutes(Searcher searcher);

    //! Answers \a request whose path starts with \a prefix; \a complete is what a
    //! page says of the cache (false: the service is still filling it), and without
    //! \a withHits a page holds none of its hits yet.
    HttpStandInReply handle(const HttpStandInRequest &request, const QByteArray &prefix, bool complete = true,
                            bool withHits = true);
    //! Whether \a request reads a page of a cached search.
    static bool isRangeRequest(const HttpStandInRequest &request, const QByteArray &prefix);
    //! A service setting ("section/key"), answered as JSON; unset settings answer 404.
    void setSetting(const QString &sectionAndKey, const QVariant &value);
    int cachedSearches() const;

private:
    struct Cache
    {
        std::shared_ptr<const SearchHits> hits;
        // The order the last page was read in, kept so paging does not sort again.
        QString sortBy;
        QVector<int> order;
    };

    HttpStandInReply page(const QUuid &id, const QByteArray &query, bool stream, bool complete, bool withHits);

    Searcher m_searcher;
    mutable QMutex m_mutex;
    QHash<QUuid, std::shared_ptr<Cache>> m_caches;
    QList<QUuid> m_cacheOrder;
    QVariantMap m_settings;
};

} // namespace TestSupport
