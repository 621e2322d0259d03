// The asset view in its five modes, the proxy download and clip merge dialogs
// and the browser's status line at its narrowest on a real display, in the
// program's style, kept as pictures for people to look at.

#include "assets/assetsfixture.h"
#include "support/windowwait.h"
#include "browser/assetbrowser.h"
#include "browser/assetdatastore.h"
#include "browser/assetentry.h"
#include "browser/assetview.h"
#include "browser/downloadproxydialog.h"
#include "browser/mergeclipsdialog.h"
#include "browser/proxyitem.h"
#include "browser/searchstore.h"
#include "search/resultsnotifier.h"
#include "support/xvfbdisplay.h"
#include "util/settings.h"
#include "widgets/style/quillmerestyle.h"

#include <QDir>
#include <QLabel>
#include <QPainter>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QtTest>

using Kelm::Clip;
using Kelm::ClipPtr;

namespace {

// Both overrides do nothing, so neither call loads entries through this class, and viewModes() can
// fill the store by hand with addEntry().
class ShotStore : public AssetDataStore
{
public:
    using AssetDataStore::AssetDataStore;
    void init() override {}
    void refresh() override {}
};

// The number sets both the caption and the background hue, so a clip can be told from its
// neighbours in a picture. Steps of 47 degrees give clips 1 to 6 the hues 47, 94, 141, 188, 235
// and 282. The remainder keeps larger numbers within the 0 to 359 that fromHsv() accepts: 8 gives
// 376, which becomes 16.
QImage thumbnail(int n)
{
    QImage image(160, 90, QImage::Format_RGB32);
    image.fill(QColor::fromHsv((n * 47) % 360, 160, 170));
    QPainter painter(&image);
    painter.setPen(Qt::white);
    QFont font = painter.font();
    // A size in pixels keeps the caption the same height whatever resolution the display reports.
    font.setPixelSize(24);
    painter.setFont(font);
    painter.drawText(image.rect(), Qt::AlignCenter, QStringLiteral("Take %1").arg(n));
    return image;
}

AssetEntry shotClip(int id, const QString &name)
{
    Kelm::ClipData record = clipRecord(id, name);
    const Media::FrameRate rate(25, 1, false);
    Kelm::VideoEssenceData video;
    video.setFrameRate(rate);
    video.setTimecodeStart(Media::Timecode(10, id, 0, 0, rate));
    video.setTimecodeEnd(Media::Timecode(10, id, 42, 12, rate));
    // A file in a folder outside any media space, which the folders tree shows.
    Kelm::FileData file;
    file.setFileID(id);
    Kelm::FileLocationData where(file);
    where.locations() << Kelm::LocationData(id, 100 + id, QString(), QUuid(), QString(),
                                            QStringLiteral("take%1.mxf").arg(id), false, QDateTime(), QVariant());
    video.setFile(where);
    record.setVideo({ video });
    record.setProxy(Kelm::ClipData::Proxy, 500 + id, QStringLiteral("proxy%1.mp4").arg(id));
    // This follows the last setter, so that the record does not go into the clip marked as
    // modified by the calls above.
    record.clearModified();
    ClipPtr clip(new Clip(record, false));
    clip->setThumbnail(thumbnail(id), 2);
    return AssetEntry(clip);
}

// Each call builds new clips with ids 1 to 6, so the tests share no clip objects and a change made
// by one dialog does not show in another's picture.
QList<AssetEntry> entries()
{
    const char *names[] = { "Interview harbour", "Crowd at the gate", "Aerial, north stand", "Press conference",
                            "Cutaway: scoreboard", "Warm-up" };
    QList<AssetEntry> list;
    // The bound must match the number of names above, and viewModes() waits for the same six rows
    // in the flat modes.
    for (int i = 0; i < 6; ++i)
        list << shotClip(i + 1, QString::fromLatin1(names[i]));
    return list;
}

// What the status line says of a page of \a shown hits from \a start of \a total.
QString pageLine(int start, int shown, int total)
{
    Search::ResultPage page;
    page.complete = true;
    page.start = start;
    page.total = total;
    page.range = shown;
    for (int i = 0; i < shown; ++i)
        page.results << Search::ResultWithData();
    // The program's own function words the line, so the picture follows any change in that
    // wording. The results are blank, but there are as many of them as the range says.
    return SearchStore::pageMessage(page);
}

// The folder is made on first use, and mkpath() also succeeds when it already exists. Its result
// is not looked at here: if the folder is missing, save() fails in the calling test.
QString shotDir()
{
    const QString dir = QStringLiteral(KELM_BINARY_DIR "/screenshots");
    QDir().mkpath(dir);
    return dir;
}

} // namespace

class TestBrowserScreenshots : public QObject
{
    Q_OBJECT

private slots:
    // This runs once before the other tests, so their widgets are all created with the program's
    // style and palette. The application takes ownership of the style object.
    void initTestCase()
    {
        QApplication::setStyle(new QuillmereStyle);
        QApplication::setPalette(QuillmereStyle::applicationPalette());
    }

    // Each row gives a status text, with a line feed between its two lines where it has two, and
    // the name of its picture. File names must differ, or a later row overwrites an earlier
    // picture.
    void searchLineAtTheNarrowest_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("file");
        // The longest pause between tries is 80 s.
        const QString again = QStringLiteral("\nTrying again in 80 s");
        QTest::newRow("refused") << "Search service: connection refused" + again << "search-refused.png";
        QTest::newRow("no answer") << "Search service: no answer" + again << "search-no-answer.png";
        QTest::newRow("503") << "Search service: HTTP 503" + again << "search-http-503.png";
        QTest::newRow("address") << "Search service: address not known" + again << "search-address.png";
        QTest::newRow("connect") << "Search service: cannot connect" + again << "search-cannot-connect.png";
        QTest::newRow("reply") << "Search service: broken reply" + again << "search-broken-reply.png";
        QTest::newRow("silent") << "Search service: no answer for 60 s" << "search-silent.png";
        QTest::newRow("failed, address")
            << "The search failed\nSearch service: address not known" << "search-failed-address.png";
        QTest::newRow("failed, refused")
            << "The search failed\nSearch service: connection refused" << "search-failed-refused.png";
        QTest::newRow("failed, no criteria") << "The search failed\nThe search has no criteria"
                                             << "search-failed-no-criteria.png";
        QTest::newRow("results unread")
            << "The results could not be read\nSearch service: no answer" << "search-results-unread.png";
        QTest::newRow("searching again") << "The results could not be read\nSearching again"
                                         << "search-searching-again.png";
        QTest::newRow("no word") << "Nothing searched:\nno word to search for" << "search-no-word.png";
        QTest::newRow("empty box") << "Nothing searched:\ntype a word to search for" << "search-empty-box.png";
        QTest::newRow("dropped") << "Nothing searched:\nno name in the dropped text" << "search-dropped.png";
        QTest::newRow("no criteria") << "Nothing searched:\nthe search has no criteria" << "search-no-criteria.png";
        QTest::newRow("no complete criterion")
            << "Nothing searched:\nno complete criterion" << "search-no-complete-criterion.png";
        QTest::newRow("largest count so far") << "Searching: 2147483647 result(s) so far"
                                              << "search-largest-so-far.png";
        // The last 50 hits start at 2147483597, and 2147483597 + 50 is 2147483647, the largest
        // 32-bit int, so the line carries the longest numbers without overflowing.
        QTest::newRow("last page of the largest count")
            << pageLine(2147483597, 50, 2147483647) << "search-last-page.png";
    }

    // A failing search service is read whole on the browser's status line at
    // the panel's narrowest, in the program's fonts, and the words do not widen
    // the panel.
    void searchLineAtTheNarrowest()
    {
        QFETCH(QString, line);
        QFETCH(QString, file);
        AssetDataStore::setSettingReader([](bool &answered) {
            answered = true;
            return false;
        });
        AssetBrowser browser;
        // A window grows past the requested width if its layout needs more, which is why fits()
        // checks that the width is still 320.
        browser.resize(320, 400);
        browser.show();
        QVERIFY(TestSupport::exposed(&browser));
        Search::ResultsNotifier::instance()->notifyMessage(line, QStringLiteral("The whole story"));
        // There is no wait before this comparison, so the notifier has to deliver the message to
        // the browser within the call above.
        QCOMPARE(browser.statusText(), line);
        // The label is looked up by its object name, so renaming it in the browser makes the next
        // check fail.
        auto *label = browser.findChild<QLabel *>(QStringLiteral("search_results"));
        QVERIFY(label);
        const QStringList lines = line.split(QLatin1Char('\n'));
        // The widest line sets the width needed, and the number of lines times the line spacing
        // sets the height, both measured in the label's own font.
        int advance = 0;
        for (const QString &each : lines)
            advance = qMax(advance, label->fontMetrics().horizontalAdvance(each));
        const int height = lines.size() * label->fontMetrics().lineSpacing();
        // The label's geometry is read anew on each call, because the check is repeated until the
        // layout has settled. A label can be wide enough and still run past the window's edge, so
        // its right end is mapped to window coordinates. In a window of 320 px the last column is
        // 319.
        const auto fits = [&] {
            const int right = label->mapTo(&browser, label->contentsRect().topRight()).x();
            return browser.width() == 320 && advance <= label->contentsRect().width()
                && height <= label->contentsRect().height() && right < browser.width();
        };
        // The layout takes the new words on a later pass of the event loop.
        QTRY_VERIFY2(fits(), qPrintable(QStringLiteral("%1 px by %2 px of text on a %3 px by %4 px label in a %5 px window")
                                            .arg(advance)
                                            .arg(height)
                                            .arg(label->contentsRect().width())
                                            .arg(label->contentsRect().height())
                                            .arg(browser.width())));
        QVERIFY(browser.grab().toImage().save(shotDir() + QLatin1Char('/') + file));
    }

    // The numbers are the values setViewMode() takes. Those up to 2 are the flat modes, and
    // viewModes() relies on that split when it chooses which row count to wait for.
    void viewModes_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("file");
        QTest::newRow("details") << 0 << "asset-view-details.png";
        QTest::newRow("icons") << 1 << "asset-view-icons.png";
        QTest::newRow("list") << 2 << "asset-view-list.png";
        QTest::newRow("captures") << 4 << "asset-view-captures.png";
        QTest::newRow("folders") << 5 << "asset-view-folders.png";
    }

    void viewModes()
    {
        QFETCH(int, mode);
        QFETCH(QString, file);
        AssetView view;
        auto *store = new ShotStore;
        // The store takes pointers, while entries() returns a temporary list that is gone after
        // the loop, so each entry is copied to the heap.
        for (const AssetEntry &entry : entries())
            store->addEntry(new AssetEntry(entry));
        view.setStore(store);
        // The thumbnail width the browser gives its view by default.
        view.setThumbnailSize(QSize(120, 120));
        view.setViewMode(mode);
        view.resize(640, 360);
        view.show();
        QVERIFY(TestSupport::exposed(&view));
        // The flat modes list the six entries; the trees group them under their
        // captures, media spaces and folders.
        if (mode <= 2)
            QTRY_COMPARE(view.currentItemView()->model()->rowCount(), 6);
        else
            QTRY_VERIFY(view.currentItemView()->model()->rowCount() > 0);
        // The second top-level row is selected so that the picture also shows the selection
        // colours. The Rows flag extends the selection from column 0 across the whole row.
        view.currentItemView()->selectionModel()->select(view.currentItemView()->model()->index(1, 0),
                                                         QItemSelectionModel::Select | QItemSelectionModel::Rows);
        // Runs the event loop briefly so that pending updates are handled before the grab.
        QTest::qWait(50);
        QVERIFY(view.grab().toImage().save(shotDir() + QLatin1Char('/') + file));
    }

    void proxyDownloadDialog()
    {
        // Declared before both dialogs, so it is destroyed after them, and the folder exists for
        // as long as they do.
        QTemporaryDir folder;
        Settings::instance()->setValue(Settings::Key("downloadproxy/folder"), folder.path(), Settings::SessionStore);
        DownloadProxyDialog dialog;
        dialog.setEntries(entries().mid(0, 4));
        dialog.init();
        dialog.show();
        QVERIFY(TestSupport::exposed(&dialog));
        QTest::qWait(50);
        QVERIFY(dialog.grab().toImage().save(shotDir() + QStringLiteral("/proxy-download.png")));

        // The same clips from a files server that cannot be reached: each row
        // says why its download failed.
        QTcpServer closed;
        // The system picks a free port. Closing the server again leaves a port where nothing
        // listens, so connections are refused. The number has to be read before close(), since
        // serverPort() returns 0 afterwards.
        QVERIFY(closed.listen(QHostAddress::LocalHost));
        ProxyItem::setServerUrl(QStringLiteral("http://127.0.0.1:%1/").arg(closed.serverPort()));
        closed.close();
        DownloadProxyDialog::setEventPoster([](const Kelm::ClipPtr &) {});
        DownloadProxyDialog failing;
        failing.setEntries(entries().mid(0, 4));
        failing.init();
        // The address is cleared before accept() starts the downloads, so the rows depend on
        // having taken it during init().
        ProxyItem::setServerUrl(QString());
        failing.show();
        QVERIFY(TestSupport::exposed(&failing));
        failing.accept();
        // Failing takes as long as the network layer needs, so the limit is 20 s instead of the
        // usual 5 s of QTRY_COMPARE.
        QTRY_COMPARE_WITH_TIMEOUT(failing.state(), DownloadProxyDialog::Done, 20000);
        QVERIFY(failing.grab().toImage().save(shotDir() + QStringLiteral("/proxy-download-unreachable.png")));
        DownloadProxyDialog::setEventPoster(nullptr);
    }

    void clipMergeDialog()
    {
        // Fixed answers replace the database: 3 log entries and 1 marker whatever the id, and an
        // empty capture for a merge. They are set before the dialog is created, so that init()
        // finds them in place.
        MergeClipsDialog::Database database;
        database.logEntryCount = [](int) { return 3; };
        database.markerCount = [](int) { return 1; };
        database.merge = [](const QList<Kelm::ClipData> &) { return Kelm::CaptureData(); };
        MergeClipsDialog::setDatabase(database);
        MergeClipsDialog dialog;
        dialog.setEntries(entries().mid(0, 3));
        dialog.init();
        dialog.show();
        QVERIFY(TestSupport::exposed(&dialog));
        QTest::qWait(50);
        QVERIFY(dialog.grab().toImage().save(shotDir() + QStringLiteral("/clip-merge.png")));
        MergeClipsDialog::setDatabase(MergeClipsDialog::Database());
    }
};

// Stands in for QTEST_MAIN. The helper's result becomes the exit status, which is how a failed
// test reaches the test runner.
int main(int argc, char **argv)
{
    return TestSupport::runOnDisplay<TestBrowserScreenshots>(argc, argv);
}
#include "tst_browserscreenshots.moc"
