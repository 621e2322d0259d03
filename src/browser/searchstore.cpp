#include "browser/searchstore.h"

#include "browser/assetentry.h"
#include "browser/searchthread.h"
#include "data/mediaspacedata.h"
#include "search/resultsnotifier.h"
#include "util/settings.h"
#include "util/utilities.h"

#include <QDebug>
#include <QPointer>
#include <QTimer>

#include <atomic>

namespace {

const Settings::Key pagedKey("mediabrowser/paged-search-results");
constexpr int batchSize = 10;
std::atomic_int retryDelayMs{ 500 };

} // namespace

SearchStore::SearchStore(QObject *parent, Mode mode) : AssetDataStore(parent), m_thread(new Search::Thread(this))
{
    connect(m_thread, &Search::Thread::completed, this, &SearchStore::onBasicSearchCompleted);
    connect(m_thread, &Search::Thread::searchCreated, this, &SearchStore::onSearchCreated);
    connect(m_thread, &Search::Thread::rangeRequestCompleted, this, &SearchStore::onRangeRequestCompleted);
    connect(m_thread, &Search::Thread::rangeRequestFailed, this, &SearchStore::onRangeRequestFailed);
    connect(m_thread, &Search::Thread::searchFailed, this, &SearchStore::onSearchFailed);
    connect(m_thread, &Search::Thread::retrying, this, &SearchStore::onRetrying);
    const bool paged =
        mode == ModeFromSetting ? Settings::instance()->value(pagedKey, false).toBool() : mode == Paged;
    m_thread->setPaged(paged);
}

SearchStore::~SearchStore()
{
    // A thread still in a request ends in the background: nothing here waits for a server.
    Search::Thread::release(m_thread);
    m_thread = nullptr;
}

void SearchStore::setRetryDelay(int milliseconds)
{
    retryDelayMs = qMax(0, milliseconds);
}

AssetDataStore *SearchStore::createSearchStore(const Search::Description &description, QObject *parent)
{
    auto *store = new SearchStore(parent);
    store->setDescription(description);
    return store;
}

AssetDataStore *SearchStore::createMediaSpaceStore(const Kelm::MediaSpaceData &mediaSpace, QObject *parent)
{
    return createSearchStore(Search::Description::forMediaSpace(mediaSpace), parent);
}

void SearchStore::setDescription(const Search::Description &description)
{
    m_description = description;
    if (!description.root.hasFilterOnField(Search::MEDIA_SPACES_UUIDS))
        return;
    const QStringList uuids =
        description.root.filtersOnField(Search::MEDIA_SPACES_UUIDS).first().value.toStringList();
    if (!uuids.isEmpty())
        m_mediaSpace = QUuid(uuids.first());
}

bool SearchStore::isPaged() const
{
    return true;
}

void SearchStore::resetRequest()
{
    m_request = Search::RangeRequest();
    m_page = Search::ResultPage();
}

void SearchStore::init()
{
    clear();
    resetRequest();
    m_failures = 0;
    m_incomplete = 0;
    m_sweep = false;
    ++m_generation;
    startSearch();
}

void SearchStore::refresh()
{
    m_page = Search::ResultPage();
    ++m_generation;
    if (!m_thread->isPaged() && m_description.isValid()) {
        // Hits that do not come back are gone from the results.
        markAllStale();
        m_sweep = true;
    }
    startSearch();
}

void SearchStore::startSearch()
{
    // A search without criteria is never sent: the status line says so at once,
    // where "Searching..." would wait for an answer that cannot come.
    if (!m_description.isValid()) {
        Search::ResultsNotifier::instance()->notifyMessage(tr("Nothing searched:\nthe search has no criteria"),
                                                           tr("Nothing searched: the search has no criteria"));
        return;
    }
    Search::ResultsNotifier::instance()->notifyStarted(m_description);
    m_thread->search(m_description);
}

int SearchStore::pageCount() const
{
    if (m_pageSize <= 0)
        return 0;
    return m_page.total / m_pageSize + (m_page.total % m_pageSize ? 1 : 0);
}

int SearchStore::currentPage() const
{
    if (m_pageSize <= 0)
        return 0;
    return m_page.start / m_pageSize;
}

void SearchStore::sendRange()
{
    m_request.requestId = Util::newUuid();
    m_request.sorting = m_sorting;
    m_thread->requestRange(m_request);
}

bool SearchStore::setCurrentPage(int page)
{
    qDebug() << "SearchStore::setCurrentPage" << page;
    // A page beyond what an int can index is no page.
    const qint64 start = qint64(qMax(0, m_pageSize)) * qMax(0, page);
    if (start > std::numeric_limits<int>::max())
        return false;
    m_request.start = int(start);
    m_request.count = m_pageSize;
    m_request.cacheId = m_page.cacheId;
    m_failures = 0;
    m_incomplete = 0;
    sendRange();
    return true;
}

void SearchStore::setSorting(const Search::Sorting &sorting)
{
    qDebug() << "setSorting" << Search::fieldsString(sorting.fixedField) << sorting.customField
             << Qt::SortOrder(sorting.order);
    m_sorting = sorting;
    if (sorting == m_request.sorting || m_page.cacheId.isNull() || m_page.total <= m_page.range)
        return;
    m_request.cacheId = m_page.cacheId;
    m_request.count = m_pageSize;
    sendRange();
}

QList<Search::Result> SearchStore::rowsOf(const QList<Search::Result> &hits)
{
    // Hits that make the same row (the markers of one sequence, found with it,
    // come back as that sequence) are one result: the count is of the rows the
    // user sees, and a hit that names nothing the store shows is none.
    QSet<QString> seen;
    QList<Search::Result> rows;
    for (const Search::Result &hit : hits) {
        QString key;
        if (hit.clipId != -1)
            key = QStringLiteral("c%1/%2/%3").arg(hit.clipId).arg(hit.logEntryId).arg(hit.markerId);
        else if (hit.sequenceId != -1)
            key = QStringLiteral("s%1/%2").arg(hit.sequenceId).arg(hit.projectId);
        else if (hit.imageId != -1)
            key = QStringLiteral("i%1").arg(hit.imageId);
        else if (hit.fileId != -1)
            key = QStringLiteral("f%1").arg(hit.fileId);
        else
            continue;
        if (!seen.contains(key)) {
            seen.insert(key);
            rows.append(hit);
        }
    }
    return rows;
}

void SearchStore::onBasicSearchCompleted(Search::Description)
{
    qDebug() << "search completed:" << QThread::currentThread();
    const QList<Search::Result> results = rowsOf(m_thread->takeResults());
    Search::ResultsNotifier::instance()->notifyCompleted(m_description, results.size());
    m_matches = results;
    QTimer::singleShot(0, this, &SearchStore::onAddSomeMatches);
}

void SearchStore::onAddSomeMatches()
{
    if (m_matches.isEmpty()) {
        if (m_sweep) {
            m_sweep = false;
            removeStaleEntries();
        }
        return;
    }
    const int count = qMin(batchSize, m_matches.size());
    const QList<Search::Result> batch = m_matches.mid(0, count);
    m_matches.erase(m_matches.begin(), m_matches.begin() + count);
    QSet<int> generated;
    for (const Search::Result &hit : batch) {
        if (hit.clipId != -1) {
            const Kelm::ClipPtr clip = Kelm::Clip::get(hit.clipId, Kelm::Clip::Queued);
            if (!clip)
                continue;
            if (!generated.contains(hit.clipId)) {
                generated.insert(hit.clipId);
                clip->requestGenerate(false);
            }
            addEntry(new AssetEntry(clip, hit.logEntryId, hit.markerId));
        } else if (hit.sequenceId != -1) {
            qDebug() << "sequence:" << hit.sequenceId;
            if (const Kelm::SequencePtr sequence = Kelm::Sequence::get(hit.sequenceId, 0))
                addEntry(new AssetEntry(sequence, hit.projectId));
        } else if (hit.imageId != -1) {
            qDebug() << "image:" << hit.imageId;
            if (const Kelm::ImagePtr image = Kelm::Image::get(hit.imageId, 0)) {
                image->requestGenerate(false);
                addEntry(new AssetEntry(image));
            }
        } else if (hit.fileId != -1) {
            qDebug() << "file:" << hit.fileId;
            if (const Kelm::FilePtr file = Kelm::File::get(hit.fileId, 0)) {
                file->requestGenerate(false);
                addEntry(new AssetEntry(file));
            }
        }
    }
    QTimer::singleShot(0, this, &SearchStore::onAddSomeMatches);
}

void SearchStore::onSearchFailed(Search::Description, QString reason, QString brief)
{
    // What is shown stays: a failed refresh says so and takes nothing away.
    // The server's words can be long: the line has the cause in a few words,
    // the tooltip the whole of it.
    m_sweep = false;
    Search::ResultsNotifier::instance()->notifyMessage(tr("The search failed\n%1").arg(brief),
                                                       tr("The search failed: %1").arg(reason));
}

void SearchStore::onRetrying(QString reason, int seconds, QString brief)
{
    // The line is read whole at the browser's narrowest: what happened, and
    // below it when the next try goes; its tooltip has the detail.
    Search::ResultsNotifier::instance()->notifyMessage(
        tr("%1\nTrying again in %n s", nullptr, seconds).arg(brief),
        tr("The search service failed (%1); trying again in %n second(s)", nullptr, seconds).arg(reason));
}

void SearchStore::onSearchCreated(QUuid cacheId, int results)
{
    clear();
    // Made anew after a page failed: the count is the old one, and the failure's
    // message stays until a page arrives. No hits is the answer itself: no page
    // follows that would replace the failure's message, and the failures are over.
    if (results == 0) {
        m_failures = 0;
        m_incomplete = 0;
    }
    if (m_failures == 0)
        Search::ResultsNotifier::instance()->notifyMessage(
            tr("%n result(s) found", "%n is number of results (0 or more)", results));
    if (results == 0)
        return;
    m_request.cacheId = cacheId;
    m_request.count = m_pageSize;
    // Failures are not forgotten here: a search made anew after one must not
    // start the count again, or a server that keeps failing is asked for ever.
    m_incomplete = 0;
    sendRange();
}

bool SearchStore::retryLater(int attempt, const std::function<void()> &again)
{
    if (attempt >= maxAttempts) {
        Search::ResultsNotifier::instance()->notifyMessage(
            tr("The results could not be read\nSearch service: no answer"),
            tr("The search service does not answer: the results could not be read"));
        return false;
    }
    const qint64 delay = qint64(retryDelayMs.load()) << qMin(attempt - 1, 10);
    const int generation = m_generation;
    const QUuid requestId = m_request.requestId;
    QPointer<SearchStore> self(this);
    QTimer::singleShot(int(qMin<qint64>(delay, 60000)), this, [self, generation, requestId, again] {
        // Dropped when a new search or page was asked for meanwhile.
        if (self && self->m_generation == generation && self->m_request.requestId == requestId)
            again();
    });
    return true;
}

void SearchStore::onRangeRequestCompleted(QUuid requestId)
{
    const Search::ResultPage page = m_thread->takePage();
    qDebug() << "store: range request completed" << " complete set:" << page.complete << " results:     "
             << page.start << page.range << "of" << page.total << " results:     " << page.results.size();
    if (requestId != m_request.requestId)
        return;
    m_page = page;
    m_failures = 0;
    clear();
    bool gaveUp = false;
    if (!page.complete) {
        qDebug() << "not complete yet, keep asking...";
        // The answer stays on screen; the rest is asked for after a pause.
        gaveUp = !retryLater(++m_incomplete, [this] { sendRange(); });
    } else {
        m_incomplete = 0;
    }
    // Once the store stops asking, the status line keeps saying why.
    if (!gaveUp)
        Search::ResultsNotifier::instance()->notifyMessage(pageMessage(page));
    emit pageChanged(currentPage());
    m_results = page.results;
    QTimer::singleShot(10, this, &SearchStore::onAddSomeResults);
}

QString SearchStore::pageMessage(const Search::ResultPage &page)
{
    // A page without hits shows no range ("Showing 1-0 of ..." says nothing).
    if (page.results.isEmpty()) {
        return page.complete ? tr("%n result(s) found", "%n is number of results (0 or more)", page.total)
                             : tr("Searching: %n result(s) so far", nullptr, page.total);
    }
    const qint64 first = qint64(page.start) + 1;
    const qint64 last = first + page.results.size() - 1;
    const QString line = tr("Showing %1-%2 of %3 results").arg(first).arg(last).arg(page.total);
    // The browser's narrowest panel holds about 34 characters on a line: deep in
    // a large result the numbers alone take most of that, and the count goes on
    // a second line rather than being cut off.
    if (line.size() <= 34)
        return line;
    return tr("Showing %1-%2\nof %3 results").arg(first).arg(last).arg(page.total);
}

void SearchStore::onRangeRequestFailed(QUuid requestId)
{
    qDebug() << "store: range request failed";
    if (requestId != m_request.requestId)
        return;
    if (m_failures == 0)
        Search::ResultsNotifier::instance()->notifyMessage(
            tr("The results could not be read\nSearching again"),
            tr("The results could not be read; searching again"));
    // The cache may be gone on the server: the search is made anew and the same
    // page asked for, after a pause that grows while the failures go on.
    retryLater(++m_failures, [this] {
        m_request.requestId = QUuid();
        m_request.cacheId = QUuid();
        m_page = Search::ResultPage();
        startSearch();
    });
}

void SearchStore::onAddSomeResults()
{
    if (m_results.isEmpty())
        return;
    const int count = qMin(batchSize, m_results.size());
    const QList<Search::ResultWithData> batch = m_results.mid(0, count);
    m_results.erase(m_results.begin(), m_results.begin() + count);
    for (const Search::ResultWithData &hit : batch) {
        if (hit.clipId != -1) {
            const Kelm::ClipPtr clip = Kelm::Clip::fromData(hit.clip);
            if (!clip)
                continue;
            if (hit.logEntryId != -1)
                addEntry(new AssetEntry(clip, hit.logEntryId, hit.name, hit.in, hit.out, hit.comment, hit.thumbnail));
            else if (hit.markerId != -1)
                addEntry(new AssetEntry(clip, hit.markerId, hit.name, hit.in, hit.color));
            else
                addEntry(new AssetEntry(clip));
        } else if (hit.sequenceId != -1) {
            qDebug() << "sequence:" << hit.sequenceId;
            if (const Kelm::SequencePtr sequence = Kelm::Sequence::get(hit.sequence.databaseEntryID(), 0))
                addEntry(new AssetEntry(sequence, hit.projectId));
        } else if (hit.imageId != -1) {
            qDebug() << "image:" << hit.imageId;
            if (const Kelm::ImagePtr image = Kelm::Image::fromData(hit.image))
                addEntry(new AssetEntry(image));
        } else if (hit.fileId != -1) {
            qDebug() << "file:" << hit.fileId;
            if (const Kelm::FilePtr file = Kelm::File::fromData(hit.file))
                addEntry(new AssetEntry(file));
        }
    }
    QTimer::singleShot(0, this, &SearchStore::onAddSomeResults);
}
