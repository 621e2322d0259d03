// The main window on the screens loggers use (1366x768, 1600x900, 1920x1080,
// 2560x1440; $KELM_TEST_SCREEN names the one of a run, 1366x768 without it):
// at a first start, with a layout left on a screen of another size, and with a
// logging dock the user made narrower. Every panel reads whole: the media
// browser's tabs without scroll arrows, its filter bar and the first columns
// of its asset table (each asset's name with its first word), the logging table up to its Comment column with headers
// that are not cut (also once a longer list shows its scroll bar), and the
// picture's buttons. Each window is kept as a
// picture for people to look at.

// The logging table first: its headers name the custom-field class before
// the field enumeration does.
#include "logging/panel.h"
#include "support/windowwait.h"

#include "startupdriver.h"
#include "windowsettings.h"

#include "../assets/assetsfixture.h"

#include "assets/clip.h"
#include "browser/assetbrowser.h"
#include "browser/assetdatastore.h"
#include "browser/assetentry.h"
#include "browser/mediametadatamodel.h"
#include "logger/captureview.h"
#include "logger/mediabrowser.h"
#include "logger/startup.h"
#include "logging/loggingmodel.h"
#include "logging/loglistentry.h"
#include "support/xvfbdisplay.h"

#include <functional>

#include <QAbstractButton>
#include <QAction>
#include <QCheckBox>
#include <QDockWidget>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QStyleOptionHeader>
#include <QStyledItemDelegate>
#include <QStandardItemModel>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QTreeView>

namespace {

const QString layoutKey = QStringLiteral("geometry/logger/dock-state//layout");

const char *const screens[] = { "1366x768", "1600x900", "1920x1080", "2560x1440" };

QByteArray screenOfRun()
{
    const QByteArray given = qgetenv("KELM_TEST_SCREEN");
    return given.isEmpty() ? QByteArray("1366x768") : given;
}

QSize sizeOf(const QByteArray &screen)
{
    const QList<QByteArray> parts = screen.split('x');
    return parts.size() >= 2 ? QSize(parts.at(0).toInt(), parts.at(1).toInt()) : QSize();
}

//! Where a widget lies in the window, for messages.
QString placeOf(const QWidget *widget)
{
    const QRect r(widget->mapTo(widget->window(), QPoint(0, 0)), widget->size());
    return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

//! The header's sections up to \a last (in view order) that are cut: ending
//! past the view, or narrower than their titles.
QStringList cutSections(const QAbstractItemView *view, QHeaderView *header, int last, const QString &panel)
{
    QStringList cut;
    const int lastVisual = header->visualIndex(last);
    for (int visual = 0; visual <= lastVisual && visual < header->count(); ++visual) {
        const int column = header->logicalIndex(visual);
        if (header->isSectionHidden(column))
            continue;
        const QString title = view->model()->headerData(column, Qt::Horizontal).toString();
        const int end = header->sectionViewportPosition(column) + header->sectionSize(column);
        // A list long enough to scroll shows its scroll bar beside the columns.
        const QScrollBar *bar = view->verticalScrollBar();
        const int scrollBar = bar->isVisible() ? 0 : view->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, view);
        if (end > header->viewport()->width() - scrollBar)
            cut.append(QStringLiteral("%1: \"%2\" ends at %3, the view at %4 with %5 px kept for a scroll bar (%6)")
                           .arg(panel, title)
                           .arg(end)
                           .arg(header->viewport()->width())
                           .arg(scrollBar)
                           .arg(placeOf(view)));
        // What the header needs for its title, its sort arrow and margins, as
        // the header itself reckons it.
        QStyleOptionHeader option;
        option.initFrom(header);
        option.section = column;
        option.text = title;
        option.orientation = Qt::Horizontal;
        QSize size = header->style()->sizeFromContents(QStyle::CT_HeaderSection, &option, QSize(), header);
        if (header->isSortIndicatorShown() && header->sortIndicatorSection() == column)
            size.rwidth() += size.height() + header->style()->pixelMetric(QStyle::PM_HeaderMargin, &option, header);
        const int needs = size.width();
        if (header->sectionSize(column) < needs)
            cut.append(QStringLiteral("%1: \"%2\" is %3 px, its title needs %4")
                           .arg(panel, title)
                           .arg(header->sectionSize(column))
                           .arg(needs));
    }
    return cut;
}

//! Two clips in the asset table, as a media space lists them.
class ListedAssets : public AssetDataStore
{
public:
    ListedAssets()
    {
        int id = 1;
        for (const char *name : {"Harbour interview", "Title cards"})
            addEntry(
                new AssetEntry(Kelm::ClipPtr(new Kelm::Clip(clipRecord(id++, QLatin1String(name)), false))));
    }
    void init() override {}
    void refresh() override {}
};

//! The asset names the table shows as an ellipsis alone: a name's letters
//! stand as high as its capitals, an ellipsis is a row of dots on the base line.
QStringList namesWithoutLetters(QTableView *table)
{
    QStringList cut;
    const QImage shot = table->viewport()->grab().toImage();
    const QFontMetrics metrics = table->fontMetrics();
    for (int row = 0; row < table->model()->rowCount(); ++row) {
        const QModelIndex cell = table->model()->index(row, MediaMetaDataModel::NameColumn);
        const QRect rect = table->visualRect(cell);
        const int picture = qvariant_cast<QPixmap>(cell.data(Qt::DecorationRole)).width();
        if (!table->viewport()->rect().contains(rect))
            continue;
        // The cell's ground, where its text leaves a margin.
        const QColor ground = shot.pixelColor(rect.right() - 1, rect.center().y());
        int top = rect.bottom();
        int bottom = rect.top();
        for (int y = rect.top() + 1; y < rect.bottom(); ++y) {
            for (int x = rect.left() + picture + 1; x < rect.right() - 1; ++x) {
                const QColor pixel = shot.pixelColor(x, y);
                if (qAbs(pixel.red() - ground.red()) + qAbs(pixel.green() - ground.green()) +
                        qAbs(pixel.blue() - ground.blue()) >=
                    192) {
                    top = qMin(top, y);
                    bottom = qMax(bottom, y);
                }
            }
        }
        if (bottom - top + 1 < metrics.capHeight() / 2)
            cut.append(
                QStringLiteral("asset table: \"%1\" in a %2 px column shows %3 px high ink, no letters")
                    .arg(cell.data().toString())
                    .arg(rect.width())
                    .arg(qMax(0, bottom - top + 1)));
    }
    return cut;
}

//! One of the window's actions, as its shortcut triggers it.
QAction *windowAction(QWidget *window, const char *key)
{
    for (QAction *action : window->actions()) {
        if (action->objectName() == QLatin1String(key))
            return action;
    }
    return nullptr;
}

//! The item delegate's own reckoning of a cell, opened for the test.
class OpenDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::initStyleOption;
};

//! The asset names the table cuts inside their first word, as its delegate
//! elides them into the room beside the thumbnail: a name's first word is
//! what names it ("Harbour", not "Harb…view").
QStringList namesWithoutTheirFirstWord(QTableView *table)
{
    QStringList cut;
    auto *delegate = qobject_cast<QStyledItemDelegate *>(table->itemDelegate());
    if (!delegate)
        return { QStringLiteral("asset table: no item delegate") };
    for (int row = 0; row < table->model()->rowCount(); ++row) {
        const QModelIndex cell = table->model()->index(row, MediaMetaDataModel::NameColumn);
        QStyleOptionViewItem option;
        option.initFrom(table);
        option.widget = table;
        option.font = table->font();
        option.rect = table->visualRect(cell);
        option.textElideMode = table->textElideMode();
        option.decorationSize = table->iconSize();
        static_cast<OpenDelegate *>(delegate)->initStyleOption(&option, cell);
        const QStyle *style = table->style();
        const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, table) + 1;
        const int width = style->subElementRect(QStyle::SE_ItemViewItemText, &option, table).width() - 2 * margin;
        const QString shown = QFontMetrics(option.font).elidedText(option.text, option.textElideMode, width);
        const QString word = option.text.section(QLatin1Char(' '), 0, 0);
        if (!shown.startsWith(word))
            cut.append(QStringLiteral("asset table: \"%1\" in a %2 px column reads \"%3\"")
                           .arg(option.text)
                           .arg(option.rect.width())
                           .arg(shown));
    }
    return cut;
}

//! A column that must show \a sample whole on one line.
QString narrowerThan(const QAbstractItemView *view, QHeaderView *header, int column, const QString &sample)
{
    if (header->isSectionHidden(column))
        return QString();
    // The item's text margins on both sides, as the style draws them, and the
    // grid line the cell leaves.
    const int margin = view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1;
    const int grid = qobject_cast<const QTableView *>(view) && static_cast<const QTableView *>(view)->showGrid() ? 1 : 0;
    const int needs = view->fontMetrics().horizontalAdvance(sample) + 2 * margin + grid;
    if (header->sectionSize(column) >= needs)
        return QString();
    return QStringLiteral("asset table: \"%1\" is %2 px, \"%3\" needs %4")
        .arg(view->model()->headerData(column, Qt::Horizontal).toString())
        .arg(header->sectionSize(column))
        .arg(sample)
        .arg(needs);
}

} // namespace

class TestWindowSizes : public QObject
{
    Q_OBJECT

    QTemporaryDir m_folder;
    WindowTest::MemoryStore *m_store = nullptr;
    QSize m_screen;

    //! The window as the program dresses it, shown; the test gives it the
    //! screen's size where no window manager does.
    Logger *startWindow()
    {
        Logger::resetFirstShowForTest();
        const QString mode = QStringLiteral("mediabrowser/mode");
        m_store->remove(QString(), mode);
        auto *window = new Logger;
        Startup::dressWindow(window);
        window->show();
        if (!TestSupport::exposed(window))
            return window;
        // The browser shows the media space it last showed once its lookup
        // (off this thread) is done, with a store of its own: the two clips
        // come after that, as a search's results would.
        QTest::qWaitFor([&] { return m_store->value(QString(), mode).isValid(); }, 10000);
        if (auto *browser = window->findChild<AssetBrowser *>())
            browser->setStore(new ListedAssets);
        listEntries(window);
        QCoreApplication::processEvents();
        if (window->isFullScreen() && window->size() != m_screen)
            window->setGeometry(QRect(QPoint(0, 0), m_screen));
        return window;
    }
    //! A clip's entries in the logging table, as the logger finds them after
    //! choosing the clip (its media is not needed for its entries).
    void listEntries(Logger *window)
    {
        const Kelm::ClipData record = clipWithVideo(7, QStringLiteral("Harbour interview"),
                                                    m_folder.filePath(QStringLiteral("harbour.mov")));
        window->chooseLoggingTarget(Kelm::ClipPtr(new Kelm::Clip(record, false)));
        Logging::Panel *panel = Logging::Panel::instance();
        const Media::Timecode start(10, 0, 0, 0, pal);
        const struct
        {
            const char *name;
            const char *comment;
        } entries[] = { { "Boat leaves", "Boat leaves the harbour, gulls over the quay and the morning light" },
                        { "Skipper", "Skipper waves; good reaction shot for the cut to the harbour master" },
                        { "Quay", "Wide shot of the quay as the ferry turns, people waiting at the rail" } };
        int at = 0;
        for (const auto &entry : entries) {
            panel->addEntry(Logging::LogListEntry(QImage(), QLatin1String(entry.name), start + at, start + (at + 40),
                                         QLatin1String(entry.comment), 0),
                            -1);
            at += 50;
        }
    }
    static QDockWidget *dock(QWidget *window, const char *title)
    {
        return window->findChild<QDockWidget *>(QLatin1String(title));
    }
    void quit(Logger *window)
    {
        // Quit as the user does: the window keeps its layout for the next
        // start, written by the settings' own thread.
        m_store->remove(QString(), layoutKey);
        window->close();
        delete window;
        QTRY_VERIFY(!m_store->value(QString(), layoutKey).toByteArray().isEmpty());
    }
    //! What a screen of \a size left: its layout, and a window that was full
    //! screen; \a change is what the user did to the layout there.
    void leaveLayoutAt(const QSize &size, const std::function<void(Logger *)> &change = {})
    {
        m_store->clear(QString());
        Logger *window = startWindow();
        window->setWindowState(Qt::WindowNoState);
        window->setGeometry(QRect(QPoint(0, 0), size));
        QTRY_COMPARE(window->size(), size);
        // The layout of a first start on that screen, once it has settled
        // there (a fixed pause left a half-sized layout on a loaded machine).
        window->resetLayout();
        QStringList cut;
        const bool settled = QTest::qWaitFor(
            [&] {
                cut = unreadable(window);
                return cut.isEmpty();
            },
            5000);
        if (settled && change) {
            change(window);
            QCoreApplication::processEvents();
        }
        quit(window);
        QVERIFY2(settled, qPrintable(QStringLiteral("at %1x%2: %3")
                                         .arg(size.width())
                                         .arg(size.height())
                                         .arg(cut.join(QStringLiteral("; ")))));
        m_store->remove(QString(), QStringLiteral("geometry/logger//window"));
        m_store->setValue(QString(), QStringLiteral("geometry/logger//full-screen"), true);
    }

    //! A start on this screen with the layout left on a screen of \a left:
    //! it reads whole, and where that screen was smaller, the comments it
    //! narrowed read as a sentence on a line or two again (this screen has
    //! the room); the asset table's first columns as it starts.
    QList<int> startOnLayoutLeftAt(const QSize &left, const char *kind)
    {
        Logger *window = startWindow();
        QList<int> columns;
        if (QTest::qWaitFor([&] { return window->size() == m_screen; }, 5000)) {
            auto *table = window->findChild<QTableView *>(QStringLiteral("loggingTableView"));
            const int sentence = table ? sentenceWidth(table) : 0;
            const auto comments = [&] {
                return table ? table->horizontalHeader()->sectionSize(Logging::LoggingModel::CommentColumn) : 0;
            };
            const bool smaller = left.width() < m_screen.width();
            const bool sentences = !smaller || QTest::qWaitFor([&] { return comments() >= sentence; }, 5000);
            expectReadable(window, QStringLiteral("window-%1-%2-at-%3x%4.png")
                                       .arg(QString::fromLatin1(screenOfRun()), QLatin1String(kind))
                                       .arg(left.width())
                                       .arg(left.height()));
            if (!sentences && !QTest::currentTestFailed())
                QTest::qFail(qPrintable(QStringLiteral("left at %1x%2: the comments are %3 px wide, a sentence needs %4")
                                            .arg(left.width())
                                            .arg(left.height())
                                            .arg(comments())
                                            .arg(sentence)),
                             __FILE__, __LINE__);
            columns = assetColumns(window);
        } else {
            QTest::qFail(qPrintable(QStringLiteral("the window is %1x%2").arg(window->width()).arg(window->height())),
                         __FILE__, __LINE__);
        }
        quit(window);
        return columns;
    }

    //! The asset table's header, and the widths of its first columns.
    static QHeaderView *assetHeader(Logger *window)
    {
        auto *table = window->findChild<QTableView *>(QStringLiteral("tableView"));
        return table ? table->horizontalHeader() : nullptr;
    }
    static QList<int> assetColumns(Logger *window)
    {
        QList<int> widths;
        if (QHeaderView *header = assetHeader(window)) {
            for (int column = 0; column <= MediaMetaDataModel::CapturedColumn; ++column)
                widths.append(header->sectionSize(column));
        }
        return widths;
    }
    static QString widthsText(const QList<int> &widths)
    {
        QStringList text;
        for (int width : widths)
            text.append(QString::number(width));
        return text.join(QLatin1Char(' '));
    }

    //! The width at which a comment reads as a sentence on a line or two.
    static int sentenceWidth(const QTableView *table) { return table->fontMetrics().averageCharWidth() * 20 + 20; }
    //! The width at which a comment reads a few words a line (three or four
    //! of a logger's), as it must on the smallest screen too.
    static int fewWordsWidth(const QTableView *table) { return table->fontMetrics().averageCharWidth() * 15 + 15; }

    //! What of the window does not read whole.
    static QStringList unreadable(Logger *window)
    {
        QStringList found;
        // The media browser: four tabs without scroll arrows.
        auto *browser = window->findChild<Logging::MediaBrowser *>();
        auto *tabs = browser ? browser->findChild<QTabWidget *>(QStringLiteral("tabWidget")) : nullptr;
        if (!tabs)
            return { QStringLiteral("no media browser") };
        if (!browser->isVisible())
            found.append(QStringLiteral("the media browser is hidden"));
        QTabBar *bar = tabs->tabBar();
        bool arrows = false;
        for (QToolButton *button : bar->findChildren<QToolButton *>())
            arrows = arrows || button->isVisible();
        if (arrows || bar->width() < bar->sizeHint().width())
            found.append(QStringLiteral("browser tabs: %1 px of the %2 they need, scroll arrows %3")
                             .arg(bar->width())
                             .arg(bar->sizeHint().width())
                             .arg(arrows ? "shown" : "hidden"));
        // Its filter bar: every box whole, a field to type a few words into.
        if (auto *filter = browser->findChild<QWidget *>(QStringLiteral("filterWidget")); filter && filter->isVisible()) {
            for (QWidget *part : filter->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly)) {
                if (!part->isVisible())
                    continue;
                const QRect where = part->geometry();
                auto *field = qobject_cast<QLineEdit *>(part);
                const int needs = field ? field->fontMetrics().averageCharWidth() * 12 : part->sizeHint().width();
                const QString name = field ? QStringLiteral("the filter field")
                                           : QStringLiteral("\"%1\"").arg(part->property("text").toString());
                if (where.width() < needs || where.right() >= filter->width())
                    found.append(QStringLiteral("filter bar: %1 is %2 px from %3 of %4, it needs %5")
                                     .arg(name)
                                     .arg(where.width())
                                     .arg(where.x())
                                     .arg(filter->width())
                                     .arg(needs));
            }
        }
        // Its asset table: name, size, resolution and capture time whole.
        for (auto *view : browser->findChildren<QAbstractItemView *>()) {
            QHeaderView *header = nullptr;
            if (auto *table = qobject_cast<QTableView *>(view); table && table->objectName() == QLatin1String("tableView"))
                header = table->horizontalHeader();
            else if (auto *tree = qobject_cast<QTreeView *>(view); tree && tree->objectName() == QLatin1String("treeView")
                                                                  && tree->parentWidget()->objectName() != QLatin1String("media_space_page"))
                header = tree->header();
            if (!header || !view->isVisible() || view->window() != window)
                continue;
            found += cutSections(view, header, MediaMetaDataModel::CapturedColumn, QStringLiteral("asset table"));
            const QString resolution = narrowerThan(view, header, MediaMetaDataModel::ResolutionColumn,
                                                    QStringLiteral("3840 x 2160"));
            if (!resolution.isEmpty())
                found.append(resolution);
            auto *delegate = qobject_cast<QStyledItemDelegate *>(view->itemDelegate());
            const QString captured = narrowerThan(
                view, header, MediaMetaDataModel::CapturedColumn,
                delegate ? delegate->displayText(QDateTime(QDate(2026, 12, 28), QTime(23, 58, 58)), view->locale())
                         : QStringLiteral("28/12/2026 23:58"));
            if (!captured.isEmpty())
                found.append(captured);
            if (auto *table = qobject_cast<QTableView *>(view);
                table && table->objectName() == QLatin1String("tableView")) {
                if (table->model()->rowCount() == 0)
                    found.append(QStringLiteral("asset table: no rows"));
                found += namesWithoutLetters(table);
                found += namesWithoutTheirFirstWord(table);
            }
        }
        // The logging table up to its comment, every title whole.
        auto *table = window->findChild<QTableView *>(QStringLiteral("loggingTableView"));
        if (!table || !table->isVisible())
            return found << QStringLiteral("no logging table");
        found += cutSections(table, table->horizontalHeader(), Logging::LoggingModel::CommentColumn,
                             QStringLiteral("logging table"));
        // Its comments a few words a line, not a word a line under their title.
        const int comments = table->horizontalHeader()->sectionSize(Logging::LoggingModel::CommentColumn);
        if (comments < fewWordsWidth(table))
            found.append(QStringLiteral("logging table: the comments are %1 px wide, a few words need %2")
                             .arg(comments)
                             .arg(fewWordsWidth(table)));
        // The picture's buttons.
        for (const char *name : { "in", "out", "log" }) {
            auto *button = window->centralWidget()->findChild<QPushButton *>(QLatin1String(name));
            const int needs = button ? button->fontMetrics().horizontalAdvance(button->text()) + 16 : 0;
            if (button && button->isVisible() && button->width() < needs)
                found.append(QStringLiteral("the %1 button is %2 px, its text needs %3").arg(name).arg(button->width()).arg(needs));
        }
        return found;
    }

    //! Waits for the window to settle readable, keeps its picture, and fails
    //! with what is cut when it does not.
    static void expectReadable(Logger *window, const QString &picture)
    {
        QStringList found;
        // The media-space page holds the filter bar.
        if (auto *tabs = window->findChild<QTabWidget *>(QStringLiteral("tabWidget")))
            tabs->setCurrentIndex(0);
        const bool readable = QTest::qWaitFor(
            [&] {
                found = unreadable(window);
                return found.isEmpty();
            },
            5000);
        StartupTest::keepPicture(window, picture);
        // The widths people compare the pictures by.
        if (auto *table = window->findChild<QTableView *>(QStringLiteral("loggingTableView")))
            qInfo().noquote() << picture << "comments"
                              << table->horizontalHeader()->sectionSize(Logging::LoggingModel::CommentColumn)
                              << "px, picture" << window->centralWidget()->width() << "px";
        QVERIFY2(readable, qPrintable(found.join(QStringLiteral("; "))));
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_folder.isValid());
        WindowTest::setUpSettings(m_folder);
        m_store = new WindowTest::MemoryStore;
        Settings::instance()->setStore(Settings::DatabaseStore, m_store);
        // As after a sign-in: the user's settings are the database's.
        Settings::instance()->setCurrentStore(Settings::DatabaseStore);
        // A screen scaled by $QT_SCALE_FACTOR (a 2560x1440 one at 200 %) gives
        // the window its pixels over the scale.
        const qreal scale = QGuiApplication::primaryScreen()->devicePixelRatio();
        m_screen = sizeOf(screenOfRun()) / scale;
        QCOMPARE(QGuiApplication::primaryScreen()->size(), m_screen);
        // Dressed as the program dresses it: its style, its font (larger than
        // the platform's) and its style sheets, or the window measured here
        // is not the one the user sees.
        Startup::installApplicationLook();
    }

    void init() { m_store->clear(QString()); }

    void firstStart()
    {
        Logger *window = startWindow();
        QTRY_COMPARE(window->size(), m_screen);
        // A first start locks the panels.
        QVERIFY(window->docksLocked());
        QCOMPARE(Logging::Panel::instance()->entryCount(), 3);
        expectReadable(window, QStringLiteral("window-%1-first-start.png").arg(QString::fromLatin1(screenOfRun())));
        quit(window);
    }

    void layoutLeftOnAnotherScreen_data()
    {
        QTest::addColumn<QSize>("left");
        for (const char *screen : screens) {
            if (sizeOf(screen) != m_screen)
                QTest::newRow(screen) << sizeOf(screen);
        }
    }
    void layoutLeftOnAnotherScreen()
    {
        QFETCH(QSize, left);
        leaveLayoutAt(left);
        if (!QTest::currentTestFailed())
            startOnLayoutLeftAt(left, "left");
    }

    //! A layout left on another screen, opened on this one at its scale (a
    //! 2560x1440 screen at 200 % gives the window 1280x720, less than the
    //! smallest screen's): the logging table's columns fit its view up to the
    //! comments, which keep a few words a line, not one word a line.
    void storedLayoutFitsTheScreenItOpensOn_data() { layoutLeftOnAnotherScreen_data(); }
    void storedLayoutFitsTheScreenItOpensOn()
    {
        QFETCH(QSize, left);
        leaveLayoutAt(left);
        if (QTest::currentTestFailed())
            return;
        Logger *window = startWindow();
        auto *table = window->findChild<QTableView *>(QStringLiteral("loggingTableView"));
        QVERIFY(table);
        QStringList cut;
        int comments = 0;
        const bool fits = QTest::qWaitFor(
            [&] {
                cut = cutSections(table, table->horizontalHeader(), Logging::LoggingModel::CommentColumn,
                                  QStringLiteral("logging table"));
                comments = table->horizontalHeader()->sectionSize(Logging::LoggingModel::CommentColumn);
                if (comments < fewWordsWidth(table))
                    cut.append(QStringLiteral("logging table: the comments are %1 px wide, a few words need %2")
                                   .arg(comments)
                                   .arg(fewWordsWidth(table)));
                return window->size() == m_screen && cut.isEmpty();
            },
            5000);
        StartupTest::keepPicture(window, QStringLiteral("window-%1-at-%2-stored-at-%3x%4.png")
                                             .arg(QString::fromLatin1(screenOfRun()))
                                             .arg(window->devicePixelRatioF())
                                             .arg(left.width())
                                             .arg(left.height()));
        const QSize size = window->size();
        quit(window);
        QVERIFY2(fits, qPrintable(QStringLiteral("window %1x%2 of %3x%4: %5")
                                      .arg(size.width())
                                      .arg(size.height())
                                      .arg(m_screen.width())
                                      .arg(m_screen.height())
                                      .arg(cut.join(QStringLiteral("; ")))));
    }

    //! A layout the user made on another screen: the side panels and their
    //! columns wider, the picture at its least. On this screen every panel
    //! reads; left on a smaller one, the asset table keeps the user's columns.
    void wideLayoutLeftOnAnotherScreen_data() { layoutLeftOnAnotherScreen_data(); }
    void wideLayoutLeftOnAnotherScreen()
    {
        QFETCH(QSize, left);
        QList<int> widths;
        leaveLayoutAt(left, [&](Logger *window) {
            QDockWidget *browser = dock(window, "Media Browser");
            QDockWidget *logging = dock(window, "Logging");
            QHeaderView *files = assetHeader(window);
            auto *table = window->findChild<QTableView *>(QStringLiteral("loggingTableView"));
            QVERIFY(browser && logging && files && table);
            // The room the picture gives, half to each panel, into its columns.
            const int room = window->centralWidget()->width() - window->centralWidget()->minimumSizeHint().width();
            const int browserWidth = browser->width();
            const int loggingWidth = logging->width();
            window->resizeDocks({ browser, logging }, { browserWidth + room / 2, loggingWidth + room / 2 },
                                Qt::Horizontal);
            QTRY_VERIFY(browser->width() > browserWidth && logging->width() > loggingWidth);
            files->resizeSection(MediaMetaDataModel::NameColumn,
                                 files->sectionSize(MediaMetaDataModel::NameColumn) + browser->width() - browserWidth);
            // Up to the table's edge, beside the room a scroll bar takes (the
            // rows' heights change with the comments' width, and the scroll
            // bar with them).
            QHeaderView *entries = table->horizontalHeader();
            const int bar = table->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, table);
            const int edge = table->viewport()->width() - (table->verticalScrollBar()->isVisible() ? 0 : bar);
            entries->resizeSection(Logging::LoggingModel::CommentColumn,
                                   qMax(entries->sectionSize(Logging::LoggingModel::CommentColumn),
                                        edge - entries->sectionViewportPosition(Logging::LoggingModel::CommentColumn)));
            QStringList cut;
            QVERIFY2(QTest::qWaitFor(
                         [&] {
                             cut = unreadable(window);
                             return cut.isEmpty();
                         },
                         5000),
                     qPrintable(cut.join(QStringLiteral("; "))));
            widths = assetColumns(window);
        });
        if (QTest::currentTestFailed())
            return;
        const QList<int> started = startOnLayoutLeftAt(left, "wide-left");
        // Changed only where it does not fit.
        if (left.width() < m_screen.width() && !QTest::currentTestFailed())
            QCOMPARE(widthsText(started), widthsText(widths));
    }

    //! Reset layout gives the tables their first start's columns back.
    void resetLayoutGivesTheFirstColumns()
    {
        Logger *window = startWindow();
        QTRY_COMPARE(window->size(), m_screen);
        QStringList cut;
        const auto readable = [&] {
            cut = unreadable(window);
            return cut.isEmpty();
        };
        QVERIFY2(QTest::qWaitFor(readable, 5000), qPrintable(cut.join(QStringLiteral("; "))));
        const QList<int> first = assetColumns(window);
        QHeaderView *files = assetHeader(window);
        files->resizeSection(MediaMetaDataModel::NameColumn, files->sectionSize(MediaMetaDataModel::NameColumn) + 150);
        files->resizeSection(MediaMetaDataModel::SizeColumn, files->sectionSize(MediaMetaDataModel::SizeColumn) + 60);
        window->resetLayout();
        const bool reset = QTest::qWaitFor([&] { return readable() && assetColumns(window) == first; }, 5000);
        StartupTest::keepPicture(window, QStringLiteral("window-%1-reset.png").arg(QString::fromLatin1(screenOfRun())));
        const QString widths = widthsText(assetColumns(window));
        quit(window);
        QVERIFY2(reset, qPrintable(QStringLiteral("asset columns %1, at the first start %2; %3")
                                       .arg(widths, widthsText(first), cut.join(QStringLiteral("; ")))));
    }

    //! A window narrower still (a 1280 px screen, or a panel of the desktop
    //! beside the window): after Reset layout the comments and the assets'
    //! names give the last of the room, each name keeping its first word.
    void resetLayoutInASmallerWindowKeepsTheNamesFirstWords()
    {
        Logger *window = startWindow();
        QTRY_COMPARE(window->size(), m_screen);
        window->setWindowState(Qt::WindowNoState);
        const QSize smaller(qMin(1280, m_screen.width()), qMin(720, m_screen.height()));
        window->setGeometry(QRect(QPoint(0, 0), smaller));
        QTRY_COMPARE(window->size(), smaller);
        window->resetLayout();
        auto *table = window->findChild<QTableView *>(QStringLiteral("loggingTableView"));
        auto *assets = window->findChild<QTableView *>(QStringLiteral("tableView"));
        QVERIFY(table && assets);
        QStringList cut;
        const bool whole = QTest::qWaitFor(
            [&] {
                cut = cutSections(table, table->horizontalHeader(), Logging::LoggingModel::CommentColumn,
                                  QStringLiteral("logging table"))
                      + namesWithoutTheirFirstWord(assets);
                return cut.isEmpty();
            },
            5000);
        StartupTest::keepPicture(window, QStringLiteral("window-%1-reset-at-%2x%3.png")
                                             .arg(QString::fromLatin1(screenOfRun()))
                                             .arg(smaller.width())
                                             .arg(smaller.height()));
        quit(window);
        QVERIFY2(whole, qPrintable(cut.join(QStringLiteral("; "))));
    }

    //! A logging dock the user narrowed comes back as narrow, start after start.
    void narrowedLoggingDockStays()
    {
        Logger *window = startWindow();
        QTRY_COMPARE(window->size(), m_screen);
        QDockWidget *logging = dock(window, "Logging");
        QVERIFY(logging);
        // The first start's sizing is over.
        QTest::qWait(1000);
        // As far as the user can: the logging form has a least width.
        const int narrowed = qMax(logging->width() - 120, logging->minimumSizeHint().width() + 4);
        QVERIFY2(narrowed < logging->width(), qPrintable(QString::number(logging->width())));
        window->resizeDocks({ logging }, { narrowed }, Qt::Horizontal);
        QTRY_COMPARE(logging->width(), narrowed);
        QTest::qWait(500);
        QVERIFY2(logging->width() == narrowed, qPrintable(QStringLiteral("narrowed to %1, then %2").arg(narrowed).arg(logging->width())));
        quit(window);
        for (int start = 2; start <= 3; ++start) {
            window = startWindow();
            QTRY_COMPARE(window->size(), m_screen);
            logging = dock(window, "Logging");
            // Whatever the start does to it happens within this time.
            QTest::qWait(500);
            QVERIFY2(qAbs(logging->width() - narrowed) <= 2,
                     qPrintable(QStringLiteral("start %1: the logging dock is %2 px, the user left it at %3")
                                    .arg(start)
                                    .arg(logging->width())
                                    .arg(narrowed)));
            quit(window);
        }
    }

    //! Live logging: the capture view's dock holds a row of tiles whole.
    void captureViewHoldsATile()
    {
        // A logger who logged files before, now logging live (Alt+L).
        Logger *window = startWindow();
        QTRY_COMPARE(window->size(), m_screen);
        QTest::qWait(1000);
        quit(window);
        window = startWindow();
        QTRY_COMPARE(window->size(), m_screen);
        QTest::qWait(500);
        QAction *live = windowAction(window, "logger/switch_to_live_logging");
        QVERIFY(live);
        live->trigger();
        auto *view = window->findChild<CaptureView *>();
        QVERIFY(view);
        QTRY_VERIFY(view->isVisible());
        // A tile as the ingest server's capture gives it.
        // The view takes its model with the first list of captures.
        auto *model = qobject_cast<QStandardItemModel *>(view->model());
        if (!model) {
            model = new QStandardItemModel(view);
            view->setModel(model);
        }
        QPixmap thumbnail(160, 90);
        thumbnail.fill(Qt::darkGray);
        auto *tile = new QStandardItem(QIcon(thumbnail), QStringLiteral("Live capture"));
        model->appendRow(tile);
        QTRY_VERIFY2_WITH_TIMEOUT(view->viewport()->rect().contains(view->visualRect(tile->index())),
                                  qPrintable(QStringLiteral("the capture view shows %1x%2 of a tile at %3,%4 %5x%6")
                                                 .arg(view->viewport()->width())
                                                 .arg(view->viewport()->height())
                                                 .arg(view->visualRect(tile->index()).x())
                                                 .arg(view->visualRect(tile->index()).y())
                                                 .arg(view->visualRect(tile->index()).width())
                                                 .arg(view->visualRect(tile->index()).height())),
                                  5000);
        // Beside it the logging table still reads up to its comment.
        auto *table = window->findChild<QTableView *>(QStringLiteral("loggingTableView"));
        QVERIFY(table);
        QStringList cut;
        const bool whole = QTest::qWaitFor(
            [&] {
                cut = cutSections(table, table->horizontalHeader(), Logging::LoggingModel::CommentColumn,
                                  QStringLiteral("logging table"));
                return cut.isEmpty();
            },
            5000);
        // Its comments read as a sentence on a line or two, not a word a line.
        QHeaderView *header = table->horizontalHeader();
        const int sentence = sentenceWidth(table);
        const bool readable = QTest::qWaitFor(
            [&] {
                cut = cutSections(table, header, Logging::LoggingModel::CommentColumn, QStringLiteral("logging table"));
                return cut.isEmpty() && header->sectionSize(Logging::LoggingModel::CommentColumn) >= sentence;
            },
            5000);
        StartupTest::keepPicture(window, QStringLiteral("window-%1-live.png").arg(QString::fromLatin1(screenOfRun())));
        QVERIFY2(whole, qPrintable(cut.join(QStringLiteral("; "))));
        QVERIFY2(readable, qPrintable(QStringLiteral("the comments are %1 px wide, a sentence needs %2; %3")
                                          .arg(header->sectionSize(Logging::LoggingModel::CommentColumn))
                                          .arg(sentence)
                                          .arg(cut.join(QStringLiteral("; ")))));
        // Back to file logging (Alt+B): the browser beside it reads again.
        QAction *files = windowAction(window, "logger/switch_to_file_logging");
        QVERIFY(files);
        files->trigger();
        expectReadable(window, QStringLiteral("window-%1-live-then-files.png").arg(QString::fromLatin1(screenOfRun())));
        quit(window);
    }
};

int main(int argc, char **argv)
{
    return TestSupport::runOnScreen<TestWindowSizes>(argc, argv, screenOfRun() + "x24");
}

#include "tst_windowsizes.moc"
