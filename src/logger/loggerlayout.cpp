// The main window's docks and layout: their widths, lock and reset, and the first show.
#include "logger/logger_p.h"

#include "logger/startup.h"
#include "browser/assetbrowser.h"
#include "browser/assetdatastore.h"
#include "browser/assetview.h"
#include "browser/mediametadatamodel.h"
#include "widgets/itempainting.h"
#include "widgets/windowutils.h"

#include <QHeaderView>
#include <QStyleOption>
#include <QResizeEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QScreen>
#include <QTableView>
#include <QTimer>

namespace {

//! Narrows the section \a column of \a header by up to \a by pixels, not below
//! \a least; the pixels it gave.
int narrowSection(QHeaderView *header, int column, int least, int by)
{
    if (!header || by <= 0 || column >= header->count() || header->isSectionHidden(column))
        return 0;
    const int now = header->sectionSize(column);
    const int to = qMax(least, now - by);
    if (to >= now)
        return 0;
    header->resizeSection(column, to);
    return now - to;
}

//! Widens each shown section of \a header that is narrower than its wanted
//! width (pairs of column and width) towards it, in the order given, out of
//! \a spare pixels in all; the pixels the header grew by.
int growSections(QHeaderView *header, const QList<QPair<int, int>> &wanted, int spare)
{
    if (!header)
        return 0;
    const int before = header->length();
    int grown = 0;
    for (const auto &column : wanted) {
        if (column.first >= header->count() || header->isSectionHidden(column.first))
            continue;
        const int now = header->sectionSize(column.first);
        const int by = qMin(column.second - now, spare - grown);
        if (by <= 0)
            continue;
        header->resizeSection(column.first, now + by);
        grown += header->sectionSize(column.first) - now;
    }
    return qMax(0, header->length() - before);
}

//! The width a first start gives the entries' names: a word or two.
int entryNameWidth(const QTableView *table)
{
    return table ? table->fontMetrics().averageCharWidth() * 14 + 16 : 0;
}

//! The width at which the comments read a few words a line, which a small
//! screen keeps before the picture gives way.
int commentWordsWidth(const QTableView *table)
{
    return table->fontMetrics().averageCharWidth() * 16 + 20;
}

//! The least the comments are given: three or four words a line, below which
//! they read a word a line under their title.
int commentLeastWidth(const QTableView *table)
{
    return table->fontMetrics().averageCharWidth() * 15 + 15;
}

//! What the widest first word of the first thousand names of \a table needs
//! beside its ellipsis and the cell's margins: a name cut inside its first
//! word no longer names the asset ("Harb…" of "Harbour interview").
int firstWordsWidth(const QTableView *table)
{
    const QFontMetrics metrics = table->fontMetrics();
    const int margins = 2 * (table->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, table) + 1);
    int widest = metrics.averageCharWidth() * 3;
    const QAbstractItemModel *model = table->model();
    for (int row = 0, rows = model ? qMin(model->rowCount(), 1000) : 0; row < rows; ++row) {
        const QString name = model->index(row, MediaMetaDataModel::NameColumn).data().toString();
        widest = qMax(widest, metrics.horizontalAdvance(name.section(QLatin1Char(' '), 0, 0, QString::SectionSkipEmpty)));
    }
    return widest + metrics.horizontalAdvance(QChar(0x2026)) + margins;
}

//! What the title of the section \a column needs, with its sort arrow, as
//! the header itself reckons it: a section narrower shows a cut title.
int titleWidth(QHeaderView *header, int column)
{
    if (!header || !header->model())
        return 0;
    QStyleOptionHeader option;
    option.initFrom(header);
    option.section = column;
    option.text = header->model()->headerData(column, Qt::Horizontal).toString();
    option.orientation = Qt::Horizontal;
    QSize size = header->style()->sizeFromContents(QStyle::CT_HeaderSection, &option, QSize(), header);
    if (header->isSortIndicatorShown() && header->sortIndicatorSection() == column)
        size.rwidth() += size.height() + header->style()->pixelMetric(QStyle::PM_HeaderMargin, &option, header);
    return size.width();
}

// Set by the first show of the run; the stored layout is applied only then.
bool g_shown = false;
bool g_painted = false;

} // namespace

DockWidget *Logger::LoggerPrivate::addDock(const QString &title, Qt::DockWidgetArea area, QWidget *content,
                                           Qt::DockWidgetAreas allowed)
{
    auto *dock = new DockWidget(title, q);
    dock->setObjectName(title);
    dock->setAllowedAreas(allowed);
    dock->setFeatures(QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable);
    dock->setWidget(content);
    q->addDockWidget(area, dock);
    return dock;
}

void Logger::LoggerPrivate::updateMarksDock()
{
    const bool logsEnabled = Settings::instance()->value(logsEnabledKey, true, Settings::DatabaseStore).toBool();
    marksDock->setVisible(logsEnabled && markerLayout->count() > 0);
}

void Logger::LoggerPrivate::onResetLayout()
{
    q->restoreState(defaultLayout, 0);
    onLockDockableWindows();
    q->setLoggingMode(loggingMode);
    updateMarksDock();
    // The tables' columns are part of the layout.
    if (loggingPanel)
        loggingPanel->resetHeaderState();
    mediaBrowser->assetBrowser()->resetHeaderState();
    sizeSideDocks();
}

int Logger::LoggerPrivate::browserReadableWidth() const
{
    return mediaBrowserDock->width() - mediaBrowser->width() + mediaBrowser->readableWidth();
}

int Logger::LoggerPrivate::loggingReadableWidth() const
{
    auto *table = loggingDock->findChild<QTableView *>(QStringLiteral("loggingTableView"));
    if (!table)
        return loggingDock->minimumSizeHint().width();
    QHeaderView *header = table->horizontalHeader();
    const int comment = header->sectionPosition(Logging::LoggingModel::CommentColumn)
                        + header->sectionSize(Logging::LoggingModel::CommentColumn);
    const int around = loggingDock->width() - table->viewport()->width();
    const int scrollBar = table->verticalScrollBar()->isVisible()
                              ? 0
                              : table->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, table);
    return qMax(loggingDock->minimumSizeHint().width(), comment + around + scrollBar);
}

int Logger::LoggerPrivate::pictureLeastWidth(bool bare) const
{
    // A fifth of the window, and never less than its buttons need; on a
    // screen too small for the panels, only what its buttons need.
    const int buttons = q->centralWidget() ? q->centralWidget()->minimumSizeHint().width() : 0;
    return bare ? buttons : qMax(buttons, q->width() / 5);
}

void Logger::LoggerPrivate::fitLogButtons()
{
    if (!logButtons || !logButtonsGap)
        return;
    const QList<QPushButton *> buttons = logButtons->findChildren<QPushButton *>(QString(), Qt::FindDirectChildrenOnly);
    // The row at the form's widths, as its layout spaces it.
    const int spacing = qMax(0, logButtons->layout()->spacing());
    int form = logButtonsGapWidth + spacing * buttons.size();
    for (const QPushButton *button : buttons)
        form += button->property("kelm-form-width").toInt();
    // Where a fifth of the window, which the picture keeps beside the panels,
    // holds the row as the form lays it out, it keeps those widths; on a
    // smaller screen (1366 px and the like) the buttons take what their texts
    // need, and the panels beside the picture the rest, so that the comments
    // read a few words a line. Decided by the window's width alone, a layout
    // left at one size finds the same picture at its next start there.
    const bool narrow = q->width() / 5 < form;
    if (narrow == logButtonsNarrow)
        return;
    logButtonsNarrow = narrow;
    for (QPushButton *button : buttons) {
        // The text with the bevel's margins (the style's own hint keeps a
        // push button as wide as the form's narrowest).
        const int text = button->fontMetrics().horizontalAdvance(button->text()) + 24;
        button->setMinimumWidth(narrow ? text : button->property("kelm-form-width").toInt());
    }
    logButtonsGap->changeSize(narrow ? logButtonsGapWidth / 3 : logButtonsGapWidth, 20, QSizePolicy::Fixed,
                              QSizePolicy::Minimum);
    logButtons->layout()->invalidate();
}

void Logger::LoggerPrivate::sizeSideDocks()
{
    // Without a stored layout the docks would open at their contents' least
    // widths: the browser's tabs and columns clipped, the logging table's
    // comment off to the right. Each side dock gets the width at which its
    // panel reads whole, the browser a quarter of the window where that is
    // more (up to 560 px); the picture keeps the rest, at least its least
    // width. On a screen too small for that, the comments and the asset names,
    // which wrap and elide, give way first, down to a few words.
    const int separator = q->style()->pixelMetric(QStyle::PM_DockWidgetSeparatorExtent, nullptr, q);
    // A few pixels to spare: the docks' frames round.
    int room = q->width() - pictureLeastWidth() - 2 * separator - 2;
    auto *table = loggingDock->findChild<QTableView *>(QStringLiteral("loggingTableView"));
    QHeaderView *entries = table ? table->horizontalHeader() : nullptr;
    auto *assets = mediaBrowser->assetBrowser()->findChild<QTableView *>(QStringLiteral("tableView"));
    QHeaderView *files = assets ? assets->horizontalHeader() : nullptr;
    // An asset's name keeps its thumbnail with its status marks and a word
    // beside it (the row's picture, not the view's icon size, which it does
    // not set).
    const int picture = ItemPainting::ThumbnailWidth + ItemPainting::StatusColumnWidth + 16;
    // Room for a name's first word (its start names the asset).
    const int name = assets ? picture + assets->fontMetrics().averageCharWidth() * 9 : 0;
    // The times with their room to spare (a smaller screen may have taken
    // it), and the names, of the entries and of the assets, as a word or two
    // where the window has room for them (they give way first where it has not).
    const int time = loggingPanel ? loggingPanel->timecodeColumnWidth() : 0;
    const int timeAtLeast = loggingPanel ? loggingPanel->timecodeColumnWidth(true) : 0;
    const struct
    {
        QHeaderView *header;
        int column;
        int width;
    } names[] = { { entries, Logging::LoggingModel::InColumn, time },
                  { entries, Logging::LoggingModel::OutColumn, time },
                  { entries, Logging::LoggingModel::MarkColumn, time },
                  { entries, Logging::LoggingModel::NameColumn, entryNameWidth(table) },
                  { files, MediaMetaDataModel::NameColumn, name } };
    for (const auto &column : names) {
        if (column.header && !column.header->isSectionHidden(column.column)
            && column.header->sectionSize(column.column) < column.width)
            column.header->resizeSection(column.column, column.width);
    }
    int logging = loggingReadableWidth();
    int browser = mediaBrowserDock->isHidden() ? 0 : browserReadableWidth();
    int over = browser + logging - room;
    // Narrowed only at the window's own size: a first start's window passes
    // smaller sizes on its way to its screen's.
    const QScreen *screen = q->screen();
    const bool settled = !q->isFullScreen() || !screen || q->size() == screen->geometry().size();
    if (over > 0 && settled) {
        // The times keep a few pixels beside the timecode, and a user's wider
        // asset names their first words, before the comments narrow below a
        // few words a line; thumbnails get smaller; sizes lose their room to
        // spare.
        auto *view = mediaBrowser->assetBrowser()->findChild<AssetView *>();
        const int size = view ? view->leastColumnWidth(MediaMetaDataModel::SizeColumn) : 0;
        const int resolution = view ? view->leastColumnWidth(MediaMetaDataModel::ResolutionColumn) : 0;
        const int captured = view ? view->leastColumnWidth(MediaMetaDataModel::CapturedColumn) : 0;
        const int words = table ? commentWordsWidth(table) : 0;
        struct Step
        {
            QHeaderView *header;
            int column;
            int least;
        };
        const auto narrow = [&](std::initializer_list<Step> steps) {
            for (const Step &step : steps) {
                const int by = (mediaBrowserDock->isHidden() ? 0 : browserReadableWidth()) + loggingReadableWidth() - room;
                if (by <= 0)
                    break;
                // Never below its title: a cut title reads worse than a narrower picture.
                narrowSection(step.header, step.column, qMax(step.least, titleWidth(step.header, step.column)), by);
            }
        };
        narrow({ { entries, Logging::LoggingModel::NameColumn, 0 },
                 { files, MediaMetaDataModel::ResolutionColumn, resolution },
                 { files, MediaMetaDataModel::CapturedColumn, captured },
                 { entries, Logging::LoggingModel::MarkColumn, timeAtLeast },
                 { entries, Logging::LoggingModel::OutColumn, timeAtLeast },
                 { entries, Logging::LoggingModel::InColumn, timeAtLeast },
                 { files, MediaMetaDataModel::NameColumn, name },
                 { entries, Logging::LoggingModel::CommentColumn, words },
                 { entries, Logging::LoggingModel::ThumbColumn, 52 },
                 { files, MediaMetaDataModel::SizeColumn, size } });
        // Still more than the room beside a fifth of the window: the picture
        // gives way to its buttons' width before any panel is cut.
        if ((mediaBrowserDock->isHidden() ? 0 : browserReadableWidth()) + loggingReadableWidth() > room)
            room = q->width() - pictureLeastWidth(true) - 2 * separator - 2;
        // Last, the assets' names to their first words (the tooltip names
        // them whole), and the comments to their least (they wrap onto more
        // lines; narrower, a word a line under their title, as a 2560 px
        // screen at 200 %, a window of 1280 px, had them).
        narrow({ { files, MediaMetaDataModel::NameColumn, assets ? qMin(name, picture + firstWordsWidth(assets)) : 0 },
                 { entries, Logging::LoggingModel::CommentColumn, table ? commentLeastWidth(table) : 0 } });
        logging = loggingReadableWidth();
        browser = mediaBrowserDock->isHidden() ? 0 : browserReadableWidth();
    }
    browser = qMax(browser, qMin(qMin(q->width() / 4, 560), room - logging));
    // Still too small: the browser gives way first, down to its least (its
    // tables scroll sideways, each column whole), so that the logging table
    // keeps its columns at their least within its dock.
    if (browser + logging > room)
        browser = qMax(room - logging, mediaBrowserDock->minimumSizeHint().width());
    if (browser + logging > room && browser + logging > 0) {
        // Smaller still: both give way alike.
        const double share = qMax(0, room) / double(browser + logging);
        browser = int(browser * share);
        logging = int(logging * share);
    }
    browser = qMax(browser, mediaBrowserDock->minimumSizeHint().width());
    logging = qMax(logging, loggingDock->minimumSizeHint().width());
    // Only shown docks can be sized (live logging hides the browser).
    QList<QDockWidget *> docks;
    QList<int> widths;
    if (!mediaBrowserDock->isHidden()) {
        docks.append(mediaBrowserDock);
        widths.append(browser);
    }
    if (!loggingDock->isHidden()) {
        docks.append(loggingDock);
        widths.append(logging);
    }
    if (!docks.isEmpty())
        q->resizeDocks(docks, widths, Qt::Horizontal);
}

void Logger::LoggerPrivate::fitSideDocks()
{
    // The docks keep the widths the user left them at. A window narrower
    // than the one the layout was left in (a layout of a larger screen)
    // squeezes them and the picture alike: the picture narrower than it was
    // left, or at its least, or, where the picture was left at its least
    // already, the docks narrower than their panels. Then the docks take the
    // widths a first start gives them. A panel the user left cut in a window
    // of this size stays as it was left.
    const QWidget *picture = q->centralWidget();
    if (!picture)
        return;
    const int slack = 8;
    // Down to its buttons' width where the sizing put it there (a small
    // screen): a layout left at this size keeps it.
    const bool squeezed = picture->width() + slack < pictureLeastWidth(true) || picture->width() + slack < leftPictureWidth;
    const bool narrower = leftWindowWidth > 0 && q->width() + slack < leftWindowWidth;
    const bool cut = (!mediaBrowserDock->isHidden() && browserReadableWidth() > mediaBrowserDock->width())
                     || (!loggingDock->isHidden() && loggingReadableWidth() > loggingDock->width());
    if (squeezed || (narrower && cut)) {
        sizeSideDocks();
        return;
    }
    // A layout left in a smaller window, whose logging table that window
    // narrowed (the comments down to their title, a word a line): on this
    // wider screen its columns get back the room the picture has beyond its
    // least, and the dock grows by what they take. A column the user left at
    // its first start's width or wider stays as it was left, as do the asset
    // table's columns, whose names keep their first word at any size.
    if (leftWindowWidth > 0 && q->width() > leftWindowWidth + slack)
        widenNarrowedColumns();
}

void Logger::LoggerPrivate::widenNarrowedColumns()
{
    auto *table = loggingDock->findChild<QTableView *>(QStringLiteral("loggingTableView"));
    if (!table || loggingDock->isHidden() || !loggingPanel)
        return;
    QHeaderView *entries = table->horizontalHeader();
    const int separator = q->style()->pixelMetric(QStyle::PM_DockWidgetSeparatorExtent, nullptr, q);
    int docks = 0;
    for (const QDockWidget *dock : { static_cast<QDockWidget *>(mediaBrowserDock), static_cast<QDockWidget *>(loggingDock) })
        docks += dock->isHidden() ? 0 : dock->width() + separator;
    // What the window leaves beside the docks and the picture at its least.
    const int spare = q->width() - pictureLeastWidth() - docks - 2;
    if (spare <= 0)
        return;
    const int time = loggingPanel->timecodeColumnWidth();
    const int grown = growSections(entries,
                                   { { Logging::LoggingModel::CommentColumn, loggingPanel->commentColumnWidth() },
                                     { Logging::LoggingModel::InColumn, time },
                                     { Logging::LoggingModel::OutColumn, time },
                                     { Logging::LoggingModel::MarkColumn, time },
                                     { Logging::LoggingModel::NameColumn, entryNameWidth(table) } },
                                   spare);
    if (grown > 0)
        q->resizeDocks({ loggingDock }, { loggingDock->width() + grown }, Qt::Horizontal);
}

void Logger::LoggerPrivate::fitLoggingMode()
{
    auto *table = loggingDock->findChild<QTableView *>(QStringLiteral("loggingTableView"));
    const QWidget *picture = q->centralWidget();
    if (!table || !picture || !loggingPanel || loggingDock->isHidden())
        return;
    if (loggingMode == 0) {
        // Beside the browser again: where the live layout no longer fits, the
        // panels are sized as at a first start.
        if ((!mediaBrowserDock->isHidden() && browserReadableWidth() > mediaBrowserDock->width())
            || loggingReadableWidth() > loggingDock->width())
            sizeSideDocks();
        return;
    }
    // Live logging has no browser: the comments and the times a small
    // screen narrowed get the room back, from the picture down to its least.
    QHeaderView *header = table->horizontalHeader();
    const int time = loggingPanel->timecodeColumnWidth();
    const int grown = growSections(header,
                                   { { Logging::LoggingModel::CommentColumn, loggingPanel->commentColumnWidth() },
                                     { Logging::LoggingModel::InColumn, time },
                                     { Logging::LoggingModel::OutColumn, time },
                                     { Logging::LoggingModel::MarkColumn, time } },
                                   picture->width() - pictureLeastWidth());
    if (grown > 0)
        q->resizeDocks({ loggingDock }, { loggingDock->width() + grown }, Qt::Horizontal);
}

void Logger::LoggerPrivate::onLockDockableWindows()
{
    applyLock(lockAction->isChecked());
}

void Logger::LoggerPrivate::applyLock(bool locked)
{
    const QList<DockWidget *> docks{ mediaBrowserDock, fieldsDock, loggingDock, marksDock, timelineDock,
                                     captureViewDock };
    for (DockWidget *dock : docks) {
        const QDockWidget::DockWidgetFeatures closable = dock->features() & QDockWidget::DockWidgetClosable;
        if (locked) {
            if (dock->isFloating()) {
                dock->setAllowedAreas(Qt::NoDockWidgetArea);
                continue;
            }
            delete dock->titleBarWidget();
            dock->setTitleBarWidget(new QWidget(dock));
        } else {
            dock->setAllowedAreas(dock == timelineDock ? Qt::TopDockWidgetArea | Qt::BottomDockWidgetArea
                                                       : Qt::AllDockWidgetAreas);
            QWidget *custom = dock->titleBarWidget();
            dock->setTitleBarWidget(nullptr);
            delete custom;
        }
        dock->setFeatures(QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable | closable);
    }
    toolbar->setMovable(!locked);
}

void Logger::LoggerPrivate::setDockVisible(DockWidget *dock, bool visible)
{
    if (!lockAction->isChecked() && !dock->isFloating()) {
        if (visible) {
            QWidget *custom = dock->titleBarWidget();
            dock->setTitleBarWidget(nullptr);
            delete custom;
        } else {
            delete dock->titleBarWidget();
            dock->setTitleBarWidget(new QWidget(dock));
        }
    }
    dock->setVisible(visible);
}

void Logger::LoggerPrivate::fitFieldsDock()
{
    if (!fieldsScroll || !fieldsFrame)
        return;
    int needed = 0;
    if (fieldsPanel->showsNoFields()) {
        // The note wraps to more lines in a narrower dock; the scroll area's
        // own small minimum would let a shorter dock cut it.
        const int frame = 2 * fieldsScroll->frameWidth();
        needed = fieldsFrame->heightForWidth(fieldsScroll->width() - frame) + frame;
    }
    if (fieldsScroll->minimumHeight() != needed)
        fieldsScroll->setMinimumHeight(needed);
}

QList<QDockWidget *> Logger::docks() const
{
    return { d->mediaBrowserDock, d->captureViewDock, d->loggingDock, d->timelineDock, d->marksDock, d->fieldsDock };
}

bool Logger::docksLocked() const
{
    return d->lockAction->isChecked();
}

void Logger::setDocksLocked(bool locked)
{
    d->lockAction->setChecked(locked);
}

void Logger::resetLayout()
{
    d->onResetLayout();
}

void Logger::resetFirstShowForTest()
{
    g_shown = false;
    g_painted = false;
}

void Logger::paintEvent(QPaintEvent *event)
{
    static const QColor background(QStringLiteral("#0e1216"));
    QPainter painter(this);
    painter.fillRect(rect(), background);
    if (!g_painted) {
        g_painted = true;
        if (QWidget *central = centralWidget()) {
            central->setMinimumSize(0, 0);
            central->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        }
    }
    QMainWindow::paintEvent(event);
}

void Logger::showEvent(QShowEvent *event)
{
    if (!g_shown) {
        g_shown = true;
        Settings *settings = Settings::instance();
        d->defaultLayout = saveState(0);
        const QByteArray stored = settings->value(layoutKey).toByteArray();
        const bool restored = !stored.isEmpty() && restoreState(stored, 0);
        if (!restored)
            restoreState(d->defaultLayout, 0);
        restoreGeometry(settings->value(windowKey).toByteArray());
        {
            const QSignalBlocker blocker(d->lockAction);
            d->lockAction->setChecked(settings->value(lockedKey, true).toBool());
        }
        const bool full = windowState() & Qt::WindowFullScreen;
        const bool storedFull = settings->value(fullScreenKey, true).toBool();
        if (!((full && storedFull) || (!full && !storedFull && !stored.isEmpty())))
            WindowUtils::toggleFullScreen(this);
        d->onLockDockableWindows();
        setLoggingMode(settings->value(loggingModeKey, 0).toInt() == 1 ? 1 : 0);
        // A first start: once the window has its screen's size, the side docks
        // get widths that show their panels whole.
        if (!restored) {
            d->sizeDocksOnResize = true;
            QTimer::singleShot(0, d, [this] { d->sizeSideDocks(); });
        } else {
            d->layoutOnResize = stored;
            // A window that already has its size hears no resize.
            QTimer::singleShot(0, d, [this] {
                if (d->layoutOnResize.isEmpty())
                    return;
                QResizeEvent same(size(), size());
                d->eventFilter(this, &same);
            });
        }
    }
    QMainWindow::showEvent(event);
}
