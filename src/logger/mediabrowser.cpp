#include "logger/mediabrowser.h"

#include "archive/mediaspacebrowser.h"
#include "archive/mediaspacestore.h"
#include "browser/assetbrowser.h"
#include "browser/assetdatastore.h"
#include "browser/assetview.h"
#include "browser/devicebrowser.h"
#include "browser/devicestore.h"
#include "browser/dirbrowser.h"
#include "browser/directorystore.h"
#include "browser/mediametadatadirectorymodel.h"
#include "browser/mediametadatamodel.h"
#include "data/mediaspacedata.h"
#include "database/sqlmediaspace.h"
#include "devices/devicesmonitor.h"
#include "search/searchdescription.h"
#include "util/logging.h"
#include "util/settings.h"

#include <QCoreApplication>
#include <QFrame>
#include <QFutureWatcher>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QPointer>
#include <QScrollBar>
#include <QSplitter>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QTreeView>
#include <QVBoxLayout>
#include <QtConcurrent>

#include <functional>
#include <iterator>

namespace Logging {

namespace {

const Settings::Key mediaSpaceKey("mediabrowser/mediaspace");
const Settings::Key modeKey("mediabrowser/mode");
const Settings::Key tabKey("mediabrowser/tab");

// The tabs in their order: the value "mediabrowser/tab" stores for each and its
// title.
struct Tab
{
    const char *value;
    const char *title;
};

const Tab browserTabs[] = {
    { "media spaces", QT_TRANSLATE_NOOP("MediaBrowser", "Media Spaces") },
    { "search", QT_TRANSLATE_NOOP("MediaBrowser", "Search") },
    { "devices", QT_TRANSLATE_NOOP("MediaBrowser", "Devices") },
    { "folders", QT_TRANSLATE_NOOP("MediaBrowser", "Folders") },
};

// Tabs that older versions offered, by the tab that took their place. Their
// "projects" tab has none here (projects have a browser of their own): it falls
// to the first tab like any value this version does not know.
const struct
{
    const char *former;
    const char *value;
} formerTabs[] = {
    { "local", "folders" },
};

QString tabTitle(const Tab &tab)
{
    return QCoreApplication::translate("MediaBrowser", tab.title);
}

Kelm::MediaSpaceData spaceFromDatabase(const QString &name)
{
    return Kelm::MediaSpace::namedSpace(name);
}

MediaBrowser::MediaSpaceLookup &mediaSpaceLookup()
{
    static MediaBrowser::MediaSpaceLookup lookup = spaceFromDatabase;
    return lookup;
}

AssetDataStore *localStore(const QList<QDir> &roots, bool devices, QObject *parent)
{
    if (devices)
        return DeviceStore::createDeviceStore(roots, parent);
    return roots.isEmpty() ? nullptr : DirectoryStore::createDirectoryStore(roots.first(), parent);
}

QPixmap mediaSpaceIcon(const QUuid &uuid)
{
    return Storage::MediaSpaceStore::instance()->icon(uuid);
}

//! A tab page whose browser is made when the tab is first opened.
QWidget *lazyPage(const QString &name)
{
    auto *page = new QWidget;
    page->setObjectName(name);
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    return page;
}

} // namespace

class MediaBrowser::MediaBrowserPrivate : public QObject
{
    Q_OBJECT

public:
    explicit MediaBrowserPrivate(MediaBrowser *panel);

    MediaBrowser *q;
    MediaSpaceBrowser *mediaSpaceBrowser = nullptr;
    AssetBrowser *assetBrowser = nullptr;
    QWidget *searchPage = nullptr;
    QTabWidget *tabWidget = nullptr;
    QWidget *devicesPage = nullptr;
    QWidget *foldersPage = nullptr;
    DeviceBrowser *deviceBrowser = nullptr;
    DirBrowser *dirBrowser = nullptr;
    //! What each tab chose last, to show again when the tab is opened while the
    //! asset browser shows another's choice, and the store that showed it.
    struct Choice
    {
        std::function<void()> show;
        QPointer<AssetDataStore> store;
    };
    Choice choices[std::size(browserTabs)];

    //! Remembers \a show as the choice of the tab of \a page and runs it.
    void choose(QWidget *page, std::function<void()> show);

public slots:
    //! The card and folder browsers watch the machine's volumes: made only
    //! once the logger opens their tab. A tab whose choice the asset browser
    //! no longer shows (a search ran since a media space was chosen) shows it
    //! again.
    void onTabChanged(int index);
    void onSearch(const Search::Description &description);
    void init();
    void restoreMediaSpace(const Kelm::MediaSpaceData &space);
    void setMediaSpace(const Kelm::MediaSpaceData &ms);
};

MediaBrowser::MediaBrowserPrivate::MediaBrowserPrivate(MediaBrowser *panel)
    : QObject(panel)
    , q(panel)
{
    if (q->objectName().isEmpty())
        q->setObjectName(QStringLiteral("MediaBrowser"));
    q->resize(353, 551);
    q->setMinimumSize(320, 0);
    q->setWindowTitle(QCoreApplication::translate("MediaBrowser", "Form"));
    auto vboxLayout = new QVBoxLayout(q);
    vboxLayout->setObjectName(QStringLiteral("vboxLayout"));
    vboxLayout->setContentsMargins(0, 0, 0, 0);
    auto browserFrame = new QFrame(q);
    browserFrame->setObjectName(QStringLiteral("browserFrame"));
    browserFrame->setFrameShape(QFrame::StyledPanel);
    browserFrame->setFrameShadow(QFrame::Raised);
    browserFrame->setProperty("kelm-frame", QCoreApplication::translate("MediaBrowser", "raised"));
    vboxLayout->addWidget(browserFrame);
    auto vboxLayout1 = new QVBoxLayout(browserFrame);
    vboxLayout1->setObjectName(QStringLiteral("vboxLayout1"));
    vboxLayout1->setSpacing(2);
    vboxLayout1->setContentsMargins(4, 4, 0, 0);
    auto vboxLayout2 = new QVBoxLayout;
    vboxLayout2->setObjectName(QStringLiteral("vboxLayout2"));
    vboxLayout1->addLayout(vboxLayout2);
    auto hboxLayout = new QHBoxLayout;
    hboxLayout->setObjectName(QStringLiteral("hboxLayout"));
    vboxLayout1->addLayout(hboxLayout);
    auto splitter = new QSplitter(Qt::Vertical, browserFrame);
    splitter->setObjectName(QStringLiteral("splitter"));
    vboxLayout2->addWidget(splitter);
    tabWidget = new QTabWidget(splitter);
    tabWidget->setObjectName(QStringLiteral("tabWidget"));
    mediaSpaceBrowser = new MediaSpaceBrowser;
    mediaSpaceBrowser->setObjectName(QStringLiteral("media_space_page"));
    // The search page is given by setSearchPage; the tab waits for it.
    searchPage = new QWidget;
    searchPage->setObjectName(QStringLiteral("search_page"));
    devicesPage = lazyPage(QStringLiteral("devices_page"));
    foldersPage = lazyPage(QStringLiteral("folders_page"));
    QWidget *const pages[] = { mediaSpaceBrowser, searchPage, devicesPage, foldersPage };
    static_assert(sizeof(pages) / sizeof(pages[0]) == std::size(browserTabs), "one page a tab");
    for (size_t i = 0; i < std::size(browserTabs); ++i)
        tabWidget->addTab(pages[i], tabTitle(browserTabs[i]));
    splitter->addWidget(tabWidget);
    assetBrowser = new AssetBrowser(splitter);
    assetBrowser->setObjectName(QStringLiteral("frame_fileView"));
    splitter->addWidget(assetBrowser);
    tabWidget->setCurrentIndex(1);

    connect(mediaSpaceBrowser, &MediaSpaceBrowser::mediaSpaceChosen, this, &MediaBrowserPrivate::setMediaSpace);
    connect(assetBrowser, &AssetBrowser::entryChosen, q, &MediaBrowser::entryChosen);
    connect(tabWidget, &QTabWidget::currentChanged, this, &MediaBrowserPrivate::onTabChanged);
    AssetBrowser::setLocalStoreFactory(localStore);
    MediaMetaDataDirectoryModel::setMediaSpaceIcons(mediaSpaceIcon);
}

void MediaBrowser::MediaBrowserPrivate::choose(QWidget *page, std::function<void()> show)
{
    const int index = tabWidget->indexOf(page);
    if (index < 0 || size_t(index) >= std::size(choices))
        return;
    Choice &choice = choices[index];
    choice.show = std::move(show);
    choice.show();
    choice.store = assetBrowser->view()->store();
}

void MediaBrowser::MediaBrowserPrivate::onSearch(const Search::Description &description)
{
    choose(searchPage, [this, description] { assetBrowser->setSearch(description); });
}

void MediaBrowser::MediaBrowserPrivate::onTabChanged(int index)
{
    if (index >= 0 && size_t(index) < std::size(choices)) {
        Choice &choice = choices[index];
        AssetDataStore *shown = assetBrowser->view()->store();
        if (choice.show && (!choice.store || choice.store != shown)) {
            choice.show();
            choice.store = assetBrowser->view()->store();
        }
    }
    QWidget *page = tabWidget->widget(index);
    if (page == devicesPage && !deviceBrowser) {
        deviceBrowser = new DeviceBrowser(devicesPage);
        deviceBrowser->setObjectName(QStringLiteral("device_browser"));
        devicesPage->layout()->addWidget(deviceBrowser);
        connect(deviceBrowser, &DeviceBrowser::devicesChosen, this, [this](const QList<QDir> &dirs) {
            choose(devicesPage, [this, dirs] { assetBrowser->setDevices(dirs); });
        });
        deviceBrowser->initDevices();
    } else if (page == foldersPage && !dirBrowser) {
        dirBrowser = new DirBrowser(foldersPage);
        dirBrowser->setObjectName(QStringLiteral("folder_browser"));
        foldersPage->layout()->addWidget(dirBrowser);
        connect(dirBrowser, &DirBrowser::dirChosen, this, [this](const QDir &dir, bool isDevice) {
            choose(foldersPage, [this, dir, isDevice] {
                if (isDevice)
                    assetBrowser->setDevice(dir);
                else
                    assetBrowser->setDirectory(dir);
            });
        });
        // "Search '<folder>' for Devices...": the cards in the folder, or in
        // the folders inside it, join the Devices tab, which is then shown.
        connect(dirBrowser, &DirBrowser::dirChosenForWalk, this, [this](const QDir &dir) {
            DevicesMonitor::instance()->addDrive(dir);
            tabWidget->setCurrentWidget(devicesPage);
        });
    }
}

void MediaBrowser::MediaBrowserPrivate::init()
{
    qDebug() << "MediaBrowser::init()";
    const QString name = Settings::instance()->value(mediaSpaceKey, QString()).toString();
    // The lookup reads the database, which may be slow or down: never on this thread.
    auto *watcher = new QFutureWatcher<Kelm::MediaSpaceData>(this);
    connect(watcher, &QFutureWatcher<Kelm::MediaSpaceData>::finished, this, [this, watcher] {
        watcher->deleteLater();
        restoreMediaSpace(watcher->result());
    });
    watcher->setFuture(QtConcurrent::run([lookup = mediaSpaceLookup(), name] { return lookup(name); }));
}

void MediaBrowser::MediaBrowserPrivate::restoreMediaSpace(const Kelm::MediaSpaceData &space)
{
    mediaSpaceBrowser->setMediaSpace(space);
    // The tab the logger chose under Settings > Options > "Default Tab".
    const QString start = MediaBrowser::startTab();
    for (size_t i = 0; i < std::size(browserTabs); ++i) {
        if (start == QLatin1String(browserTabs[i].value))
            tabWidget->setCurrentIndex(int(i));
    }
    Settings::instance()->setValue(modeKey, QStringLiteral("mediaspace"));
    if (q->isEnabled())
        choose(mediaSpaceBrowser, [this, space] { assetBrowser->setMediaSpace(space); });
    if (searchPage->metaObject()->indexOfMethod("load()") >= 0)
        QMetaObject::invokeMethod(searchPage, "load");
}

void MediaBrowser::MediaBrowserPrivate::setMediaSpace(const Kelm::MediaSpaceData &ms)
{
    Settings::instance()->setValue(mediaSpaceKey, ms.name());
    choose(mediaSpaceBrowser, [this, ms] { assetBrowser->setMediaSpace(ms); });
}

MediaBrowser::MediaBrowser(QWidget *parent)
    : QWidget(parent)
    , d(new MediaBrowserPrivate(this))
{
    QTimer::singleShot(0, d, &MediaBrowserPrivate::init);
}

MediaBrowser::~MediaBrowser() = default;

QList<QPair<QString, QString>> MediaBrowser::tabChoices()
{
    QList<QPair<QString, QString>> choices;
    for (const Tab &tab : browserTabs)
        choices.append({ QLatin1String(tab.value), tabTitle(tab) });
    return choices;
}

QString MediaBrowser::startTab()
{
    const QString stored = Settings::instance()->value(tabKey, QLatin1String(browserTabs[0].value)).toString();
    for (const Tab &tab : browserTabs) {
        if (stored == QLatin1String(tab.value))
            return stored;
    }
    for (const auto &former : formerTabs) {
        if (stored == QLatin1String(former.former))
            return QLatin1String(former.value);
    }
    return QLatin1String(browserTabs[0].value);
}

void MediaBrowser::setSearchPage(QWidget *page)
{
    if (!page || page == d->searchPage)
        return;
    const int index = d->tabWidget->indexOf(d->searchPage);
    const bool current = d->tabWidget->currentIndex() == index;
    d->tabWidget->removeTab(index);
    delete d->searchPage;
    d->searchPage = page;
    page->setObjectName(QStringLiteral("search_page"));
    d->tabWidget->insertTab(index, page, QCoreApplication::translate("MediaBrowser", "Search"));
    if (current)
        d->tabWidget->setCurrentIndex(index);
    // By name: the page's class lives beside the searches, not here.
    connect(page, SIGNAL(search(Search::Description)), d, SLOT(onSearch(Search::Description)));
}

void MediaBrowser::setMediaSpaceLookup(MediaSpaceLookup lookup)
{
    mediaSpaceLookup() = lookup ? std::move(lookup) : MediaSpaceLookup(spaceFromDatabase);
}

AssetBrowser *MediaBrowser::assetBrowser() const { return d->assetBrowser; }
MediaSpaceBrowser *MediaBrowser::mediaSpaceBrowser() const { return d->mediaSpaceBrowser; }
QWidget *MediaBrowser::searchPage() const { return d->searchPage; }
QTabWidget *MediaBrowser::tabs() const { return d->tabWidget; }

int MediaBrowser::readableWidth() const
{
    // Each part's need, plus what lies beside that part in the panel.
    int needed = minimumSizeHint().width();
    QTabBar *bar = d->tabWidget->tabBar();
    needed = qMax(needed, width() - bar->width() + bar->sizeHint().width());
    // A page is laid out only while it is the current one: the current page
    // tells the room the media spaces' page would have.
    const QWidget *page = d->tabWidget->currentWidget();
    const auto *filter = d->mediaSpaceBrowser->findChild<QWidget *>(QStringLiteral("filterWidget"));
    if (page && filter && filter->layout() && !filter->isHidden()) {
        // The filter field as wide as a dozen characters, the boxes whole.
        int bar = filter->layout()->sizeHint().width();
        if (const auto *field = filter->findChild<QLineEdit *>())
            bar += field->fontMetrics().averageCharWidth() * 12 - field->sizeHint().width();
        needed = qMax(needed, width() - page->width() + bar);
    }
    for (QAbstractItemView *view : d->assetBrowser->findChildren<QAbstractItemView *>()) {
        QHeaderView *header = nullptr;
        if (auto *table = qobject_cast<QTableView *>(view))
            header = table->horizontalHeader();
        else if (auto *tree = qobject_cast<QTreeView *>(view))
            header = tree->header();
        if (!header || header->isHidden() || !view->isVisibleTo(this))
            continue;
        int end = 0;
        for (int column = 0; column <= MediaMetaDataModel::CapturedColumn && column < header->count(); ++column) {
            if (!header->isSectionHidden(column))
                end = qMax(end, header->sectionPosition(column) + header->sectionSize(column));
        }
        // A list long enough to scroll takes the scroll bar's width off the columns.
        const int scrollBar = view->verticalScrollBar()->isVisible()
                                  ? 0
                                  : view->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, view);
        needed = qMax(needed, width() - view->viewport()->width() + end + scrollBar);
    }
    return needed;
}

} // namespace Logging

#include "mediabrowser.moc"
