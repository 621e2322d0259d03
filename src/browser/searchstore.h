#pragma once

#include "browser/assetdatastore.h"
#include "search/rangerequest.h"
#include "search/searchdescription.h"
#include "search/searchresult.h"

namespace Search {
class Thread;
}

//! The store behind a search's results: one search thread sends the description
//! and the hits come back as entries, ten at a time so that the window keeps
//! answering. Directly (every hit at once) or, with
//! "mediabrowser/paged-search-results", through a cache on the server read page
//! by page in the order the browser asks for. A page that fails or is not
//! complete yet is asked for again after a growing pause; when that goes on, the
//! status line says so instead of asking for ever.
//!
//! A failing service shows in the status line as soon as its first request fails
//! (the search thread keeps trying in the background), and a search that failed
//! is reported as failed: never as "0 result(s) found", and the entries already
//! shown stay. The store's thread ends in the background when the store goes.
class SearchStore : public AssetDataStore
{
    Q_OBJECT

public:
    enum Mode { ModeFromSetting, Direct, Paged };

    explicit SearchStore(QObject *parent = nullptr, Mode mode = ModeFromSetting);
    ~SearchStore() override;

    void setDescription(const Search::Description &description);
    Search::Description description() const { return m_description; }
    Search::Thread *thread() const { return m_thread; }

    void init() override;
    void refresh() override;
    bool isPaged() const override;
    void setPageSize(int size) override { m_pageSize = size; }
    int pageSize() const override { return m_pageSize; }
    int pageCount() const override;
    bool setCurrentPage(int page) override;
    int currentPage() const override;
    void setSorting(const Search::Sorting &sorting) override;
    QUuid mediaSpaceUuid() const override { return m_mediaSpace; }
    Search::RangeRequest currentRequest() const { return m_request; }

    static AssetDataStore *createSearchStore(const Search::Description &description, QObject *parent);
    static AssetDataStore *createMediaSpaceStore(const Kelm::MediaSpaceData &mediaSpace, QObject *parent);
    //! The pause before the first repeat (ms); it doubles with each further one.
    static void setRetryDelay(int milliseconds);
    //! How many times a failing or incomplete page is asked for before giving up.
    static constexpr int maxAttempts = 6;
    //! What the status line says of a page that arrived.
    static QString pageMessage(const Search::ResultPage &page);

public slots:
    void onBasicSearchCompleted(Search::Description description);
    void onSearchCreated(QUuid cacheId, int results);
    void onRangeRequestCompleted(QUuid requestId);
    void onRangeRequestFailed(QUuid requestId);
    void onAddSomeResults();
    void onAddSomeMatches();
    void onSearchFailed(Search::Description description, QString reason, QString brief);
    void onRetrying(QString reason, int seconds, QString brief);

private:
    void resetRequest();
    void sendRange();
    //! Announces the search and hands it to the thread; one without criteria is
    //! not sent, and the status line says why.
    void startSearch();
    //! Asks again after the pause of attempt \a attempt; false once it is too many.
    bool retryLater(int attempt, const std::function<void()> &again);
    //! The hits that make a row each, in order: the first of those that make
    //! the same row, none that makes no row.
    static QList<Search::Result> rowsOf(const QList<Search::Result> &hits);

    Search::Thread *m_thread;
    Search::Description m_description;
    QList<Search::Result> m_matches;
    QList<Search::ResultWithData> m_results;
    Search::RangeRequest m_request;
    Search::ResultPage m_page;
    int m_pageSize = -1;
    Search::Sorting m_sorting;
    QUuid m_mediaSpace;
    int m_failures = 0;
    int m_incomplete = 0;
    //! A direct refresh drops the entries whose hits did not come back.
    bool m_sweep = false;
    //! Bumped by every new search, so that a repeat planned for an older one is dropped.
    int m_generation = 0;
};
