/*
 * Builds the media browser panel in code and keeps its view, thumbnail slider, mode buttons,
 * status line and page bar in step with the settings and with search notices. The ways of choosing
 * contents (search, media space, directory, devices, tape, dropped text) make a store and end in
 * setStore(), which prepares paging, starts the store, gives it to the view and applies the view
 * mode again. The header layout survives such rebuilds in pendingHeaderState: it is saved before
 * the view changes and restored once a mode with a header shows.
 */
#include "browser/assetbrowser.h"
#include "browser/assetbrowser_p.h"
#include "browser/browserresources.h"

#include "browser/assetdatastore.h"
#include "browser/assetresults.h"
#include "browser/assetview.h"
#include "browser/searchstore.h"
#include "media/aspectratio.h"
#include "preview/thumbnailslider.h"
#include "search/resultsnotifier.h"
#include "search/searchfielddefinition.h"
#include "util/logging.h"
#include "util/settings.h"
#include "widgets/imagebutton.h"

#include <QButtonGroup>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMimeData>
#include <QSpacerItem>
#include <QVBoxLayout>

namespace {

// Far below the search request's own time-out of a minute.
int searchUnansweredMs = 10000;

const Settings::Key aspectRatioKey("playback/display-aspect-ratio");
const Settings::Key autoRefreshKey("mediabrowser/auto-refresh-file-list");
const Settings::Key autoRefreshIntervalKey("mediabrowser/auto-refresh-interval");
const Settings::Key browserGroup("mediabrowser");
const Settings::Key headerStateKey(browserGroup, "header-state");
const Settings::Key pagedResultsKey("mediabrowser/paged-search-results");
const Settings::Key pagedResultsSizeKey("mediabrowser/paged-search-results-size");
const Settings::Key sortColumnKey(browserGroup, "sort-column");
const Settings::Key sortOrderKey(browserGroup, "sort-order");
const Settings::Key thumbnailSizeKey("mediabrowser/thumbnail-size");
const Settings::Key thumbnailSizeMaxKey("mediabrowser/thumbnail-size-max");
const Settings::Key thumbnailSizeMinKey("mediabrowser/thumbnail-size-min");
const Settings::Key viewModeKey(browserGroup, "view-mode");

// One factory for all browsers of the process, made at first use. It is empty until
// setLocalStoreFactory() runs, and setDirectory() and setDevices() test for that.
AssetBrowser::LocalStoreFactory &localStoreFactory()
{
    static AssetBrowser::LocalStoreFactory factory;
    return factory;
}

// Modes that show a column header, whose layout is saved and restored. The other modes with a
// button, icons and list, show the thumbnail size controls instead.
bool hasHeader(int mode)
{
    return mode == AssetView::DetailsMode || mode == AssetView::CapturesMode || mode == AssetView::FoldersMode;
}

QVariant setting(const Settings::Key &key, const QVariant &fallback)
{
    return Settings::instance()->value(key, fallback);
}

} // namespace

AssetBrowser::AssetBrowserPrivate::AssetBrowserPrivate(AssetBrowser *browser_)
    : QObject(browser_)
    , browser(browser_)
{
    BrowserResources::initBrowserResources();
    // A static initialised by a lambda runs once per process, with the first browser, and before
    // the constructor reads any of these settings.
    static const bool defaults = [] {
        Settings::setDefault(autoRefreshKey, false);
        Settings::setDefault(autoRefreshIntervalKey, 30000);
        Settings::setDefault(pagedResultsKey, false);
        Settings::setDefault(pagedResultsSizeKey, 100);
        Settings::setDefault(thumbnailSizeKey, 120);
        Settings::setDefault(thumbnailSizeMaxKey, 300);
        Settings::setDefault(thumbnailSizeMinKey, 50);
        Settings::setDefault(viewModeKey, 0);
        return true;
    }();
    Q_UNUSED(defaults)

    // The form.
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    policy.setVerticalStretch(1);
    browser->setSizePolicy(policy);
    browser->setFrameShape(QFrame::NoFrame);
    ui.verticalLayout = new QVBoxLayout(browser);
    ui.verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    ui.verticalLayout->setSpacing(0);
    ui.verticalLayout->setContentsMargins(0, 0, 0, 0);

    ui.frame = new QFrame(browser);
    ui.frame->setObjectName(QStringLiteral("frame"));
    ui.frame->setFrameShape(QFrame::StyledPanel);
    // Equal minimum and maximum pin the bar to 46 pixels.
    ui.frame->setMinimumHeight(46);
    ui.frame->setMaximumHeight(46);
    ui.frame->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    ui.frame->setProperty("kelm-frame", QStringLiteral("sunken-top"));
    ui.horizontalLayout = new QHBoxLayout(ui.frame);
    ui.horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
    ui.horizontalLayout->setSpacing(0);
    ui.horizontalLayout->setContentsMargins(0, 0, 0, 0);
    auto fixedSpace = [this](int w, int h) {
        ui.horizontalLayout->addItem(new QSpacerItem(w, h, QSizePolicy::Fixed, QSizePolicy::Minimum));
    };
    fixedSpace(4, 20);
    ui.thumbnailSmaller = new QLabel(ui.frame);
    ui.thumbnailSmaller->setObjectName(QStringLiteral("thumbnailSmaller"));
    ui.thumbnailSmaller->setPixmap(QPixmap(QStringLiteral(":/icons/thumbnail-smaller")));
    ui.horizontalLayout->addWidget(ui.thumbnailSmaller);
    fixedSpace(2, 20);
    ui.thumbnailSlider = new ThumbnailSlider(ui.frame);
    ui.thumbnailSlider->setObjectName(QStringLiteral("thumbnailSlider"));
    ui.thumbnailSlider->setOrientation(Qt::Horizontal);
    ui.thumbnailSlider->setMinimum(50);
    ui.thumbnailSlider->setMaximum(240);
    ui.thumbnailSlider->setSingleStep(10);
    ui.thumbnailSlider->setMinimumSize(40, 20);
    ui.thumbnailSlider->setMaximumWidth(200);
    QSizePolicy sliderPolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    sliderPolicy.setHorizontalStretch(2);
    ui.thumbnailSlider->setSizePolicy(sliderPolicy);
    ui.horizontalLayout->addWidget(ui.thumbnailSlider);
    fixedSpace(2, 20);
    ui.thumbnailLarger = new QLabel(ui.frame);
    ui.thumbnailLarger->setObjectName(QStringLiteral("thumbnailLarger"));
    ui.thumbnailLarger->setPixmap(QPixmap(QStringLiteral(":/icons/thumbnail-larger")));
    ui.horizontalLayout->addWidget(ui.thumbnailLarger);
    ui.horizontalLayout->addItem(new QSpacerItem(13, 0, QSizePolicy::Expanding, QSizePolicy::Minimum));
    // The image name gives both pictures: "list" loads :/icons/list as the normal image and
    // :/icons/list-on as the pressed one. The last button gets no gap after it, since the fixed
    // space that follows closes the row.
    auto button = [this](const char *name, const QString &tip, const char *image, bool last = false) {
        auto b = new ImageButton(ui.frame);
        b->setObjectName(QLatin1String(name));
        b->setToolTip(tip);
        b->setText(QStringLiteral("..."));
        b->setCheckable(true);
        b->setAutoExclusive(true);
        b->setBackgroundImage(QPixmap(QStringLiteral(":/style/button-tool-normal")));
        b->setImage(QPixmap(QStringLiteral(":/icons/") + QLatin1String(image)));
        b->setPressedImage(QPixmap(QStringLiteral(":/icons/") + QLatin1String(image) + QStringLiteral("-on")));
        ui.horizontalLayout->addWidget(b);
        if (!last)
            ui.horizontalLayout->addItem(new QSpacerItem(2, 20, QSizePolicy::Fixed, QSizePolicy::Minimum));
        return b;
    };
    ui.showDetailsButton = button("showDetailsButton", AssetBrowser::tr("Details"), "list");
    ui.showFoldersButton = button("showFoldersButton", AssetBrowser::tr("Folders"), "folders");
    ui.showIconsButton = button("showIconsButton", AssetBrowser::tr("Thumbnails"), "thumbs");
    // Stays checked only when the stored view mode, applied further down, is this one or has no
    // button.
    ui.showIconsButton->setChecked(true);
    ui.showListButton = button("showListButton", AssetBrowser::tr("List"), "details");
    ui.showCapturesButton = button("showCapturesButton", AssetBrowser::tr("Captures"), "tapes", true);
    fixedSpace(4, 20);
    ui.verticalLayout->addWidget(ui.frame);

    ui.search_frame = new QFrame(browser);
    ui.search_frame->setObjectName(QStringLiteral("search_frame"));
    ui.search_frame->setFrameShape(QFrame::StyledPanel);
    ui.search_frame->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    ui.search_frame->setProperty("kelm-frame", QStringLiteral("sunken-mid"));
    ui.horizontalLayout23 = new QHBoxLayout(ui.search_frame);
    ui.horizontalLayout23->setObjectName(QStringLiteral("horizontalLayout23"));
    ui.horizontalLayout23->setContentsMargins(4, 0, 0, 0);
    ui.search_results = new QLabel(ui.search_frame);
    ui.search_results->setObjectName(QStringLiteral("search_results"));
    ui.search_results->setIndent(-1);
    // Status texts come from servers: never read as markup.
    ui.search_results->setTextFormat(Qt::PlainText);
    // One line: a label that wraps gives the browser's dock a height-for-width
    // layout that squeezes it below its tabs' width. Nor may its text widen the
    // panel past the dock: the status words are kept short enough to be read
    // whole at the narrowest (a retry takes a second line for when), and the
    // whole story is the tooltip.
    ui.search_results->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    ui.horizontalLayout23->addWidget(ui.search_results);
    ui.verticalLayout->addWidget(ui.search_frame);

    ui.mediaView = new AssetView(browser);
    ui.mediaView->setObjectName(QStringLiteral("mediaView"));
    QSizePolicy viewPolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    viewPolicy.setVerticalStretch(1);
    ui.mediaView->setSizePolicy(viewPolicy);
    ui.mediaView->setProperty("currentIndex", 0);
    ui.mediaView->setProperty("kelm-frame", QStringLiteral("sunken-bottom"));
    ui.verticalLayout->addWidget(ui.mediaView);

    ui.paged_frame = new QFrame(browser);
    ui.paged_frame->setObjectName(QStringLiteral("paged_frame"));
    ui.paged_frame->setFrameShape(QFrame::StyledPanel);
    ui.paged_frame->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    ui.paged_frame->setProperty("kelm-frame", QStringLiteral("sunken-mid"));
    ui.horizontalLayout231 = new QHBoxLayout(ui.paged_frame);
    ui.horizontalLayout231->setObjectName(QStringLiteral("horizontalLayout231"));
    ui.paged_results_settings = new AssetResults(ui.paged_frame);
    ui.paged_results_settings->setObjectName(QStringLiteral("paged_results_settings"));
    ui.horizontalLayout231->addWidget(ui.paged_results_settings);
    ui.verticalLayout->addWidget(ui.paged_frame);

    // The button ids are the view modes themselves, so idClicked hands the mode straight to
    // setViewMode(), and setStore() gets it back from checkedId(). The group also keeps one button
    // checked at a time.
    viewButtons = new QButtonGroup(this);
    viewButtons->addButton(ui.showDetailsButton, AssetView::DetailsMode);
    viewButtons->addButton(ui.showIconsButton, AssetView::IconsMode);
    viewButtons->addButton(ui.showListButton, AssetView::ListMode);
    viewButtons->addButton(ui.showCapturesButton, AssetView::CapturesMode);
    viewButtons->addButton(ui.showFoldersButton, AssetView::FoldersMode);

    ui.mediaView->setAspectRatio(qvariant_cast<Media::AspectRatio>(setting(aspectRatioKey, QVariant())));

    // SLOT() passes the handlers by name: one that is renamed without its string here still
    // compiles but is no longer found.
    Settings *settings = Settings::instance();
    settings->connectChanged(aspectRatioKey, this, SLOT(onAspectRatioChanged()));
    settings->connectChanged(autoRefreshKey, this, SLOT(onAutoRefreshChanged()));
    settings->connectChanged(pagedResultsKey, this, SLOT(onSearchPagedResultsSettingsChanged()));
    settings->connectChanged(pagedResultsSizeKey, this, SLOT(onSearchPagedResultsSettingsChanged()));

    connect(ui.thumbnailSlider, &QSlider::valueChanged, this, &AssetBrowserPrivate::thumbnailSizeChanged);
    connect(ui.mediaView, &AssetView::sortIndicatorChanged, this, &AssetBrowserPrivate::onSortIndicatorChanged);
    connect(ui.mediaView, &AssetView::entryChosen, browser, &AssetBrowser::entryChosen);
    connect(ui.mediaView, &AssetView::openEntryInProject, browser, &AssetBrowser::openEntryInProject);
    connect(ui.mediaView, &AssetView::openCaptures, browser, &AssetBrowser::openCaptures);
    // idClicked comes from clicks, not from setChecked(), so checking a button inside
    // setViewMode() does not call it again.
    connect(viewButtons, &QButtonGroup::idClicked, this, &AssetBrowserPrivate::setViewMode);

    const int mode = setting(viewModeKey, 0).toInt();
    // Loaded before the first mode switch. When the stored mode has no header, the layout stays
    // pending until the user changes to one that has.
    pendingHeaderState = setting(headerStateKey, QByteArray()).toByteArray();
    const int width = validateThumbnailSize(setting(thumbnailSizeKey, 120).toInt());
    if (QAbstractButton *checked = viewButtons->button(mode))
        checked->setChecked(true);
    {
        // The slider's own signal would write the width back before the view exists in it.
        const QSignalBlocker blocker(ui.thumbnailSlider);
        ui.thumbnailSlider->setValue(width);
    }
    ui.mediaView->setThumbnailSize(QSize(width, width));
    ui.mediaView->setViewMode(mode);
    ui.mediaView->restoreHeaderState(pendingHeaderState);

    // The layout just restored shows in the header; keeping a copy as pending
    // would bring it back over the user's changes at the next switch.
    setViewMode(mode);
    ui.mediaView->setStore(nullptr);

    // Made before the notifier is connected, since the handlers start and stop it. The interval is
    // fixed here, so a later change of searchUnansweredMs reaches only browsers made after it.
    searchWait = new QTimer(this);
    searchWait->setSingleShot(true);
    searchWait->setInterval(searchUnansweredMs);
    connect(searchWait, &QTimer::timeout, this, &AssetBrowserPrivate::onSearchUnanswered);
    autoRefreshTimer = new QTimer(this);
    autoRefreshTimer->setObjectName(QStringLiteral("autoRefreshTimer"));
    connect(autoRefreshTimer, &QTimer::timeout, this, &AssetBrowserPrivate::onAutoRefreshTimeout);
    // Called directly once: a setting that is already stored sends no change, so the timer would
    // otherwise not start.
    onAutoRefreshChanged();

    connect(ui.mediaView, &AssetView::search, browser, &AssetBrowser::setSearch);
    // The handlers do not compare the search with this browser's own: each search the notifier
    // reports changes the status line here.
    Search::ResultsNotifier *notifier = Search::ResultsNotifier::instance();
    connect(notifier, &Search::ResultsNotifier::searchStarted, this, &AssetBrowserPrivate::onSearchStarted);
    connect(notifier, &Search::ResultsNotifier::searchCompleted, this, &AssetBrowserPrivate::onSearchCompleted);
    connect(notifier, &Search::ResultsNotifier::searchMessage, this, &AssetBrowserPrivate::onSearchMessage);
    connect(ui.paged_results_settings, &AssetResults::pageChanged, this, &AssetBrowserPrivate::onRequestdPageChanged);

    // Hidden until there is a paged store and paging is switched on.
    ui.paged_frame->hide();
}

AssetBrowser::AssetBrowserPrivate::~AssetBrowserPrivate()
{
    // Only a header on screen is read; in the other modes the layout already in the settings
    // stays.
    if (hasHeader(ui.mediaView->viewMode())) {
        Settings::instance()->setValue(headerStateKey, ui.mediaView->headerState());
        Settings::instance()->sync();
    }
}

// Without replacePending a layout still waiting to be restored wins and nothing is written; with
// it the header on screen replaces that layout. A mode without a header saves nothing either way.
void AssetBrowser::AssetBrowserPrivate::saveHeaderState(bool replacePending)
{
    // A header that shows since its last restore is the layout to keep; right
    // after a rebuild it shows defaults, and the kept state must win.
    if (!hasHeader(ui.mediaView->viewMode()) || (!replacePending && !pendingHeaderState.isEmpty()))
        return;
    pendingHeaderState = ui.mediaView->headerState();
    qDebug() << "save header state:" << pendingHeaderState.size();
    Settings::instance()->setValue(headerStateKey, pendingHeaderState);
}

// True only with a store present, which lets callers use store() afterwards without a null test of
// their own.
bool AssetBrowser::AssetBrowserPrivate::isPagingActive() const
{
    const AssetDataStore *store = ui.mediaView->store();
    return setting(pagedResultsKey, false).toBool() && store && store->isPaged();
}

void AssetBrowser::AssetBrowserPrivate::onSearchStarted(const Search::Description &id)
{
    qDebug() << "onSearchStarted:" << id.name;
    showStatus(AssetBrowser::tr("Searching..."));
    // Starting a running timer restarts it, so the wait counts from the latest search.
    searchWait->start();
}

// The search is not given up: a result or message that comes later still replaces this text. The
// seconds come from the timer, 10 for 10000 ms, and are at least 1, so a 300 ms wait does not read
// as 0.
void AssetBrowser::AssetBrowserPrivate::onSearchUnanswered()
{
    // Short enough to be read whole on the one line at the media browser's
    // narrowest; the tooltip is no substitute for a line cut in the middle.
    showStatus(AssetBrowser::tr("Search service: no answer for %n s", nullptr,
                                qMax(1, searchWait->interval() / 1000)));
}

void AssetBrowser::AssetBrowserPrivate::showStatus(const QString &text, const QString &detail)
{
    ui.search_results->setText(text);
    // The label may be cut off at a narrow width, so the tooltip repeats the text when there is no
    // detail.
    ui.search_results->setToolTip(detail.isEmpty() ? text : detail);
}

void AssetBrowser::AssetBrowserPrivate::onSearchCompleted(const Search::Description &id, int results)
{
    qDebug() << "onSearchCompleted:" << id.name << results;
    //: %n is the number of results found, an integer (0 or more)
    searchWait->stop();
    showStatus(AssetBrowser::tr("%n result(s) found", nullptr, results));
}

void AssetBrowser::AssetBrowserPrivate::onSearchMessage(const QString &msg, const QString &detail)
{
    // A message counts as an answer: without the stop, the timer would put the no-answer text over
    // it.
    searchWait->stop();
    showStatus(msg, detail);
}

void AssetBrowser::AssetBrowserPrivate::setViewMode(int m)
{
    // Must come before the view switches: it looks at the mode being left. From details to icons
    // the column layout is saved as pending; from icons back to details nothing is saved, and the
    // pending layout is restored below.
    saveHeaderState();
    Settings::instance()->setValue(viewModeKey, m);
    const bool thumbnails = !hasHeader(m);
    ui.thumbnailSmaller->setVisible(thumbnails);
    ui.thumbnailSlider->setVisible(thumbnails);
    ui.thumbnailLarger->setVisible(thumbnails);
    if (QAbstractButton *b = viewButtons->button(m))
        b->setChecked(true);
    ui.mediaView->setViewMode(m);
    // The pending layout is dropped only once a header has taken it. An empty pendingHeaderState
    // then tells the next saveHeaderState() that the header on screen is the one to keep.
    if (hasHeader(ui.mediaView->viewMode())) {
        qDebug() << "restore header state:" << pendingHeaderState.size();
        ui.mediaView->restoreHeaderState(pendingHeaderState);
        pendingHeaderState.clear();
    }
}

int AssetBrowser::AssetBrowserPrivate::validateThumbnailSize(int size)
{
    const int min = setting(thumbnailSizeMinKey, 50).toInt();
    const int max = setting(thumbnailSizeMaxKey, 300).toInt();
    // With the default bounds 10 becomes 50 and 500 becomes 300. Should the settings cross, the
    // minimum wins: a minimum of 200 with a maximum of 100 gives 200 for every size.
    return qMax(min, qMin(max, size));
}

void AssetBrowser::AssetBrowserPrivate::thumbnailSizeChanged(int size)
{
    // Clamped before it is stored, so the setting and the view get the same width.
    const int width = validateThumbnailSize(size);
    Settings::instance()->setValue(thumbnailSizeKey, width);
    ui.mediaView->setThumbnailSize(QSize(width, width));
}

void AssetBrowser::AssetBrowserPrivate::onAspectRatioChanged()
{
    ui.mediaView->setAspectRatio(qvariant_cast<Media::AspectRatio>(setting(aspectRatioKey, QVariant())));
}

void AssetBrowser::AssetBrowserPrivate::onSortIndicatorChanged(int column, Qt::SortOrder order)
{
    // Both values are stored even without paging; the store is told only when paging is active.
    Settings::instance()->setValue(sortColumnKey, column);
    Settings::instance()->setValue(sortOrderKey, int(order));
    onSearchSortingChanged();
}

void AssetBrowser::AssetBrowserPrivate::onAutoRefreshChanged()
{
    const bool on = setting(autoRefreshKey, false).toBool();
    const int interval = setting(autoRefreshIntervalKey, 30000).toInt();
    // Never faster than every 5 seconds: a stored 1000 becomes 5000. The interval is set even when
    // the timer stays off.
    autoRefreshTimer->setInterval(qMax(interval, 5000));
    if (on)
        autoRefreshTimer->start();
    else
        autoRefreshTimer->stop();
}

void AssetBrowser::AssetBrowserPrivate::onAutoRefreshTimeout()
{
    ui.mediaView->refresh();
}

void AssetBrowser::AssetBrowserPrivate::onSearchPagedResultsSettingsChanged()
{
    // Serves both paging settings. The bar shows only if the present store is paged too, so
    // turning paging on over an unpaged store leaves it hidden.
    ui.paged_frame->setVisible(isPagingActive());
    ui.mediaView->refresh();
}

void AssetBrowser::AssetBrowserPrivate::onSearchSortingChanged()
{
    qDebug() << "onSearchSortingChanged";
    if (isPagingActive())
        ui.mediaView->store()->setSorting(ui.mediaView->sorting());
}

// From store to page bar: count and page are read from the store, and the argument is only logged.
// The count goes first, so that the page is set against the new count.
void AssetBrowser::AssetBrowserPrivate::onSearchPageShown(int i)
{
    qDebug() << "onSearchPageShown" << i;
    if (!isPagingActive())
        return;
    ui.paged_results_settings->setPageCount(ui.mediaView->store()->pageCount());
    ui.paged_results_settings->setCurrentPage(ui.mediaView->store()->currentPage());
}

// The opposite way, from page bar to store; again the argument is only logged and the page is
// asked of the bar.
void AssetBrowser::AssetBrowserPrivate::onRequestdPageChanged(int i)
{
    qDebug() << "onRequestPageChanged" << i;
    if (isPagingActive())
        ui.mediaView->store()->setCurrentPage(ui.paged_results_settings->currentPage());
}

AssetBrowser::AssetBrowser(QWidget *parent)
    : QFrame(parent)
    , d(nullptr)
{
    d = new AssetBrowserPrivate(this);
    // Without this Qt sends the panel no drag or drop events.
    setAcceptDrops(true);
}

AssetBrowser::~AssetBrowser()
{
    // Deleted here, while the child widgets still exist: its destructor asks the view for its mode
    // and header.
    delete d;
    d = nullptr;
}

bool AssetBrowser::refresh()
{
    d->ui.mediaView->refresh();
    // True in every case: the view's refresh is not asked for a result.
    return true;
}

void AssetBrowser::setStore(AssetDataStore *store)
{
    if (!store) {
        // The layout is kept before the view is emptied.
        d->saveHeaderState(true);
        d->ui.mediaView->setStore(nullptr);
        return;
    }
    if (store->isPaged()) {
        if (setting(pagedResultsKey, false).toBool()) {
            // Page size and sorting go in before init(), so the store starts out with them.
            store->setPageSize(setting(pagedResultsSizeKey, 100).toInt());
            store->setSorting(d->ui.mediaView->sorting());
            d->ui.paged_frame->show();
            connect(store, &AssetDataStore::pageChanged, d, &AssetBrowserPrivate::onSearchPageShown);
        } else {
            d->ui.paged_frame->hide();
        }
    }
    store->init();
    // The order carries the header over the change. The layout on screen becomes the pending one,
    // the view takes the new store, and setViewMode() with the unchanged mode finds a pending
    // layout, leaves it alone and restores it.
    d->saveHeaderState(true);
    d->ui.mediaView->setStore(store);
    d->setViewMode(d->viewButtons->checkedId());
}

void AssetBrowser::setLocalStoreFactory(LocalStoreFactory factory)
{
    localStoreFactory() = std::move(factory);
}

void AssetBrowser::setSearch(const Search::Description &description)
{
    setStore(SearchStore::createSearchStore(description, d));
}

void AssetBrowser::setMediaSpace(const Kelm::MediaSpaceData &mediaSpace)
{
    setStore(SearchStore::createMediaSpaceStore(mediaSpace, d));
}

void AssetBrowser::setDirectory(const QDir &dir)
{
    // Without a factory the call does nothing and the present contents stay. The flag is false for
    // a plain directory and true for devices.
    if (localStoreFactory())
        setStore(localStoreFactory()({ dir }, false, d));
}

void AssetBrowser::setDevice(const QDir &dir)
{
    setDevices({ dir });
}

void AssetBrowser::setDevices(const QList<QDir> &dirs)
{
    if (localStoreFactory())
        setStore(localStoreFactory()(dirs, true, d));
}

void AssetBrowser::setTape(const QString &tape)
{
    // A single filter: with one condition, matching any is the same as matching all.
    Search::Description description;
    description.root.rule = Search::MATCH_ANY;
    description.root.filters.append(Search::Filter(Search::TAPE, Search::EQUAL_TO, tape));
    setStore(SearchStore::createSearchStore(description, d));
}

void AssetBrowser::dragEnterEvent(QDragEnterEvent *event)
{
    // A drag from within this application has a source object, one from outside has none: only
    // text from outside is taken, the rest is left to QFrame.
    if (event->mimeData()->hasText() && !event->source()) {
        event->acceptProposedAction();
        return;
    }
    QFrame::dragEnterEvent(event);
}

void AssetBrowser::dropEvent(QDropEvent *event)
{
    if (!event->mimeData()->hasText() || event->source()) {
        QFrame::dropEvent(event);
        return;
    }
    const QString text = event->mimeData()->text();
    qDebug() << "dropped text:" << text;
    QStringList terms = Search::splitSearchTerms(text);
    terms.removeAll(QString()); // " ; " holds no name to search for
    if (terms.isEmpty()) {
        // Goes through the notifier rather than showStatus(), so that onSearchMessage() also ends
        // a running wait.
        Search::ResultsNotifier::instance()->notifyMessage(
            tr("Nothing searched:\nno name in the dropped text"),
            tr("Nothing searched: the dropped text holds no name to search for"));
        return;
    }
    Search::Description description;
    description.root.rule = Search::MATCH_ANY;
    const Search::SearchField field(Search::SEARCH_FILES, Search::CLIPNAME, QMetaType::QString);
    // Each name becomes a filter of its own under MATCH_ANY, so dropping three names finds clips
    // that match at least one. parseMatchText() sets the kind of match per name.
    for (const QString &term : terms) {
        const Search::MatchText parsed = Search::parseMatchText(term, Search::EQUAL_TO);
        description.root.filters.append(Search::Filter(field, parsed.match, parsed.text));
    }
    event->acceptProposedAction();
    setStore(SearchStore::createSearchStore(description, d));
}

AssetView *AssetBrowser::view() const { return d->ui.mediaView; }

void AssetBrowser::resetHeaderState()
{
    // An empty state is the default one: the view's next restore lays it out.
    d->pendingHeaderState.clear();
    // With a header on screen the defaults are laid out and read back into the setting at once;
    // otherwise the empty state is stored for the next time.
    if (hasHeader(d->ui.mediaView->viewMode())) {
        d->ui.mediaView->restoreHeaderState(QByteArray());
        d->saveHeaderState(true);
    } else {
        Settings::instance()->setValue(headerStateKey, QByteArray());
    }
}
AssetResults *AssetBrowser::pageBar() const { return d->ui.paged_results_settings; }
QWidget *AssetBrowser::pagedFrame() const { return d->ui.paged_frame; }
QString AssetBrowser::statusText() const { return d->ui.search_results->text(); }

void AssetBrowser::setSearchUnansweredDelay(int milliseconds)
{
    searchUnansweredMs = milliseconds;
}
