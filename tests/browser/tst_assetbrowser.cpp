#include "assets/assetsfixture.h"
#include "support/windowwait.h"
#include "browser/assetbrowser.h"
#include "browser/assetdatastore.h"
#include "browser/assetresults.h"
#include "browser/assetview.h"
#include "browser/searchfieldwidget.h"
#include "browser/searchitem.h"
#include "browser/searchpage.h"
#include "browser/searchstore.h"
#include "browser/searchthread.h"
#include "clients/json/searchjsonclient.h"
#include "clients/json/standinclients.h"
#include "search/resultsnotifier.h"
#include "support/messagelog.h"
#include "support/searchstandin.h"
#include "util/retrydelay.h"
#include "util/settings.h"

#include <QtTest>

#include <QAbstractButton>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMimeData>
#include <QPushButton>
#include <QTableView>
#include <QToolButton>

using TestSupport::AtStandIn;
using TestSupport::MessageLog;
using TestSupport::SearchStandIn;

namespace {

// The settings that init() clears. A key that a test stores, or makes the browser store, belongs
// here, or its value leaks into the tests that follow.
const char *const browserKeys[] = {
    "mediabrowser/view-mode", "mediabrowser/header-state", "mediabrowser/thumbnail-size",
    "mediabrowser/thumbnail-size-max", "mediabrowser/auto-refresh-file-list", "mediabrowser/auto-refresh-interval",
    "mediabrowser/paged-search-results",
};

// Writes through the same Settings instance the browser uses, so a browser that is already open
// can react to the change at once.
void set(const char *key, const QVariant &value)
{
    Settings::instance()->setValue(Settings::Key(key), value);
}

QVariant get(const char *key)
{
    return Settings::instance()->value(Settings::Key(key));
}

//! Drops text on the browser as another program would (no source widget).
bool dropText(AssetBrowser &browser, const QString &text)
{
    // The events only borrow this object, so it has to outlive both sendEvent() calls.
    QMimeData data;
    data.setText(text);
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&browser, &enter);
    // Qt creates a drag enter event as ignored, so acceptance has to come from the browser. As in
    // a real drag, no drop follows a refused enter. The true returned below means that the drop
    // was delivered, not that it led to a search: " ; " gives true as well.
    if (!enter.isAccepted())
        return false;
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&browser, &drop);
    return true;
}

//! Whether \a text is read whole on the status line \a line, with \a wide in
//! place of \a narrow (the most seconds the line can show): each of its lines
//! is as wide as the label at most, the label has room for them all and lies
//! within its window, which the text did not widen past \a windowWidth.
bool fitsWhole(const QLabel &line, QString text, const QString &narrow, const QString &wide, int windowWidth,
               QString &why)
{
    // Measures the longest countdown instead of the one that happens to show: "1 s" becomes "60
    // s", for instance. Callers without a countdown pass two empty strings, which change nothing.
    text.replace(narrow, wide);
    const QStringList lines = text.split(QLatin1Char('\n'));
    int advance = 0;
    for (const QString &each : lines)
        advance = qMax(advance, line.fontMetrics().horizontalAdvance(each));
    // Counts only the explicit line breaks. That is enough because the width check below rules out
    // a line that would have to wrap and so take more height.
    const int height = lines.size() * line.fontMetrics().lineSpacing();
    const QWidget *window = line.window();
    // The label may sit deep inside other widgets, so its edge is mapped to the window. The result
    // is the last pixel inside the label, hence the strict comparison below: in a 320 px window
    // the largest passing value is 319.
    const int right = line.mapTo(window, line.contentsRect().topRight()).x();
    // Filled in on success too. QVERIFY2 evaluates its message after the condition, so callers can
    // print the measured numbers from the same call.
    why = QStringLiteral("\"%1\": %2 px by %3 px of text on a %4 px by %5 px label ending at %6 px in a %7 px window")
              .arg(text)
              .arg(advance)
              .arg(height)
              .arg(line.contentsRect().width())
              .arg(line.contentsRect().height())
              .arg(right)
              .arg(window->width());
    // A long text can raise the label's minimum width and push the window wider, after which
    // everything would fit. The first condition catches that.
    return window->width() <= windowWidth && right < window->width() && advance <= line.contentsRect().width()
        && height <= line.contentsRect().height();
}

// The ways a search reaches the browser.
enum class Ask { QuickButton, QuickReturn, Drop, Description, Criterion };

} // namespace

class TestAssetBrowser : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void pageBar_data();
    void pageBar();
    void pageBarAsksBeforeItShows();
    void startsFromTheSettings();
    void headerStateRoundTrip();
    void textDroppedFromOutside();
    void statusLine();
    void silentSearchSaysSo();
    void failingSearchSaysSoWhole_data();
    void failingSearchSaysSoWhole();
    void searchNotSentSaysSo_data();
    void searchNotSentSaysSo();
};

void TestAssetBrowser::initTestCase()
{
    // Fixes the answer for the stores of all the tests here: the setting was answered, and it is
    // false. The reader is static, so installing it once, ahead of the first browser, is enough.
    AssetDataStore::setSettingReader([](bool &answered) {
        answered = true;
        return false;
    });
}

// Qt Test calls this before each data row as well as before each plain test, so a row does not
// inherit settings from the row before it.
void TestAssetBrowser::init()
{
    for (const char *key : browserKeys)
        Settings::instance()->remove(Settings::Key(key));
}

// Pages are counted from 0 in the code and from 1 in the label: current 2 of 5 reads "Page 3 of 5"
// and has neighbours on both sides. With no pages the label still says page 1, and both buttons
// are off.
void TestAssetBrowser::pageBar_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("current");
    QTest::addColumn<bool>("previous");
    QTest::addColumn<bool>("next");
    QTest::addColumn<QString>("label");
    QTest::newRow("no pages") << 0 << 0 << false << false << "Page 1 of 0";
    QTest::newRow("one page") << 1 << 0 << false << false << "Page 1 of 1";
    QTest::newRow("first of five") << 5 << 0 << false << true << "Page 1 of 5";
    QTest::newRow("middle") << 5 << 2 << true << true << "Page 3 of 5";
    QTest::newRow("last of five") << 5 << 4 << true << false << "Page 5 of 5";
}

void TestAssetBrowser::pageBar()
{
    QFETCH(int, count);
    QFETCH(int, current);
    QFETCH(bool, previous);
    QFETCH(bool, next);
    QFETCH(QString, label);
    AssetResults bar;
    // A new bar already looks like the "no pages" row, before any count is set.
    QCOMPARE(bar.label()->text(), QStringLiteral("Page 1 of 0"));
    bar.setPageCount(count);
    bar.setCurrentPage(current);
    QCOMPARE(bar.previousButton()->isEnabled(), previous);
    QCOMPARE(bar.nextButton()->isEnabled(), next);
    QCOMPARE(bar.label()->text(), label);
}

void TestAssetBrowser::pageBarAsksBeforeItShows()
{
    AssetResults bar;
    bar.setPageCount(5);
    bar.setCurrentPage(0);
    // Created after the set-up calls, so the spy counts the clicks alone.
    QSignalSpy pages(&bar, &AssetResults::pageChanged);
    QTest::mouseClick(bar.nextButton(), Qt::LeftButton);
    // The second click asks for page 2 although the label still shows the first page: the bar
    // steps on from the page last asked for, not from the one on display. Two quick clicks thus
    // move two pages.
    QTest::mouseClick(bar.nextButton(), Qt::LeftButton);
    QCOMPARE(pages.size(), 2);
    QCOMPARE(pages.at(0).at(0).toInt(), 1);
    QCOMPARE(pages.at(1).at(0).toInt(), 2);
    // The label waits for the store's page.
    QCOMPARE(bar.label()->text(), QStringLiteral("Page 1 of 5"));
    // Stands for the store's answer. Index 4 is the last of five pages, so the next button goes
    // off.
    bar.setCurrentPage(4);
    QTest::mouseClick(bar.nextButton(), Qt::LeftButton); // disabled: nothing
    QCOMPARE(pages.size(), 2);
}

void TestAssetBrowser::startsFromTheSettings()
{
    MessageLog log;
    {
        // Nothing stored: details, although the thumbnails button is the form's default.
        AssetBrowser browser;
        QCOMPARE(browser.view()->viewMode(), 0);
        QVERIFY(browser.findChild<QAbstractButton *>("showDetailsButton")->isChecked());
        // The browser is not shown here, so isVisible() would be false for any child.
        // isVisibleTo() tells whether the frame would appear along with the browser.
        QVERIFY(!browser.pagedFrame()->isVisibleTo(&browser));
        auto timer = browser.findChild<QTimer *>("autoRefreshTimer");
        QVERIFY(timer);
        QVERIFY(!timer->isActive());
    }
    set("mediabrowser/auto-refresh-interval", 1000);
    set("mediabrowser/auto-refresh-file-list", true);
    set("mediabrowser/view-mode", 1);
    set("mediabrowser/thumbnail-size-max", 200);
    // Built after the settings are written, and after the first browser is gone, so what it shows
    // at the start comes from the stored values.
    AssetBrowser browser;
    QCOMPARE(browser.view()->viewMode(), 1);
    auto timer = browser.findChild<QTimer *>("autoRefreshTimer");
    QVERIFY(timer->isActive());
    // The stored interval of 1000 is not used as it stands; the timer runs at 5000 ms.
    QCOMPARE(timer->interval(), 5000);
    set("mediabrowser/auto-refresh-file-list", false);
    // An open browser follows the setting; it need not be built again.
    QVERIFY(!timer->isActive());
    // The slider's largest value is beyond the largest width accepted.
    auto slider = browser.findChild<QSlider *>("thumbnailSlider");
    // With thumbnail-size-max at 200, a slider value of 240 is cut to 200 both in the stored
    // setting and in the view's icons. The 60 set below is under the limit and is used unchanged.
    slider->setValue(240);
    QCOMPARE(get("mediabrowser/thumbnail-size").toInt(), 200);
    QCOMPARE(browser.view()->listView()->iconSize().width(), 200);
    slider->setValue(60);
    QCOMPARE(browser.view()->listView()->iconSize().width(), 60);
}

void TestAssetBrowser::headerStateRoundTrip()
{
    MessageLog log;
    QByteArray saved;
    {
        AssetBrowser browser;
        browser.show();
        QHeaderView *header = browser.view()->tableView()->horizontalHeader();
        header->resizeSection(1, 151);
        // moveSection() takes visual positions and resizeSection() logical ones. The columns are
        // still in their first order, where the two agree, so logical column 3 ends up at visual
        // place 0.
        header->moveSection(3, 0);
        // Goes to thumbnails and back, because the table's column layout has to survive a change
        // of view; the slider is there in thumbnail mode only.
        browser.findChild<QAbstractButton *>("showIconsButton")->click();
        QCOMPARE(browser.view()->viewMode(), 1);
        QVERIFY(!browser.findChild<QSlider *>("thumbnailSlider")->isHidden());
        browser.findChild<QAbstractButton *>("showDetailsButton")->click();
        QCOMPARE(browser.view()->viewMode(), 0);
        QVERIFY(browser.findChild<QSlider *>("thumbnailSlider")->isHidden());
        QCOMPARE(header->sectionSize(1), 151);
        QCOMPARE(header->visualIndex(3), 0);
        // Changed after the last switch of view, so the 77 can reach the next browser only if the
        // state is saved when this one is destroyed at the end of the block.
        header->resizeSection(2, 77);
    }
    // Written when the browser goes, and read by the next one; a new store keeps it.
    AssetBrowser browser;
    QHeaderView *header = browser.view()->tableView()->horizontalHeader();
    // Puts a new store into the view before the sections are read, since a change of model is a
    // moment when a header can lose its layout.
    browser.setTape(QStringLiteral("T1"));
    QCOMPARE(qobject_cast<SearchStore *>(browser.view()->store())->description().root.filters.first().value,
             QVariant(QStringLiteral("T1")));
    QCOMPARE(header->sectionSize(1), 151);
    QCOMPARE(header->sectionSize(2), 77);
    QCOMPARE(header->visualIndex(3), 0);
}

void TestAssetBrowser::textDroppedFromOutside()
{
    MessageLog log;
    AssetBrowser browser;
    // The semicolon separates the terms: "alpha;beta" becomes two clip name filters under a
    // MATCH_ANY root, so a clip with either name is found.
    QVERIFY(dropText(browser, QStringLiteral("alpha;beta")));
    auto store = qobject_cast<SearchStore *>(browser.view()->store());
    QVERIFY(store);
    const Search::SearchNode root = store->description().root;
    QCOMPARE(root.rule, Search::MATCH_ANY);
    QCOMPARE(root.filters.size(), 2);
    QCOMPARE(root.filters.at(0).field.fixedField, Search::CLIPNAME);
    QCOMPARE(root.filters.at(0).field.group, Search::SEARCH_FILES);
    QCOMPARE(root.filters.at(0).match, Search::EQUAL_TO);
    QCOMPARE(root.filters.at(0).value.toString(), QStringLiteral("alpha"));
    QCOMPARE(root.filters.at(1).value.toString(), QStringLiteral("beta"));
    // Text without a term leaves the store as it is.
    QVERIFY(dropText(browser, QStringLiteral(" ; ")));
    // Comparing pointers shows that no new store was installed, which an equal description would
    // not prove.
    QCOMPARE(browser.view()->store(), static_cast<AssetDataStore *>(store));
    // A drag from inside the program is not a search.
    QMimeData data;
    data.setText(QStringLiteral("gamma"));
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(browser.view(), &enter);
    QCOMPARE(browser.view()->store(), static_cast<AssetDataStore *>(store));
}

void TestAssetBrowser::statusLine()
{
    MessageLog log;
    AssetBrowser browser;
    // The browser listens to this shared notifier, so the test can play a whole search through it
    // without a store or a service.
    Search::ResultsNotifier *notifier = Search::ResultsNotifier::instance();
    notifier->notifyStarted(Search::Description(QStringLiteral("s")));
    QCOMPARE(browser.statusText(), QStringLiteral("Searching..."));
    notifier->notifyCompleted(Search::Description(QStringLiteral("s")), 3);
    QCOMPARE(browser.statusText(), QStringLiteral("3 result(s) found"));
    notifier->notifyMessage(QStringLiteral("<b>down</b>"));
    QCOMPARE(browser.statusText(), QStringLiteral("<b>down</b>"));
    // Messages may carry text from outside the program. As plain text the tags are drawn as
    // characters; a label left to detect the format would render them.
    QCOMPARE(browser.findChild<QLabel *>("search_results")->textFormat(), Qt::PlainText);
}

// A search the service does not answer says so long before the request's own
// time-out; any news ends that; a long failure is read whole (wrapped, and as
// the line's tooltip).
void TestAssetBrowser::silentSearchSaysSo()
{
    MessageLog log;
    // Shortens the wait to 50 ms. It is a static value, so it applies to this browser and stays in
    // force until it is set again.
    AssetBrowser::setSearchUnansweredDelay(50);
    AssetBrowser browser;
    auto *line = browser.findChild<QLabel *>("search_results");
    Search::ResultsNotifier *notifier = Search::ResultsNotifier::instance();
    notifier->notifyStarted(Search::Description(QStringLiteral("s")));
    // The words come from a timer, so the check has to keep the event loop running. Even a wait of
    // 50 ms is shown as 1 s, not as 0 s.
    QTRY_COMPARE(browser.statusText(), QStringLiteral("Search service: no answer for 1 s"));
    // Read whole at the media browser's narrowest (320 pixels), with two digits
    // of seconds, not only through the tooltip.
    browser.resize(320, 400);
    browser.show();
    QVERIFY(TestSupport::exposed(&browser));
    const QString longest = browser.statusText().replace(QStringLiteral("1 s"), QStringLiteral("60 s"));
    QVERIFY2(line->fontMetrics().horizontalAdvance(longest) <= line->contentsRect().width(),
             qPrintable(QStringLiteral("%1 px of text on a %2 px line")
                            .arg(line->fontMetrics().horizontalAdvance(longest))
                            .arg(line->contentsRect().width())));
    QVERIFY(TestSupport::exposed(&browser));
    QString why;
    QVERIFY2(fitsWhole(*line, browser.statusText(), QStringLiteral("1 s"), QStringLiteral("60 s"), 320, why), qPrintable(why));
    // A second search that does get an answer: its result has to replace the "no answer" words.
    notifier->notifyStarted(Search::Description(QStringLiteral("t")));
    notifier->notifyCompleted(Search::Description(QStringLiteral("t")), 2);
    QCOMPARE(browser.statusText(), QStringLiteral("2 result(s) found"));
    const QString failure = QStringLiteral("The search service failed (cannot connect: Connection refused); trying "
                                           "again in 5 second(s)");
    notifier->notifyMessage(failure);
    QCOMPARE(line->toolTip(), failure);
    // Back to ten seconds, so that later tests do not get the "no answer" words in place of their
    // own.
    AssetBrowser::setSearchUnansweredDelay(10000);
}

// For rows that try again, the line is just a beginning, since the seconds after it vary; for rows
// that have given up, it is the whole text. The detail is the start of the tooltip in both cases.
void TestAssetBrowser::failingSearchSaysSoWhole_data()
{
    QTest::addColumn<QString>("failure");
    QTest::addColumn<bool>("forGood");
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("detail");
    QTest::newRow("refused") << "refused" << false << "Search service: connection refused\nTrying again in "
                             << "The search service failed (cannot connect: Connection refused)";
    QTest::newRow("no answer") << "no answer" << false << "Search service: no answer\nTrying again in "
                               << "The search service failed (no answer in time)";
    QTest::newRow("503") << "503" << false << "Search service: HTTP 503\nTrying again in "
                         << "The search service failed (HTTP 503, service unavailable: the search failed)";
    // The bracket is left open because only the start is compared: whatever follows the status
    // code is left unchecked.
    QTest::newRow("500") << "500" << false << "Search service: HTTP 500\nTrying again in "
                         << "The search service failed (HTTP 500";
    // The tries are over: the service's words may run long, the line may not.
    QTest::newRow("refused for good") << "refused" << true << "The search failed\nSearch service: connection refused"
                                      << "The search failed: cannot connect: Connection refused";
    QTest::newRow("503 for good") << "503" << true << "The search failed\nSearch service: HTTP 503"
                                  << "The search failed: HTTP 503, service unavailable: the search failed";
}

// A failing search service is told on the status line in words short enough to
// be read whole at the browser's narrowest, each for what happened; the tooltip
// keeps the whole story. The clients keep the product's retries.
void TestAssetBrowser::failingSearchSaysSoWhole()
{
    QFETCH(QString, failure);
    QFETCH(bool, forGood);
    QFETCH(QString, line);
    QFETCH(QString, detail);
    MessageLog log;
    // The tries keep their number and order; only their pauses are skipped.
    Util::RetrySleeper previous;
    if (forGood)
        previous = Util::setRetrySleeper([](quint64) {});
    // Puts the old sleeper back on each way out, including the early return of a failed check. It
    // refers to previous, which therefore has to be declared ahead of it.
    const auto restore = qScopeGuard([forGood, &previous] {
        if (forGood)
            Util::setRetrySleeper(previous);
    });
    SearchStandIn search;
    QVERIFY(search.start());
    if (failure == "503" || failure == "500")
        search.failSearches(true, failure.toInt());
    search.hold(failure == "no answer");
    const quint16 port = failure == "refused" ? TestSupport::HttpStandIn::closedPort() : search.port();
    // Short only where the time-out is the failure under test. Elsewhere 30 seconds keep a slow
    // machine from turning an HTTP error into a time-out.
    const int timeoutMs = failure == "no answer" ? 300 : 30000;
    AssetBrowser browser;
    browser.resize(320, 400);
    browser.show();
    QVERIFY(TestSupport::exposed(&browser));
    auto *status = browser.findChild<QLabel *>("search_results");
    {
        SearchStore store(nullptr, SearchStore::Direct);
        // The store's thread keeps this factory and calls it later, so port and time-out are
        // captured by value.
        store.thread()->setClientFactory([port, timeoutMs]() -> std::unique_ptr<Search::JSONClient> {
            Kelm::UserData user;
            user.fromJSON(QVariantMap{ { "user_id", 3 }, { "username", "ann" } });
            auto client = std::make_unique<AtStandIn<Search::JSONClient>>(port, 0, user);
            client->m_timeoutMs = timeoutMs;
            return client;
        });
        Search::Description description;
        // The search needs a criterion, or there would be nothing to send and so no failure to
        // report.
        description.root.filters << Search::Filter(Search::TAPE, Search::CONTAINS, QStringLiteral("t3"));
        store.setDescription(description);
        store.init();
        if (forGood) {
            // With the pauses skipped, the tries run out quickly and the final text no longer
            // changes, so it can be compared whole.
            QTRY_COMPARE_WITH_TIMEOUT(browser.statusText(), line, 10000);
            QString why;
            QTRY_VERIFY2(fitsWhole(*status, browser.statusText(), QString(), QString(), 320, why), qPrintable(why));
            QVERIFY2(status->toolTip().startsWith(detail), qPrintable(status->toolTip()));
            return;
        }
        QTRY_VERIFY_WITH_TIMEOUT(browser.statusText().startsWith(line), 10000);
        // In "Trying again in 5 s", captured(0) is "in 5 s" and captured(1) is "5". The first is
        // swapped for "in 80 s" to measure a two-digit countdown; the second has to match the
        // seconds that end the tooltip.
        const QRegularExpressionMatch seconds =
            QRegularExpression(QStringLiteral("in (\\d+) s$")).match(browser.statusText());
        QVERIFY2(seconds.hasMatch(), qPrintable(browser.statusText()));
        QString why;
        QVERIFY2(fitsWhole(*status, browser.statusText(), seconds.captured(0), QStringLiteral("in 80 s"), 320, why),
                 qPrintable(why));
        QVERIFY2(status->toolTip().startsWith(detail), qPrintable(status->toolTip()));
        QVERIFY2(status->toolTip().endsWith(QStringLiteral("trying again in %1 second(s)").arg(seconds.captured(1))),
                 qPrintable(status->toolTip()));
        // Holding is switched off before the waiting request is let go, so a request that follows
        // is not held in turn. Both happen before the block ends and the store is destroyed.
        search.hold(false);
        search.release(1);
    }
}

void TestAssetBrowser::searchNotSentSaysSo_data()
{
    QTest::addColumn<int>("ask");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("detail");
    // Each message has two forms: a short line without the typed text, which has to fit the narrow
    // label, and a detail for the tooltip, where %1 takes that text.
    const QString noWordLine = QStringLiteral("Nothing searched:\nno word to search for");
    const QString noWord = QStringLiteral("Nothing searched: \"%1\" has no word to search for");
    const QString emptyLine = QStringLiteral("Nothing searched:\ntype a word to search for");
    const QString empty = QStringLiteral("Nothing searched: type a word to search for");
    // A tag by itself is not a word to search for, so each of these is refused when it stands
    // alone.
    for (const char *tag : { "#sequences", "#clip", "#subclip", "#marker", "#images" })
        QTest::newRow(tag) << int(Ask::QuickButton) << tag << noWordLine << noWord.arg(tag);
    QTest::newRow("tag between spaces") << int(Ask::QuickButton) << "   #sequences  " << noWordLine
                                        << noWord.arg("#sequences");
    // Spaces around the text are dropped from the quoted detail, as in the row above, but the two
    // spaces between the tags stay as typed.
    QTest::newRow("two tags") << int(Ask::QuickButton) << "#clip  #images" << noWordLine
                              << noWord.arg("#clip  #images");
    // The comma and OR join words and do not count as words themselves.
    QTest::newRow("tag and separators") << int(Ask::QuickButton) << "#clip , OR ," << noWordLine
                                        << noWord.arg("#clip , OR ,");
    // What was typed is in the tooltip: however long, the line is read whole.
    const QString tags = QStringLiteral("#sequences #images #subclip #marker #clip #sequences #images #subclip");
    QTest::newRow("long text of tags") << int(Ask::QuickButton) << tags << noWordLine << noWord.arg(tags);
    // Empty quotes are still typed text, so they get the "no word" message with the quotes
    // repeated; a box that is empty or holds just spaces is asked for a word instead.
    QTest::newRow("empty quotes") << int(Ask::QuickButton) << "\"\"" << noWordLine << noWord.arg("\"\"");
    QTest::newRow("tag, Return") << int(Ask::QuickReturn) << "#sequences" << noWordLine << noWord.arg("#sequences");
    QTest::newRow("empty box") << int(Ask::QuickButton) << "" << emptyLine << empty;
    QTest::newRow("spaces, Return") << int(Ask::QuickReturn) << "   " << emptyLine << empty;
    QTest::newRow("dropped text without a name")
        << int(Ask::Drop) << " ; " << "Nothing searched:\nno name in the dropped text"
        << "Nothing searched: the dropped text holds no name to search for";
    QTest::newRow("description without criteria") << int(Ask::Description) << ""
                                                  << "Nothing searched:\nthe search has no criteria"
                                                  << "Nothing searched: the search has no criteria";
    // A saved search run before its value is typed; its name, however long, is
    // in the tooltip only.
    const QString name = QStringLiteral("Interviews at the harbour, north stand and the press room, second day");
    QTest::newRow("saved search without a complete criterion")
        << int(Ask::Criterion) << name << "Nothing searched:\nno complete criterion"
        << QStringLiteral("Nothing searched: \"%1\" has no complete criterion").arg(name);
}

// A search that is not sent says so at once, in place of the last search's
// words: never a "Searching..." that no answer will end.
void TestAssetBrowser::searchNotSentSaysSo()
{
    QFETCH(int, ask);
    QFETCH(QString, text);
    QFETCH(QString, status);
    QFETCH(QString, detail);
    MessageLog log;
    AssetBrowser browser;
    browser.resize(320, 400);
    browser.show();
    QVERIFY(TestSupport::exposed(&browser));
    // The page is a window of its own, tied to the browser only by the signal connected below, so
    // a refusal has to find its way to the browser's status line.
    SearchPage page;
    page.load();
    connect(&page, &SearchPage::search, &browser, &AssetBrowser::setSearch);
    // Leaves the words of an earlier search on the line. No row expects them, so a browser that
    // stays silent fails the test.
    Search::ResultsNotifier::instance()->notifyMessage(QStringLiteral("3 result(s) found"));
    auto *quick = page.findChild<QLineEdit *>("quick_search_text");
    quick->setText(text);
    switch (Ask(ask)) {
    case Ask::QuickButton:
        QTest::mouseClick(page.findChild<QToolButton *>("quick_search_button"), Qt::LeftButton);
        break;
    case Ask::QuickReturn:
        QTest::keyClick(quick, Qt::Key_Return);
        break;
    case Ask::Drop:
        QVERIFY(dropText(browser, text));
        break;
    case Ask::Description:
        // Skips the page and hands the browser a named search without filters. This is the one way
        // here that still installs a store, as the end of the test checks.
        browser.setSearch(Search::Description(QStringLiteral("no criteria")));
        break;
    case Ask::Criterion: {
        QTest::mouseClick(page.findChild<QToolButton *>("add_search_button"), Qt::LeftButton);
        // The added search is the last item on the page.
        SearchItem *item = page.item(page.itemCount() - 1);
        QVERIFY(item);
        auto *name = item->findChild<QLineEdit *>("search_name");
        name->setText(text);
        // setText() does not emit editingFinished(), which normally follows the user's typing, so
        // it is emitted by hand for the item to take up the name.
        emit name->editingFinished();
        // A text field left empty: such a value is a criterion only for "is"
        // and "is not" (empty or not), and the others match it with nothing.
        SearchFieldWidget *criterion = item->criterion(0);
        auto *field = criterion->findChild<QComboBox *>("field");
        auto *match = criterion->findChild<QComboBox *>("match");
        QVERIFY(field && match);
        // Tries each field with each of its matches until the item's description has no filter
        // left, which means that the criterion is incomplete. The boxes stay on the pair that was
        // found, and the start button below then runs exactly that state.
        const auto incomplete = [&] {
            for (int f = 0; f < field->count(); ++f) {
                field->setCurrentIndex(f);
                for (int m = 0; m < match->count(); ++m) {
                    match->setCurrentIndex(m);
                    if (item->description().root.filters.isEmpty())
                        return true;
                }
            }
            return false;
        };
        QVERIFY(incomplete());
        QTest::mouseClick(item->findChild<QToolButton *>("start_button"), Qt::LeftButton);
        break;
    }
    }
    QTRY_COMPARE(browser.statusText(), status);
    auto *line = browser.findChild<QLabel *>("search_results");
    QCOMPARE(line->toolTip(), detail);
    QString why;
    // Tried repeatedly, because the layout may settle a little after the text has changed.
    QTRY_VERIFY2(fitsWhole(*line, status, QString(), QString(), 320, why), qPrintable(why));
    if (Ask(ask) == Ask::Description) {
        // Installed, but its thread was never asked.
        auto *store = qobject_cast<SearchStore *>(browser.view()->store());
        QVERIFY(store);
        // A QThread that is neither running nor finished has not been started, so this also rules
        // out a search that ran and ended quickly.
        QVERIFY(!store->thread()->isRunning());
        QVERIFY(!store->thread()->isFinished());
    } else {
        // What was shown stays.
        QVERIFY(!browser.view()->store());
    }
}

// Widgets need a full QApplication, which this macro creates.
QTEST_MAIN(TestAssetBrowser)
#include "tst_assetbrowser.moc"
