#include "logger/logger.h"
#include "logger/startup.h"

#include "data/userdata.h"
#include "ingest/server.h"
#include "ingest/servers.h"
#include "logger/captureview.h"
#include "logger/loggermessagehandler.h"
#include "logger/messagingstatus.h"
#include "logger/serverstatus.h"
#include "logger/signinagain.h"
#include "logger/writebackstatus.h"
#include "logging/customfields.h"
#include "logging/kelmcmdaddlog.h"
#include "logging/kelmcmdsettemplate.h"
#include "logging/kelmcmdupdatelog.h"
#include "logging/kelmlogdataprovider.h"
#include "logging/loggingpanelactionhandler.h"
#include "logging/panel.h"
#include "logging/paneltimelinelist.h"
#include "logging/writejournal.h"
#include "logger/clipeditjournal.h"
#include "markers/markerregister.h"
#include "markers/markersmodelitemdelegate.h"
#include "markers/predefinedmarker.h"
#include "shortcuts/shortcuts.h"
// After the logging headers: the field numbers it brings name a Kelm::CustomField too.
#include "browser/assetentry.h"
#include "browser/assetbrowser.h"
#include "browser/assetdatastore.h"
#include "browser/assetview.h"
#include "browser/mediametadatamodel.h"
#include "logger/mediabrowser.h"
#include "browser/searchpage.h"
#include "assets/assetregister.h"
#include "assets/clip.h"
#include "assets/sequence.h"
#include "data/markerdata.h"
#include "database/databaseutil.h"
#include "database/sqllogging.h"
#include "logger/settingsdialog.h"
#include "media/aspectratio.h"
#include "media/timecode.h"
#include "player/droppedfileplayback.h"
#include "player/previewinterface.h"
#include "player/mediaplayerwidget.h"
#include "preview/playeractionhandler.h"
#include "preview/preview.h"
#include "preview/previewpanel.h"
#include "preview/timeline.h"
#include "preview/timelineslider.h"
#include "services/messages/systemmessagehandler.h"
#include "session/adminserver.h"
#include "util/offguithread.h"
#include "util/settings.h"
#include "util/usernotices.h"
#include "util/utilities.h"
#include "widgets/dockwidget.h"
#include "widgets/itempainting.h"
#include "widgets/markercolours.h"
#include "widgets/abstracttextzoominterface.h"
#include "widgets/buttonactionconnector.h"
#include "widgets/customui/customui.h"
#include "widgets/imagebutton.h"
#include "widgets/kelmsignals.h"
#include "widgets/kelmundostack.h"
#include "widgets/kelmtoolbar.h"
#include "widgets/splashscreen.h"
#include "widgets/userbutton.h"
#include "widgets/windowutils.h"
#include "widgets/wrappingtextedit.h"

#include <cmath>
#include <functional>
#include <utility>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSignalMapper>
#include <QTextEdit>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDebug>
#include <QFrame>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QGridLayout>
#include <QHeaderView>
#include <QStyleOption>
#include <QResizeEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QItemSelectionModel>
#include <QScopeGuard>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QScreen>
#include <QStatusBar>
#include <QSpacerItem>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QTransform>
#include <QVBoxLayout>
#include <QWheelEvent>

namespace {

const Settings::Key geometryGroup("geometry/logger");
const Settings::Key windowKey(geometryGroup, Settings::Key("/window"));
const Settings::Key fullScreenKey(geometryGroup, Settings::Key("/full-screen"));
const Settings::Key dockGroup(geometryGroup, Settings::Key("dock-state"));
const Settings::Key layoutKey(dockGroup, Settings::Key("/layout"));
const Settings::Key lockedKey(dockGroup, Settings::Key("/locked"));
const Settings::Key previewRectKey(geometryGroup, Settings::Key("preview-rect"));
const Settings::Key windowWidthKey(geometryGroup, Settings::Key("window-width"));
const Settings::Key loggingModeKey("current_logging-mode");
const Settings::Key logsEnabledKey("logs/enabled");
// How long closing the window waits for the last entries to be stored.
constexpr int quitFlushMs = 1500;
// The clips' last send at the quit runs beside the log entries' flush and may
// take this much longer than it: together they keep the close within seconds
// when the service does not answer, and a service that answers slowly (a new
// TLS connection on a busy machine) still gets the edits. The end's bound
// counts from the close, so the whole quit keeps its bound whatever they take.
constexpr int clipSendMs = 1000;
// The journal's write of what those left is local: it gets what is left of the
// close's time, and at least this (the end of the run writes it again).
constexpr int journalWriteMs = 100;
const Settings::Key verbatimVisibleKey("verbatim_text/visible");
const Settings::Key showLogEntriesKey("logger/timeline/show-log-entries");
const Settings::Key captureDisplayKey("logger/capture/display-preference");
const Settings::Key gangedModeKey("ganged-mode");
const Settings::Key iconSizeKey("icon-size");
const Settings::Key aspectRatioKey("playback/display-aspect-ratio");
const Settings::Key reactionTimeKey("marker_reaction_time");
// The defaults the settings dialog offers for new markers.
const Settings::Key markerColorKey("mediabrowser/marker-color");
const Settings::Key markerTextKey("mediabrowser/marker-text");

constexpr int minimumIconSize = 50;
constexpr int maximumIconSize = 120;

// The shortcut actions the window registers: key, title, description, icons
// (normal, on) and default key ("Ctrl" is the platform's command modifier).
struct ShortcutAction
{
    const char *key;
    const char *title;
    const char *description;
    const char *icon;
    const char *iconOn;
    const char *keys;
};

const ShortcutAction windowActions[] = {
    { "misc/lock_dockable_windows", QT_TRANSLATE_NOOP("Logger", "Lock dockable windows"), "",
      ":/icons/icon_lockwindow", ":/icons/icon_lockwindow_on", "" },
    { "misc/reset_layout", QT_TRANSLATE_NOOP("Logger", "Reset layout"), "", ":/icons/icon_resetlayout",
      ":/icons/icon_resetlayout_on", "" },
    { "logger/switch_to_live_logging", QT_TRANSLATE_NOOP("Logger", "Switch to Live Logging"), "", "", "", "Alt+L" },
    { "logger/switch_to_file_logging", QT_TRANSLATE_NOOP("Logger", "Switch to File Logging"), "", "", "", "Alt+B" },
    { "logger/switch_to_ganged_mode", QT_TRANSLATE_NOOP("Logger", "Ganged capture logging"), "", "", "", "" },
    { "logger/refresh_thumbnails", QT_TRANSLATE_NOOP("Logger", "Refresh thumbnails"), "", "", "", "Ctrl+R" },
    { "misc/insert_timecode", QT_TRANSLATE_NOOP("Logger", "Insert Timecode"), QT_TRANSLATE_NOOP("Logger", "Insert Timecode"),
      "", "", "Ctrl+Shift+T" },
};

const ShortcutAction moveActions[] = {
    { "logger/move_in_point_back", QT_TRANSLATE_NOOP("Logger", "Move in-point back"),
      QT_TRANSLATE_NOOP("Logger", "Move the in point of currently selected log entry back by 1s"), "", "", "" },
    { "logger/move_in_point_forward", QT_TRANSLATE_NOOP("Logger", "Move in-point forward"),
      QT_TRANSLATE_NOOP("Logger", "Move the in point of currently selected log entry forward by 1s"), "", "", "" },
    { "logger/move_out_point_back", QT_TRANSLATE_NOOP("Logger", "Move out-point back"),
      QT_TRANSLATE_NOOP("Logger", "Move the out point of currently selected log entry back by 1s"), "", "", "" },
    { "logger/move_out_point_forward", QT_TRANSLATE_NOOP("Logger", "Move out-point forward"),
      QT_TRANSLATE_NOOP("Logger", "Move the out point of currently selected log entry forward by 1s"), "", "", "" },
    { "logger/slip_entry_back", QT_TRANSLATE_NOOP("Logger", "Slip log entry back"),
      QT_TRANSLATE_NOOP("Logger", "Move the currently selected log entry back by 1s"), "", "", "" },
    { "logger/slip_entry_forward", QT_TRANSLATE_NOOP("Logger", "Slip log entry forward"),
      QT_TRANSLATE_NOOP("Logger", "Move the currently selected log entry forward by 1s"), "", "", "" },
};

// The program-wide commands whose work the window does.
const ShortcutAction commandActions[] = {
    { "misc/undo", QT_TRANSLATE_NOOP("Logger", "Undo"), QT_TRANSLATE_NOOP("Logger", "Reverts the last action"),
      ":/icons/icon_undo", "", "Ctrl+Z" },
    { "misc/redo", QT_TRANSLATE_NOOP("Logger", "Redo"), QT_TRANSLATE_NOOP("Logger", "Repeats last reverted action"),
      ":/icons/icon_redo", "", "Ctrl+Y" },
    { "misc/quit", QT_TRANSLATE_NOOP("Logger", "Quit"), "", ":/icons/icon_quit", "", "Ctrl+Q" },
    { "misc/toggle_full_screen", QT_TRANSLATE_NOOP("Logger", "Toggle Full Screen"), "", ":/icons/icon_fullscreen", "",
      "Ctrl+D" },
    { "playback/toggle_aspect_ratio", QT_TRANSLATE_NOOP("Logger", "Cycle Aspect Ratio"),
      QT_TRANSLATE_NOOP("Logger", "Cycle between native, 4:3 and 16:9 aspect ratio"), ":/icons/icon_actside", "",
      "Ctrl+Shift+W" },
    { "misc/increase_icon_size", QT_TRANSLATE_NOOP("Logger", "Increase Icon Size"), "", ":/icons/icon_sizeicon_plus",
      "", "Ctrl++" },
    { "misc/decrease_icon_size", QT_TRANSLATE_NOOP("Logger", "Decrease Icon Size"), "", ":/icons/icon_sizeicon_minus",
      "", "Ctrl+-" },
    { "settings", QT_TRANSLATE_NOOP("Logger", "Settings"), "", ":/icons/cogs", "", "Ctrl+Shift+K" },
};

const char *const contextMenuKeys[] = { "logger/switch_to_live_logging", "logger/switch_to_file_logging",
                                        "logger/switch_to_ganged_mode",  "misc/lock_dockable_windows",
                                        "misc/reset_layout",             "misc/toggle_full_screen",
                                        "misc/undo",                     "misc/redo",
                                        "misc/quit" };

QIcon shortcutIcon(const char *normal, const char *on)
{
    QIcon icon;
    if (*normal)
        icon.addPixmap(QPixmap(QLatin1String(normal)), QIcon::Normal, QIcon::Off);
    if (*on)
        icon.addPixmap(QPixmap(QLatin1String(on)), QIcon::Normal, QIcon::On);
    return icon;
}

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

// The stored display aspect ratio; a value of another type is converted, one that
// cannot be is the invalid (free) ratio.
Media::AspectRatio storedAspectRatio()
{
    const QVariant value = Settings::instance()->value(aspectRatioKey);
    if (value.userType() == qMetaTypeId<Media::AspectRatio>())
        return value.value<Media::AspectRatio>();
    if (value.canConvert<QString>() && !value.toString().isEmpty())
        return Media::AspectRatio::fromString(value.toString(), Media::AspectRatio::DisplayAspectRatio);
    return Media::AspectRatio();
}

// The fields panel's icon size, clamped.
int storedIconSize()
{
    bool ok = false;
    const qlonglong stored = Settings::instance()->value(iconSizeKey, 65).toLongLong(&ok);
    return ok ? int(qBound<qlonglong>(minimumIconSize, stored, maximumIconSize)) : 65;
}

// Where capture markers set with the marker key are stored.
Logger::CaptureMarkerStore &captureMarkerStore()
{
    static Logger::CaptureMarkerStore store;
    return store;
}

// Set by the first show of the run; the stored layout is applied only then.
bool g_shown = false;
bool g_painted = false;

QString helpText()
{
    return Logger::tr("Text entry area, timecode is logged as soon as you start typing. Pressing Enter finishes "
                      "the current entry and prepares for the next.");
}

//! The space the form leaves between OUT and LOG.
constexpr int logButtonsGapWidth = 30;

QPushButton *logButton(QWidget *parent, const char *name, const QString &text, int minimumWidth)
{
    auto *button = new QPushButton(text, parent);
    button->setObjectName(QLatin1String(name));
    button->setMinimumSize(minimumWidth, 30);
    // The form's width, which a small screen's window gives up for the panels.
    button->setProperty("kelm-form-width", minimumWidth);
    button->setProperty("kelm-button", QStringLiteral("silver"));
    return button;
}

} // namespace

class Logger::LoggerPrivate : public QObject
{
    Q_OBJECT

public:
    //! \a title, when given, stands for the entry's (a title made at run time).
    QAction *registerAction(const ShortcutAction &entry, const QString &title = QString());
    QAction *action(const char *key) const { return actions.value(QLatin1String(key)); }
    void setUpActions();
    void connectAction(const char *key, QObject *receiver, const char *slot);
    void updateMarksDock();
    void rebuildPredefinedMarkers();
    void onPredefinedMarkerAction();

    explicit LoggerPrivate(Logger *window);
    ~LoggerPrivate() override;

    void buildPreviewView(QFrame *frame);
    QWidget *buildLoggingView();
    DockWidget *addDock(const QString &title, Qt::DockWidgetArea area, QWidget *content,
                        Qt::DockWidgetAreas allowed = Qt::AllDockWidgetAreas);
    void setUpToolbar();
    void setDockVisible(DockWidget *dock, bool visible);
    //! The widths at which the side docks' panels read whole: the browser's
    //! tabs, filter bar and first columns, the logging table up to its comment.
    int browserReadableWidth() const;
    int loggingReadableWidth() const;
    //! The least width the picture keeps beside the side docks.
    int pictureLeastWidth(bool bare = false) const;
    //! The IN, OUT and LOG buttons at the form's widths, or at their texts'
    //! on a screen too small for both the form's widths and the panels.
    void fitLogButtons();
    void sizeSideDocks();
    //! Sizes the side docks as a first start does when a restored layout does
    //! not fit the window (left on a larger screen); a layout that fits stays.
    void fitSideDocks();
    //! A layout left in a smaller window: the columns it narrowed get the room back.
    void widenNarrowedColumns();
    //! After a switch of the logging mode: the room the browser leaves or
    //! takes goes to or comes from the logging table's narrowed columns.
    void fitLoggingMode();
    //! The picture's width when the window was last closed (0: not known).
    int leftPictureWidth = 0;
    //! The width of the window the layout was left in; 0 where not known.
    int leftWindowWidth = 0;
    //! Set on a start without a stored layout until the window has its screen's size.
    bool sizeDocksOnResize = false;
    //! The layout the user left, restored again once the window has its size:
    //! restored into the smaller window of the first show, the docks would
    //! keep that window's proportions.
    QByteArray layoutOnResize;
    void applyLock(bool locked);
    void showHelpText();
    bool eventFilter(QObject *watched, QEvent *event) override;

    QByteArray defaultLayout;
    KelmToolbar *toolbar = nullptr;
    UserButton *userButton = nullptr;
    int loggingMode = 0;
    Logger *q;
    QTabWidget *loggingTabWidget = nullptr;
    WrappingTextEdit *loggingText = nullptr;
    QWidget *loggingPage = nullptr;
    QString lastText;
    QHBoxLayout *markerLayout = nullptr;
    QGraphicsScene *timelineScene = nullptr;
    QGraphicsView *timelineView = nullptr;
    TimelineSlider *timelineSlider = nullptr;
    Logging::Preview *preview = nullptr;
    //! The logging table as the timeline reads and edits it.
    Logging::PanelTimelineList *timelineList = nullptr;
    //! What file logging logs against (a chosen sequence, or one wrapping the chosen clip).
    Kelm::SequencePtr loggingSequence;
    void clearLoggingTarget();
    //! \a why, when given, is the buttons' tooltip: why they are off.
    void setLogButtonsEnabled(bool enabled, const QString &why = QString());
    //! Whether the in and out buttons may move points: logs on and a player.
    bool canMarkPoints() const;
    void onSetInPointClicked();
    void onSetInPoint();
    void onSetOutPoint();
    void onLog();
    //! A double click in the table takes the player to the entry's in point.
    void onLogEntryActivated(const Logging::LogListEntry &entry);
    void onCreateInPoint();
    void onAddMarker();
    void addMarker(const QColor &color, const QString &comment);
    //! Puts the registry's command \a key on the window and runs \a work on it.
    void connectRegistryAction(const char *key, const std::function<void()> &work);
    PlayerActionHandler playerActions;
    DockWidget *mediaBrowserDock = nullptr;
    DockWidget *captureViewDock = nullptr;
    CaptureView *captureView = nullptr;
    Logging::MediaBrowser *mediaBrowser = nullptr;
    DockWidget *loggingDock = nullptr;
    DockWidget *timelineDock = nullptr;
    DockWidget *marksDock = nullptr;
    QList<QPushButton *> markerButtons;
    DockWidget *fieldsDock = nullptr;
    QPointer<QScrollArea> fieldsScroll;
    QPointer<QFrame> fieldsFrame;
    Logging::CustomFields *fieldsPanel = nullptr;
    //! While the fields panel only says that the template has no fields for
    //! it, its dock keeps the height that shows the note whole at its width.
    void fitFieldsDock();
    QFrame *previewFrame = nullptr;
    MediaPlayerWidget *playerWidget = nullptr;
    DroppedFilePlayback *droppedFiles = nullptr;
    QFrame *logButtons = nullptr;
    //! The fixed space between OUT and LOG.
    QSpacerItem *logButtonsGap = nullptr;
    bool logButtonsNarrow = false;
    QGridLayout *previewFrameLayout = nullptr;
    QGridLayout *gridLayout = nullptr;
    QMenu *contextMenu = nullptr;
    QAction *lockAction = nullptr;
    QHash<QString, QAction *> actions;
    QComboBox *templateBox = nullptr;
    bool placeholderShown = false;
    int currentEntryId = -1;
    int addedEntryId = -1;
    int settingsTab = 0;
    //! Default values of new entries of live captures, from "set:field:value".
    LoggerMessageHandler messageHandler;

public slots:
    void onLockDockableWindows();
    void onLoggedInChanged(bool loggedIn);
    void onToggleFullScreen();
    void onResetLayout();
    void onToggleAspectRatio();
    void onSwitchToLiveLogging();
    void onSwitchToFileLogging();
    void onSwitchToGangedMode();
    void onIncreaseIconSize();
    void onDecreaseIconSize();
    void onZoomIn();
    void onZoomOut();
    void onInsertTimecode();
    void onRefreshThumbnails();
    void onShowSettingsDialog();
    void onSettingsDialogAccepted();
    void updateTimelineFromSettings();
    void updateCaptureViewFromSettings();
    void onQuit();
    void onUndoTextChanged(const QString &undoText);
    void onRedoTextChanged(const QString &redoText);
    void onCaptureTriggered(int s);
    void onMoveInPointBack();
    void onMoveInPointForward();
    void onMoveOutPointBack();
    void onMoveOutPointForward();
    void onSlipBack();
    void onSlipForward();
    void onTemplateSelected();
    void onTemplatesChanged();
    void onTemplateChanged(int id);
    void onTimelineLogSelected(int id);

private:
    void changeIconSize(int delta);
    void zoom(bool larger);
    void setUpLoggingPanel();
    Media::Timecode previewTime() const;
    void onLoggingTextEdited();
    //! Opens what was dragged onto the picture from another panel.
    void openDropped(int clipId, int logEntryId, int markerId);
    //! Waits for the clip of the last drop while it is still loading.
    QMetaObject::Connection pendingDrop;
    Kelm::ClipPtr pendingDropClip;
    void onLoggingTextReturnPressed();
    void adjustLogEntries(bool in, bool out, int delta);

    Logging::KelmLogDataProvider logProvider;
    LoggingPanelActionHandler loggingActions;

public:
    //! The logging table of this window, while it lives.
    QPointer<Logging::Panel> loggingPanel;
};

Logger::LoggerPrivate::LoggerPrivate(Logger *window) : QObject(window), q(window)
{
    qDebug() << "Logger::CTOR >>>";
    contextMenu = new QMenu(q);
    q->installEventFilter(this);

    // Unchecked until the first show gives it the stored lock.
    lockAction = registerAction(windowActions[0]);
    lockAction->setCheckable(true);
    lockAction->setChecked(false);
    connect(lockAction, &QAction::toggled, this, &LoggerPrivate::onLockDockableWindows);

    if (q->objectName().isEmpty())
        q->setObjectName(QStringLiteral("Logger"));
    q->resize(988, 314);
    q->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    q->setWindowTitle(QStringLiteral("Form"));

    toolbar = new KelmToolbar(1);
    toolbar->setObjectName(Logger::tr("Shortcuts"));
    toolbar->setOrientation(Qt::Horizontal);
    toolbar->setAllowedAreas(Qt::AllToolBarAreas);
    q->addToolBar(Qt::TopToolBarArea, toolbar);

    auto *central = new QFrame(q);
    buildPreviewView(central);
    // The stored preview size holds while the layout settles (lifted at the first paint).
    const QStringList size = Settings::instance()->value(previewRectKey).toString().split(QLatin1Char(','));
    if (size.size() == 2) {
        const int width = qBound(0, size.at(0).trimmed().toInt(), QWIDGETSIZE_MAX);
        const int height = qBound(0, size.at(1).trimmed().toInt(), QWIDGETSIZE_MAX);
        central->setMaximumSize(width, height);
        leftPictureWidth = width;
    }
    leftWindowWidth = qBound(0, Settings::instance()->value(windowWidthKey, 0).toInt(), QWIDGETSIZE_MAX);
    q->setCentralWidget(central);
    q->setCorner(Qt::TopLeftCorner, Qt::LeftDockWidgetArea);
    q->setCorner(Qt::BottomLeftCorner, Qt::LeftDockWidgetArea);
    q->setDockOptions(QMainWindow::AnimatedDocks | QMainWindow::AllowNestedDocks | QMainWindow::AllowTabbedDocks);

    // The panels of the player, the logging table, the browser and the capture
    // view fill these docks when they arrive; until then the docks are empty.
    // The media browser: media spaces and searches above the asset browser; the
    // entry picked there becomes what is logged against.
    mediaBrowser = new Logging::MediaBrowser;
    auto *searchPage = new SearchPage;
    mediaBrowser->setSearchPage(searchPage);
    searchPage->load();
    QObject::connect(mediaBrowser, &Logging::MediaBrowser::entryChosen, q,
                     [this](const AssetEntry &entry) { q->chooseEntry(entry); });
    mediaBrowserDock = addDock(Logger::tr("Media Browser"), Qt::LeftDockWidgetArea, mediaBrowser);
    // The capture view: its current tile plays in live logging, its chosen
    // captures are what live logging logs against.
    captureView = new CaptureView;
    captureView->setSingleSelection(!Settings::instance()->value(gangedModeKey, false).toBool());
    connect(captureView, &CaptureView::previewCaptureChanged, this, [this](const CaptureDescription &capture) {
        if (loggingMode != 1)
            return;
        qDebug() << "Logger::onCaptureSelectedForPreview:" << capture.captureId << capture.clipName
                 << capture.sourceNames;
        preview->setCapture(capture);
    });
    connect(captureView, &CaptureView::selectedCapturesChanged, q, &Logger::liveCapturesChosen);
    // The ticked or chosen captures become the logging target in live logging.
    connect(q, &Logger::liveCapturesChosen, q, &Logger::chooseLiveCaptures);
    captureViewDock = addDock(Logger::tr("Capture view"), Qt::TopDockWidgetArea, captureView);
    updateCaptureViewFromSettings();
    auto *loggingFrame = new QFrame;
    auto *loggingFrameLayout = new QVBoxLayout(loggingFrame);
    loggingFrameLayout->setContentsMargins(0, 0, 0, 0);
    loggingFrameLayout->addWidget(buildLoggingView());
    loggingDock = addDock(Logger::tr("Logging"), Qt::RightDockWidgetArea, loggingFrame);

    timelineScene = new QGraphicsScene(q);
    timelineScene->setBackgroundBrush(Qt::black);
    timelineView = new QGraphicsView(timelineScene);
    QSizePolicy ignored(QSizePolicy::Ignored, QSizePolicy::Ignored);
    ignored.setHorizontalStretch(1);
    ignored.setVerticalStretch(1);
    timelineView->setSizePolicy(ignored);
    timelineView->setFrameShape(QFrame::NoFrame);
    timelineView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    timelineView->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    timelineView->setFixedHeight(55);
    timelineDock = addDock(Logger::tr("Timeline"), Qt::BottomDockWidgetArea, timelineView,
                           Qt::TopDockWidgetArea | Qt::BottomDockWidgetArea);
    timelineSlider = new TimelineSlider(timelineScene);
    connect(timelineSlider, &AbstractTimelineInterface::logSelected, this, &LoggerPrivate::onTimelineLogSelected);
    timelineScene->addItem(timelineSlider);
    preview = new Logging::Preview(timelineSlider, previewFrame);
    previewFrameLayout->addWidget(preview, 0, 0);
    playerWidget = preview->playerWidget();
    // A media file dropped on the picture plays at once.
    droppedFiles = new DroppedFilePlayback(playerWidget, this);
    // A clip, log entry or marker dragged from another panel becomes what is
    // logged against, as if it were chosen in the media browser.
    connect(playerWidget, &MediaPlayerWidget::clipDropped, this,
            [this](int clipId) { openDropped(clipId, -1, -1); });
    connect(playerWidget, &MediaPlayerWidget::logEntryDropped, this,
            [this](int clipId, int entryId) { openDropped(clipId, entryId, -1); });
    connect(playerWidget, &MediaPlayerWidget::markerDropped, this,
            [this](int clipId, int markerId) { openDropped(clipId, -1, markerId); });
    // The shortcuts and the timeline follow whatever the preview plays.
    connect(preview->controller(), &Preview::previewInterfaceChanged, &playerActions,
            &PlayerActionHandler::setInterface);
    connect(&playerActions, &PlayerActionHandler::statusMessage, q->statusBar(), &QStatusBar::showMessage);
    connect(preview->controller(), &Preview::previewInterfaceChanged, preview->timeline(),
            &Timeline::setPreviewInterface);

    auto *marks = new QWidget;
    markerLayout = new QHBoxLayout(marks);
    marksDock = addDock(Logger::tr("Predefined Marks"), Qt::BottomDockWidgetArea, marks);
    q->splitDockWidget(timelineDock, marksDock, Qt::Horizontal);

    auto *scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    fieldsScroll = scroll;
    fieldsFrame = new QFrame;
    auto *fieldsLayout = new QVBoxLayout(fieldsFrame);
    fieldsPanel = new Logging::CustomFields;
    fieldsLayout->addWidget(fieldsPanel);
    fieldsPanel->setIconSize(QSize(storedIconSize(), storedIconSize()));
    scroll->setWidget(fieldsFrame);
    for (QWidget *watched : std::initializer_list<QWidget *>{ scroll, fieldsFrame, fieldsPanel })
        watched->installEventFilter(this);
    fieldsDock = addDock(Logger::tr("Fields"), Qt::BottomDockWidgetArea, scroll);
    fieldsDock->setFeatures(QDockWidget::DockWidgetClosable | QDockWidget::DockWidgetMovable
                            | QDockWidget::DockWidgetFloatable);
    q->splitDockWidget(timelineDock, fieldsDock, Qt::Vertical);

    for (DockWidget *dock : { mediaBrowserDock, captureViewDock, loggingDock })
        dock->installEventFilter(this);

    if (Settings::instance()->value(logsEnabledKey, true, Settings::DatabaseStore).toBool()) {
        loggingPage = new QWidget;
        loggingTabWidget->addTab(loggingPage, Logger::tr("Logging"));
    }
    loggingText->installEventFilter(this);
    setUpLoggingPanel();
    if (auto *in = logButtons->findChild<QPushButton *>(QStringLiteral("in")))
        connect(in, &QPushButton::clicked, this, &LoggerPrivate::onSetInPointClicked);
    if (auto *out = logButtons->findChild<QPushButton *>(QStringLiteral("out")))
        connect(out, &QPushButton::clicked, this, &LoggerPrivate::onSetOutPoint);
    if (auto *log = logButtons->findChild<QPushButton *>(QStringLiteral("log")))
        connect(log, &QPushButton::clicked, this, &LoggerPrivate::onLog);
    // Nothing to log against until a clip, a sequence or a capture is chosen.
    setLogButtonsEnabled(false);
    showHelpText();
    loggingText->setVisible(Settings::instance()->value(verbatimVisibleKey, true, Settings::DatabaseStore).toBool());
    logButtons->setVisible(Settings::instance()->value(logsEnabledKey, true, Settings::DatabaseStore).toBool());
    captureViewDock->hide();

    if (SplashScreen *splash = SplashScreen::instance())
        splash->repaint();
    installEventFilter(this);
    setUpToolbar();
    setUpActions();
    // New markers take the colour and text the settings dialog stored last.
    SettingsDialog::applyMarkerDefaults();
    rebuildPredefinedMarkers();
    if (SplashScreen *splash = SplashScreen::instance())
        splash->repaint();

    SystemMessageHandler::systemMessages()->registerHandler(&messageHandler);
    new MessagingStatus(q->statusBar());
    // A write the metadata service did not take for a lapsed sign-in waits
    // where it is kept (the journal, the clip's marks); signed in again, the
    // next pass sends it.
    new SignInAgain(q, new WriteBackStatus(q->statusBar()));
    // What a worker must tell the user (a drag that could not carry all it
    // should): one notice, not modal, gathers the lines of a run.
    connect(Util::UserNotices::instance(), &Util::UserNotices::told, q, [this](const QString &title, const QString &text) {
        const QString name = QStringLiteral("user_notice");
        if (auto *open = q->findChild<QMessageBox *>(name)) {
            if (open->windowTitle() == title && open->text().count(QLatin1Char('\n')) < 20) {
                open->setText(open->text() + QLatin1Char('\n') + text);
                return;
            }
        }
        auto *box = new QMessageBox(QMessageBox::Warning, title, text, QMessageBox::Ok, q);
        box->setObjectName(name);
        box->setAttribute(Qt::WA_DeleteOnClose);
        // show(), not open(): open() blocks the window until the box is closed.
        box->setWindowModality(Qt::NonModal);
        box->show();
    });
    auto *serverStatus = new ServerStatus(q->statusBar());
    serverStatus->watch(Admin::Server::instance(), ServerStatus::tr("admin server"));
    const auto watchIngestServers = [serverStatus] {
        for (Ingest::Server *server : Ingest::Servers::instance()->servers())
            serverStatus->watch(server, ServerStatus::tr("ingest server"));
    };
    connect(Ingest::Servers::instance(), &Ingest::Servers::serversChanged, serverStatus, watchIngestServers);
    watchIngestServers();
    serverStatus->watchArchiveServers();
    Ingest::Servers::instance()->setMonitoringEnabled(true);
    connect(Admin::Server::instance(), &Admin::Server::loggedInChanged, this, &LoggerPrivate::onLoggedInChanged);
    onLoggedInChanged(Admin::Server::instance()->isLoggedIn());
    SplashScreen::setMessage(Logger::tr("Logger window created..."));
}

Logger::LoggerPrivate::~LoggerPrivate()
{
    // The table outlives the window for a moment: its requests end before the
    // provider they call goes with this object.
    if (loggingPanel)
        loggingPanel->setDataProvider(nullptr);
    // The pacing thread lets go of the player before either goes.
    delete droppedFiles;
    // No message may reach the handler once it is gone.
    SystemMessageHandler::systemMessages()->unregisterHandler(&messageHandler);
}

void Logger::LoggerPrivate::buildPreviewView(QFrame *frame)
{
    frame->setObjectName(QStringLiteral("PreviewView"));
    frame->resize(535, 353);
    frame->setProperty("kelm-frame", QStringLiteral("raised"));
    auto *layout = new QVBoxLayout(frame);
    layout->setObjectName(QStringLiteral("verticalLayout"));
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);

    previewFrame = new QFrame(frame);
    previewFrame->setObjectName(QStringLiteral("previewFrame"));
    // It grows into every pixel the docks leave, and across it gives way down
    // to what its own panel needs: held at its size hint (the transport row's
    // spacers), it kept some 70 px from the docks beside it on a small screen.
    QSizePolicy expanding(QSizePolicy::Expanding, QSizePolicy::MinimumExpanding);
    expanding.setHorizontalStretch(1);
    expanding.setVerticalStretch(1);
    previewFrame->setSizePolicy(expanding);
    previewFrame->setFrameShape(QFrame::NoFrame);
    previewFrame->setFrameShadow(QFrame::Plain);
    previewFrame->setProperty("kelm-frame", QStringLiteral("sunken"));
    previewFrameLayout = new QGridLayout(previewFrame);
    previewFrameLayout->setObjectName(QStringLiteral("previewFrameLayout"));
    previewFrameLayout->setSpacing(0);
    previewFrameLayout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(previewFrame);


    logButtons = new QFrame(frame);
    logButtons->setObjectName(QStringLiteral("frame_logButtons"));
    logButtons->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    logButtons->setFrameShape(QFrame::NoFrame);
    logButtons->setFrameShadow(QFrame::Plain);
    auto *buttons = new QHBoxLayout(logButtons);
    buttons->setObjectName(QStringLiteral("horizontalLayout"));
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->addItem(new QSpacerItem(99, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    buttons->addWidget(logButton(logButtons, "in", Logger::tr("IN"), 75));
    buttons->addWidget(logButton(logButtons, "out", Logger::tr("OUT"), 75));
    logButtonsGap = new QSpacerItem(logButtonsGapWidth, 20, QSizePolicy::Fixed, QSizePolicy::Minimum);
    buttons->addItem(logButtonsGap);
    QPushButton *log = logButton(logButtons, "log", Logger::tr("LOG"), 100);
    log->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
    buttons->addWidget(log);
    buttons->addItem(new QSpacerItem(99, 40, QSizePolicy::Expanding, QSizePolicy::Minimum));
    layout->addWidget(logButtons);
}

QWidget *Logger::LoggerPrivate::buildLoggingView()
{
    auto *view = new QWidget;
    view->setObjectName(QStringLiteral("LoggingView"));
    view->resize(500, 348);
    view->setMinimumWidth(500);
    view->setWindowTitle(QStringLiteral("Form"));
    view->setProperty("kelm-frame", QStringLiteral("raised"));
    auto *grid = new QGridLayout(view);
    grid->setObjectName(QStringLiteral("gridLayout"));
    grid->setSpacing(0);
    grid->setContentsMargins(0, 0, 0, 0);
    loggingTabWidget = new QTabWidget(view);
    loggingTabWidget->setObjectName(QStringLiteral("loggingTabWidget"));
    grid->addWidget(loggingTabWidget, 0, 0);
    loggingText = new WrappingTextEdit(view);
    loggingText->setObjectName(QStringLiteral("loggingText"));
    loggingText->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    loggingText->setMaximumHeight(50);
    grid->addWidget(loggingText, 1, 0);
    return view;
}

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

void Logger::LoggerPrivate::setUpToolbar()
{
    toolbar->addSeparator();
    auto *label = new QLabel(Logger::tr("Template:"));
    label->setMargin(4);
    toolbar->addWidget(label);
    templateBox = new QComboBox;
    templateBox->setObjectName(QStringLiteral("templateBox"));
    // The templates arrive after the window is shown: the box grows to the
    // names it is given rather than keeping the width of "None Available".
    templateBox->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    toolbar->addWidget(templateBox);
    userButton = new UserButton;
    toolbar->addWidget(userButton);
    auto *settings = new ImageButton;
    settings->setObjectName(QStringLiteral("settings"));
    settings->setMinimumSize(30, 0);
    settings->setCheckable(false);
    settings->setImage(QPixmap(QStringLiteral(":/icons/cogs")));
    settings->setHoverImage(QPixmap(QStringLiteral(":/icons/cogs_hover")));
    settings->setPressedImage(QPixmap(QStringLiteral(":/icons/cogs_on")));
    toolbar->addWidget(settings);
    Startup::initResources();
    const QPixmap logo{ QLatin1String(Startup::logoImage) };
    if (!logo.isNull()) {
        toolbar->setLogo(logo, Qt::Horizontal);
        toolbar->setLogo(logo.transformed(QTransform().rotate(90)), Qt::Vertical);
    }
}

QAction *Logger::LoggerPrivate::registerAction(const ShortcutAction &entry, const QString &title)
{
    const QString key = QLatin1String(entry.key);
    if (QAction *existing = actions.value(key))
        return existing;
    // The registry owns every command and its keys; a command it has already
    // (a default one) is used as it stands.
    ShortCuts *registry = ShortCuts::instance();
    if (!registry->shortCut(key).isValid())
        registry->addShortCut(key, title.isEmpty() ? Logger::tr(entry.title) : title,
                              *entry.description ? Logger::tr(entry.description) : QString(),
                              shortcutIcon(entry.icon, entry.iconOn),
                              QKeySequence(QLatin1String(entry.keys), QKeySequence::PortableText));
    QAction *created = registry->action(key);
    created->setObjectName(key);
    if (*entry.description)
        created->setStatusTip(Logger::tr(entry.description));
    q->addAction(created);
    actions.insert(key, created);
    return created;
}

void Logger::LoggerPrivate::connectAction(const char *key, QObject *receiver, const char *slot)
{
    QAction *found = action(key);
    if (!found) {
        qWarning() << "Could not find a shortcut defined for" << key;
        return;
    }
    connect(found, SIGNAL(triggered()), receiver, slot);
}

void Logger::LoggerPrivate::connectRegistryAction(const char *key, const std::function<void()> &work)
{
    // The registry warns of a key it does not hold.
    QAction *found = ShortCuts::instance()->action(QLatin1String(key));
    if (!found)
        return;
    q->addAction(found);
    actions.insert(QLatin1String(key), found);
    // The registry's action is shared: the hook goes with this window.
    connect(found, &QAction::triggered, this, work);
}

void Logger::LoggerPrivate::setUpActions()
{
    for (const ShortcutAction &entry : windowActions)
        registerAction(entry);
    auto *mapper = new QSignalMapper(this);
    for (int number = 1; number <= 8; ++number) {
        const QByteArray key = "logger/capture" + QByteArray::number(number);
        const ShortcutAction entry{ key.constData(), "", "", "", "", "" };
        // The registry keeps the title that the shortcut editor lists.
        QAction *capture = registerAction(entry, Logger::tr("Switch to Capture %1").arg(number));
        connect(capture, &QAction::triggered, mapper, QOverload<>::of(&QSignalMapper::map));
        mapper->setMapping(capture, number - 1);
    }
    connect(mapper, &QSignalMapper::mappedInt, this, &LoggerPrivate::onCaptureTriggered);
    static const char *const moveSlots[] = { SLOT(onMoveInPointBack()),  SLOT(onMoveInPointForward()),
                                             SLOT(onMoveOutPointBack()), SLOT(onMoveOutPointForward()),
                                             SLOT(onSlipBack()),         SLOT(onSlipForward()) };
    for (int i = 0; i < 6; ++i)
        connect(registerAction(moveActions[i]), SIGNAL(triggered()), this, moveSlots[i]);
    for (const ShortcutAction &entry : commandActions)
        registerAction(entry);
    playerActions.setWidget(q);
    // The player's handler cycles the ratio too: with a player both would step
    // once on the one key press. The window's cycle is kept, as it works
    // without a player as well.
    if (QAction *ratio = action("playback/toggle_aspect_ratio"))
        disconnect(ratio, SIGNAL(triggered()), &playerActions, SLOT(toggle_aspect_ratio()));

    QAction *ganged = action("logger/switch_to_ganged_mode");
    ganged->setCheckable(true);
    ganged->setChecked(Settings::instance()->value(gangedModeKey, false).toBool());
    KelmUndoStack *undo = KelmUndoStack::instance();
    action("misc/undo")->setEnabled(false);
    action("misc/redo")->setEnabled(false);
    connect(undo, &QUndoStack::undoTextChanged, this, &LoggerPrivate::onUndoTextChanged);
    connect(undo, &QUndoStack::redoTextChanged, this, &LoggerPrivate::onRedoTextChanged);
    connect(action("misc/undo"), &QAction::triggered, undo, &QUndoStack::undo);
    connect(action("misc/redo"), &QAction::triggered, undo, &QUndoStack::redo);

    // The commands of the logging table and the preview's timeline come with
    // those panels; until then their keys are not registered here.
    connectAction("misc/quit", this, SLOT(onQuit()));
    connectAction("logger/switch_to_live_logging", this, SLOT(onSwitchToLiveLogging()));
    connectAction("logger/switch_to_file_logging", this, SLOT(onSwitchToFileLogging()));
    connectAction("logger/switch_to_ganged_mode", this, SLOT(onSwitchToGangedMode()));
    connectAction("misc/reset_layout", this, SLOT(onResetLayout()));
    connectAction("misc/toggle_full_screen", this, SLOT(onToggleFullScreen()));
    connectAction("playback/toggle_aspect_ratio", this, SLOT(onToggleAspectRatio()));
    connectAction("misc/increase_icon_size", this, SLOT(onIncreaseIconSize()));
    connectAction("misc/decrease_icon_size", this, SLOT(onDecreaseIconSize()));
    connectAction("logger/refresh_thumbnails", this, SLOT(onRefreshThumbnails()));
    // Ctrl+R belongs to the default "Refresh", which the window takes as its
    // thumbnail refresh: one key may fire only one command.
    if (QAction *refresh = ShortCuts::instance()->action(QStringLiteral("misc/refresh"))) {
        q->addAction(refresh);
        connect(refresh, &QAction::triggered, this, &LoggerPrivate::onRefreshThumbnails);
    }
    connectAction("settings", this, SLOT(onShowSettingsDialog()));
    connectAction("misc/insert_timecode", this, SLOT(onInsertTimecode()));
    // The in, out, mark and marker commands work on the preview's timeline.
    connectRegistryAction("logging/set_in_point", [this] { onSetInPoint(); });
    connectRegistryAction("logging/create_in_point", [this] { onCreateInPoint(); });
    connectRegistryAction("logging/set_out_point", [this] { onSetOutPoint(); });
    connectRegistryAction("markers/set_marker", [this] { onAddMarker(); });
    // These need a player only.
    struct PlayerCommand
    {
        const char *key;
        void (Timeline::*operation)();
    };
    const PlayerCommand playerCommands[] = {
        { "logging/clear_in_point", &Timeline::clearInPoint },
        { "logging/clear_out_point", &Timeline::clearOutPoint },
        { "logging/clear_in_out_points", &Timeline::clearInOutPoints },
        { "markers/clear_marker", &Timeline::clearMarker },
        { "markers/next_marker", &Timeline::goToNextMarker },
        { "markers/previous_marker", &Timeline::goToPreviousMarker },
        { "marks/mark_in_point", &Timeline::setTrimInPoint },
        { "marks/clear_mark_in_point", &Timeline::clearTrimInPoint },
        { "marks/mark_out_point", &Timeline::setTrimOutPoint },
        { "marks/clear_mark_out_point", &Timeline::clearTrimOutPoint },
    };
    for (const PlayerCommand &command : playerCommands) {
        const auto operation = command.operation;
        connectRegistryAction(command.key, [this, operation] {
            if (preview && preview->previewInterface())
                (preview->timeline()->*operation)();
        });
    }
    if (auto *button = toolbar->findChild<ImageButton *>(QStringLiteral("settings")))
        new ButtonActionConnector(action("settings"), button, this);

    // The commands the user put on the shortcuts toolbar, in their stored order.
    for (const ShortCutAction &record : ShortCuts::instance()->toolbarShortCuts(toolbar->toolbarId())) {
        q->addAction(record.action);
        toolbar->addShortCutAction(record.action);
    }

    for (const char *key : contextMenuKeys) {
        if (QAction *entry = action(key))
            contextMenu->addAction(entry);
    }

    connect(CustomUI::instance(), &CustomUI::templatesChanged, this, &LoggerPrivate::onTemplatesChanged);
    connect(KelmSignals::instance(), &KelmSignals::signalTemplateChanged, this, &LoggerPrivate::onTemplateChanged);
    onTemplatesChanged();
}

void Logger::LoggerPrivate::updateMarksDock()
{
    const bool logsEnabled = Settings::instance()->value(logsEnabledKey, true, Settings::DatabaseStore).toBool();
    marksDock->setVisible(logsEnabled && markerLayout->count() > 0);
}

void Logger::LoggerPrivate::onToggleFullScreen()
{
    WindowUtils::toggleFullScreen(q);
}

void Logger::LoggerPrivate::rebuildPredefinedMarkers()
{
    marksDock->hide();
    for (QPushButton *button : qAsConst(markerButtons))
        delete button;
    markerButtons.clear();
    for (const Markers::PredefinedMarker &marker : Markers::predefinedMarkers()) {
        auto *button = new QPushButton(marker.comment.left(7));
        button->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Maximum);
        button->setToolTip(marker.comment);
        button->setIcon(QIcon(Util::tintPixmap(Markers::MarkersModelItemDelegate::handle(), marker.colour, 1.0)));
        if (QAction *action = ShortCuts::instance()->action(marker.shortcutKey)) {
            // Only this window's own hook: the registry's action is shared.
            disconnect(action, &QAction::triggered, this, &LoggerPrivate::onPredefinedMarkerAction);
            q->removeAction(action);
            q->addAction(action);
            connect(button, &QPushButton::clicked, action, &QAction::trigger);
            connect(action, &QAction::triggered, this, &LoggerPrivate::onPredefinedMarkerAction);
        }
        markerLayout->addWidget(button);
        markerButtons.append(button);
    }
    markerLayout->setSizeConstraint(QLayout::SetFixedSize);
    updateMarksDock();
}

void Logger::LoggerPrivate::onPredefinedMarkerAction()
{
    auto *action = qobject_cast<QAction *>(sender());
    for (const Markers::PredefinedMarker &marker : Markers::predefinedMarkers()) {
        if (ShortCuts::instance()->shortCut(marker.shortcutKey).action != action || !action)
            continue;
        addMarker(marker.colour, marker.comment.isNull() ? QString(QLatin1String("")) : marker.comment);
        return;
    }
}

void Logger::LoggerPrivate::onAddMarker()
{
    qDebug() << "onAddMarker";
    Settings *settings = Settings::instance();
    const QString comment = settings->value(markerTextKey).toString();
    const QVariant stored = settings->value(markerColorKey, QStringLiteral("#00ff00"));
    QColor color = stored.canConvert<QColor>() ? stored.value<QColor>() : QColor(stored.toString());
    if (!color.isValid()) {
        qWarning() << "invalid colour - " << stored.toString() << "- defaulting to green";
        color = QColor(0, 255, 0);
    } else if (!NLE::markerColours().contains(color)) {
        qWarning() << "not a valid marker colour - " << stored.toString() << "- defaulting to green";
        color = QColor(0, 255, 0);
    }
    const Kelm::SequencePtr sequence = Logging::Panel::instance()->sequence();
    if (!sequence) {
        qDebug() << " - no sequence";
        return;
    }
    // The captures logged together, or the one capture logged against.
    QList<int> ids = sequence->logIDs();
    if (ids.isEmpty() && DatabaseUtil::isValidId(sequence->logID()))
        ids.append(sequence->logID());
    if (ids.isEmpty()) {
        qDebug() << " - no log ids";
        return;
    }
    const Media::Timecode time = previewTime();
    if (!time.isValid()) {
        qDebug() << " - invalid time";
        return;
    }
    QList<Kelm::OldCaptureMarker> markers;
    for (int id : qAsConst(ids)) {
        if (id <= 0)
            continue;
        Kelm::OldCaptureMarker marker(time, comment, color);
        marker.setCaptureID(id);
        markers.append(marker);
    }
    // The database may be slow or stopped: the markers are stored on a worker,
    // and other clients (and the servers) learn of them from the database.
    Logger::CaptureMarkerStore store = captureMarkerStore();
    if (!store)
        store = &Kelm::Marker::addCaptureMarker;
    const int count = markers.size();
    Util::runOffThread<int>(
        this,
        [store, markers]() mutable {
            int stored = 0;
            for (Kelm::OldCaptureMarker &marker : markers)
                stored += store(marker) ? 1 : 0;
            return stored;
        },
        [count](const int &stored) {
            if (stored < count)
                qWarning() << "Logger: capture markers not stored:" << count - stored << "of" << count;
        });
}

void Logger::LoggerPrivate::addMarker(const QColor &color, const QString &comment)
{
    if (!Settings::instance()->value(logsEnabledKey, true, Settings::DatabaseStore).toBool())
        return;
    Media::Timecode time = previewTime();
    // A marker set while playing forwards belongs where the logger saw the
    // moment, the reaction time earlier.
    PreviewInterface *player = preview->previewInterface();
    const double reaction = Settings::instance()->value(reactionTimeKey, 0, Settings::DatabaseStore).toDouble();
    if (player && player->speed() > 0 && reaction > 0 && time.isValid()) {
        const int frames = int(std::floor(reaction * time.frameRate().nominalFps() + 0.5));
        time = time - frames;
    }
    TimelineLogEntry entry;
    entry.in = time;
    entry.comment = comment;
    entry.colour = color;
    preview->timeline()->addMarker(entry);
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

void Logger::LoggerPrivate::onToggleAspectRatio()
{
    static const Media::AspectRatio wide(2);
    static const Media::AspectRatio standard(3);
    const Media::AspectRatio current = storedAspectRatio();
    Media::AspectRatio next = wide;
    if (current == wide)
        next = standard;
    else if (current == standard)
        next = Media::AspectRatio(-1, -1, Media::AspectRatio::DisplayAspectRatio);
    // The preview takes the ratio when it arrives; the choice is kept already.
    Settings::instance()->setValue(aspectRatioKey, QVariant::fromValue(next));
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

void Logger::LoggerPrivate::onSwitchToLiveLogging()
{
    const bool was = loggingMode == 1;
    q->setLoggingMode(1);
    if (was)
        return;
    // Once the docks have taken their places: the window lays them out at
    // the turn after the logging dock got its width back.
    QTimer::singleShot(0, this, [this] { QTimer::singleShot(0, this, [this] { fitLoggingMode(); }); });
    // The file's target goes with the media browser: entries typed now wait
    // for a capture chosen in the capture view.
    q->chooseLiveCaptures({});
}

void Logger::LoggerPrivate::onSwitchToFileLogging()
{
    const bool was = loggingMode == 0;
    q->setLoggingMode(0);
    if (was)
        return;
    QTimer::singleShot(0, this, [this] { QTimer::singleShot(0, this, [this] { fitLoggingMode(); }); });
    // The captures' target goes with the capture view: entries typed now wait
    // for an entry chosen in the media browser.
    q->chooseLoggingTarget(Kelm::ClipPtr(), Kelm::SequencePtr());
}

void Logger::LoggerPrivate::onSwitchToGangedMode()
{
    const bool ganged = action("logger/switch_to_ganged_mode")->isChecked();
    Settings::instance()->setValue(gangedModeKey, ganged);
    captureView->setSingleSelection(!ganged);
}

void Logger::LoggerPrivate::changeIconSize(int delta)
{
    const int size = qBound(minimumIconSize, storedIconSize() + delta, maximumIconSize);
    fieldsPanel->setIconSize(QSize(size, size));
    Settings::instance()->setValue(iconSizeKey, size);
}

void Logger::LoggerPrivate::onIncreaseIconSize()
{
    changeIconSize(10);
}

void Logger::LoggerPrivate::onDecreaseIconSize()
{
    changeIconSize(-10);
}

void Logger::LoggerPrivate::zoom(bool larger)
{
    // From the focused widget up through its parents, to the first panel whose
    // text zoom is on and changes size.
    for (QWidget *widget = QApplication::focusWidget(); widget; widget = widget->parentWidget()) {
        qDebug() << widget->objectName() << " - widget:";
        auto *zoomable = dynamic_cast<AbstractTextZoomInterface *>(widget);
        if (zoomable && zoomable->isTextZoomEnabled()
            && (larger ? zoomable->increaseFontSize() : zoomable->decreaseFontSize()))
            return;
        // The logging panel is no widget: its container stands for it.
        if (widget->objectName() == QLatin1String("LoggingPanel")) {
            Logging::Panel *panel = Logging::Panel::instance();
            larger ? panel->increaseFontSize() : panel->decreaseFontSize();
            return;
        }
    }
}

void Logger::LoggerPrivate::onZoomIn()
{
    zoom(true);
}

void Logger::LoggerPrivate::onZoomOut()
{
    zoom(false);
}

void Logger::LoggerPrivate::onInsertTimecode()
{
    // The current player's timecode; without a player it is invalid and nothing
    // is inserted.
    const Media::Timecode timecode = previewTime();
    if (!timecode.frameRate().isValid())
        return;
    Logger::pasteIntoTextField(QApplication::focusWidget(), timecode.toString(4));
}

void Logger::LoggerPrivate::onRefreshThumbnails()
{
    captureView->refreshThumbnails();
}

void Logger::LoggerPrivate::onShowSettingsDialog()
{
    SettingsDialog dialog(q, toolbar);
    dialog.setCurrentTab(settingsTab);
    const int result = dialog.exec();
    settingsTab = dialog.currentTab();
    if (result == QDialog::Accepted)
        onSettingsDialogAccepted();
}

void Logger::LoggerPrivate::onSettingsDialogAccepted()
{
    Settings *settings = Settings::instance();
    loggingText->setVisible(settings->value(verbatimVisibleKey, true, Settings::DatabaseStore).toBool());
    if (settings->value(logsEnabledKey, true, Settings::DatabaseStore).toBool()) {
        if (!loggingPage)
            loggingPage = new QWidget;
        if (loggingTabWidget->indexOf(loggingPage) < 0)
            loggingTabWidget->addTab(loggingPage, Logger::tr("Logging"));
        logButtons->show();
    } else {
        const int tab = loggingPage ? loggingTabWidget->indexOf(loggingPage) : -1;
        if (tab >= 0)
            loggingTabWidget->removeTab(tab);
        logButtons->hide();
    }
    rebuildPredefinedMarkers();
    updateMarksDock();
    updateTimelineFromSettings();
    updateCaptureViewFromSettings();
}

void Logger::LoggerPrivate::updateTimelineFromSettings()
{
    // The timeline slider shows log entries only when both options are on.
    Settings *settings = Settings::instance();
    const bool shown = settings->value(logsEnabledKey, true, Settings::DatabaseStore).toBool()
                       && settings->value(showLogEntriesKey, true, Settings::DatabaseStore).toBool();
    if (timelineSlider)
        timelineSlider->setMarkersShown(shown);
}

void Logger::LoggerPrivate::updateCaptureViewFromSettings()
{
    const QString preference = Settings::instance()->value(captureDisplayKey, QStringLiteral("clipname")).toString();
    // A text another client wrote that this one does not know leaves the labels as they are.
    if (preference != QLatin1String("clipname") && preference != QLatin1String("channel")
        && preference != QLatin1String("source")) {
        qWarning() << "unexpected preference for capture view:" << preference;
        return;
    }
    captureView->setDisplayPreference(preference == QLatin1String("source") ? 1
                                      : preference == QLatin1String("channel") ? 2 : 0);
}

void Logger::LoggerPrivate::onQuit()
{
    qDebug() << "Logger::onQuit";
    q->close();
}

void Logger::LoggerPrivate::onUndoTextChanged(const QString &undoText)
{
    QAction *undo = action("misc/undo");
    undo->setText(Logger::tr("Undo") + QLatin1Char(' ') + undoText);
    undo->setEnabled(!undoText.isEmpty());
}

void Logger::LoggerPrivate::onRedoTextChanged(const QString &redoText)
{
    QAction *redo = action("misc/redo");
    redo->setText(Logger::tr("Redo") + QLatin1Char(' ') + redoText);
    redo->setEnabled(!redoText.isEmpty());
}

void Logger::LoggerPrivate::onCaptureTriggered(int s)
{
    qDebug() << "Capture:" << s;
    if (loggingMode == 1)
        captureView->selectCapture(s);
}

void Logger::LoggerPrivate::setUpLoggingPanel()
{
    // The table fills the logging page; the window owns the provider for the run.
    QWidget *container = new QWidget(loggingPage ? loggingPage : static_cast<QWidget *>(loggingTabWidget));
    if (loggingPage) {
        auto *pageLayout = new QVBoxLayout(loggingPage);
        pageLayout->setContentsMargins(0, 0, 0, 0);
        pageLayout->addWidget(container);
    }
    // Other clients' log changes come through the marker register.
    Logging::LoggingModel::setDefaultRemoteChangeSource(Markers::MarkerRegister::instance());
    Logging::Panel::setParentWidget(container);
    Logging::Panel *panel = Logging::Panel::instance();
    loggingPanel = panel;
    panel->setDataProvider(&logProvider);
    panel->setDefaultValueProvider(&messageHandler);
    // Entries an earlier run could not store go out with this table's own.
    panel->model()->takeJournal();
    for (int column : { 1, 7, 11 })
        panel->setColumnVisible(column, false);
    panel->setColumnVisible(3, true);
    panel->restoreHeaderState();
    loggingActions.addActions(q);
    timelineList = new Logging::PanelTimelineList(panel, this);
    // A fall-back player (proxy failed, local file taken) is what new entries log against.
    connect(preview->controller(), &Preview::previewInterfaceChanged, panel, &Logging::Panel::setInterface);
    connect(loggingText, &QTextEdit::textChanged, this, &LoggerPrivate::onLoggingTextEdited);
    connect(panel, &Logging::LogList::entryActivated, this, &LoggerPrivate::onLogEntryActivated);
    const auto onLogOrMarkerAdded = [this](int id) {
        if (addedEntryId == -1)
            addedEntryId = id;
    };
    connect(KelmSignals::instance(), &KelmSignals::signalLogAdded, this, onLogOrMarkerAdded);
    connect(KelmSignals::instance(), &KelmSignals::signalMarkerAdded, this, onLogOrMarkerAdded);
}

void Logger::LoggerPrivate::clearLoggingTarget()
{
    playerActions.setInterface(nullptr);
    Logging::Panel::instance()->setSequence(Kelm::SequencePtr());
    preview->timeline()->setSequence(Kelm::SequencePtr());
    preview->timeline()->setLoggingPanel(nullptr);
    fieldsPanel->setLogList(nullptr);
    setLogButtonsEnabled(false);
}

void Logger::LoggerPrivate::setLogButtonsEnabled(bool enabled, const QString &why)
{
    for (const char *name : { "in", "out", "log" }) {
        if (QWidget *button = logButtons->findChild<QWidget *>(QLatin1String(name))) {
            button->setEnabled(enabled);
            button->setToolTip(why);
        }
    }
}

bool Logger::LoggerPrivate::canMarkPoints() const
{
    return Settings::instance()->value(logsEnabledKey, true, Settings::DatabaseStore).toBool()
           && preview->previewInterface();
}

void Logger::LoggerPrivate::onSetInPointClicked()
{
    if (QGuiApplication::keyboardModifiers().testFlag(Qt::ControlModifier)) {
        onCreateInPoint();
        return;
    }
    onSetInPoint();
}

void Logger::LoggerPrivate::onCreateInPoint()
{
    if (canMarkPoints())
        preview->timeline()->createInPoint();
}

void Logger::LoggerPrivate::onSetInPoint()
{
    if (!canMarkPoints())
        return;
    // Without a current entry the in point starts a new one.
    if (Logging::Panel::instance()->currentEntry().isValid())
        preview->timeline()->setInPoint();
    else
        preview->timeline()->createInPoint();
}

void Logger::LoggerPrivate::onSetOutPoint()
{
    if (canMarkPoints())
        preview->timeline()->setOutPoint();
}

void Logger::LoggerPrivate::onLog()
{
    // The current entry ends where the next begins.
    const Logging::LogListEntry current = Logging::Panel::instance()->currentEntry();
    if (current.isValid() && current.outTime().frameRate().isNull())
        onSetOutPoint();
    Logging::Panel::instance()->addLogAtCurrentTime(true);
}

void Logger::LoggerPrivate::onLogEntryActivated(const Logging::LogListEntry &entry)
{
    // A live capture plays on as it records; only a file's player is taken to the entry.
    if (loggingMode != 0 || !loggingSequence || !loggingSequence->isValid())
        return;
    PreviewInterface *player = preview->previewInterface();
    const Media::TimecodePeriod period(loggingSequence->startTimecode(), loggingSequence->endTimecode());
    if (player && period.isValid() && entry.inTime().isValid() && period.contains(entry.inTime()))
        player->seek(entry.inTime());
}

void Logger::chooseLoggingTarget(const Kelm::ClipPtr &clip, const Kelm::SequencePtr &sequence)
{
    d->clearLoggingTarget();
    if (d->loggingMode != 0)
        setLoggingMode(0);
    d->captureView->clearCaptureSelection();
    d->loggingSequence.reset();
    // A clip no server holds (on a camera card, in a folder) has no capture: a
    // sequence of it would be invalid and play nothing. It plays from its own
    // files, and there is nothing to log against.
    if (!sequence && clip && clip->isValid() && clip->captureData().captureID() < 1) {
        d->preview->setClip(clip);
        d->playerActions.setInterface(d->preview->previewInterface());
        d->preview->timeline()->setClip(clip);
        d->setLogButtonsEnabled(false, tr("A local file has no log to write to"));
        return;
    }
    if (sequence)
        d->loggingSequence = sequence;
    else if (clip && clip->isValid())
        d->loggingSequence = Kelm::SequencePtr(
            new Kelm::Sequence(Kelm::ClipPtrList{ clip }, Kelm::Sequence::SEQUENCE_CAPTURE_CHAIN));
    if (!d->loggingSequence) {
        d->preview->setSequence(Kelm::SequencePtr());
        return;
    }
    Logging::Panel *panel = Logging::Panel::instance();
    d->preview->setSequence(d->loggingSequence);
    panel->setSequence(d->loggingSequence);
    PreviewInterface *player = d->preview->previewInterface();
    d->playerActions.setInterface(player);
    panel->setInterface(player);
    Timeline *timeline = d->preview->timeline();
    if (clip && !sequence)
        timeline->setClip(clip);
    else
        timeline->setSequence(d->loggingSequence);
    timeline->setLoggingPanel(d->timelineList);
    d->fieldsPanel->setLogList(panel);
    d->setLogButtonsEnabled(true);
}

void Logger::chooseLiveCaptures(const QList<CaptureDescription> &captures)
{
    if (d->loggingMode != 1)
        return;
    qDebug() << "Logger::onSelectedCapturesChanged:" << captures.size();
    Logging::Panel *panel = Logging::Panel::instance();
    if (!captures.isEmpty() && captures == panel->liveCaptures()) {
        qDebug() << "...no change";
        return;
    }
    const Kelm::SequencePtr sequence = panel->setLiveCaptures(captures);
    if (!sequence) {
        d->clearLoggingTarget();
        d->loggingSequence.reset();
        d->preview->setCapture(CaptureDescription());
        return;
    }
    for (const CaptureDescription &capture : captures)
        d->messageHandler.sources[capture.captureId] = capture.sourceNames;
    d->loggingSequence = sequence;
    Timeline *timeline = d->preview->timeline();
    timeline->setSequence(sequence);
    timeline->setLoggingPanel(d->timelineList);
    d->fieldsPanel->setLogList(panel);
    d->setLogButtonsEnabled(true);
}

void Logger::chooseEntry(const AssetEntry &entry)
{
    const Kelm::SequencePtr sequence = entry.hasValidSequence() ? entry.sequence() : Kelm::SequencePtr();
    const Kelm::ClipPtr clip = sequence ? Kelm::ClipPtr() : entry.clip();
    chooseLoggingTarget(clip, sequence);
    if (!d->loggingSequence || sequence)
        return;
    Media::Timecode start = entry.in();
    if (start.frameRate().isNull() && clip)
        start = clip->startTimecode();
    PreviewInterface *player = d->preview->previewInterface();
    if (player && !start.frameRate().isNull())
        player->seek(start);
    // The entry names a log entry by its server id.
    if (entry.hasLogEntry())
        Logging::Panel::instance()->selectEntryByDbId(entry.logEntryId());
}

void Logger::LoggerPrivate::openDropped(int clipId, int logEntryId, int markerId)
{
    qDebug() << "Logger: dropped clip:" << clipId << "log entry:" << logEntryId << "marker:" << markerId;
    // The newest drop wins over one whose clip is still loading.
    QObject::disconnect(pendingDrop);
    pendingDropClip.reset();
    const Kelm::ClipPtr clip = clipId > 0 ? Kelm::Clip::get(clipId, Kelm::Clip::Queued) : Kelm::ClipPtr();
    if (!clip) {
        qWarning() << "Logger: no clip for the dropped id:" << clipId;
        return;
    }
    if (clip->isValid()) {
        q->chooseEntry(AssetEntry(clip, logEntryId, markerId));
        return;
    }
    // Loaded by the asset generator in the background; kept here until it reports.
    pendingDropClip = clip;
    pendingDrop = connect(clip.data(), &Kelm::Asset::valueChanged, this,
                          [this, waited = clip.data(), logEntryId, markerId](Kelm::Field field) {
                              // A report of an earlier drop's clip may still be queued.
                              if (field != Kelm::ValidityField || pendingDropClip.data() != waited)
                                  return;
                              QObject::disconnect(pendingDrop);
                              const Kelm::ClipPtr loaded = std::exchange(pendingDropClip, Kelm::ClipPtr());
                              if (!loaded->isValid()) {
                                  qWarning() << "Logger: the dropped clip could not be read:" << loaded->id();
                                  return;
                              }
                              q->chooseEntry(AssetEntry(loaded, logEntryId, markerId));
                          });
}

Media::Timecode Logger::LoggerPrivate::previewTime() const
{
    PreviewInterface *preview = Logging::Panel::instance()->previewInterface();
    return preview ? preview->currentTimecode() : Media::Timecode();
}

void Logger::LoggerPrivate::onLoggingTextEdited()
{
    if (placeholderShown)
        return;
    const QString text = loggingText->toPlainText();
    if (!lastText.isEmpty() || text.isEmpty()) {
        lastText = text;
        return;
    }
    // The first character of a new entry logs the moment it was typed at.
    lastText = text;
    currentEntryId = -1;
    const Media::Timecode now = previewTime();
    if (now.frameRate().isNull() || !loggingPage || loggingTabWidget->currentWidget() != loggingPage
        || !Logging::Panel::confirmInOutChange())
        return;
    addedEntryId = -1;
    KelmUndoStack::instance()->push(new KelmCmdAddLog(now));
    currentEntryId = addedEntryId;
}

void Logger::LoggerPrivate::onLoggingTextReturnPressed()
{
    const QString text = loggingText->toPlainText().trimmed();
    if (text.isEmpty())
        return;
    Logging::Panel *panel = Logging::Panel::instance();
    bool stored = false;
    if (currentEntryId >= 0 && (panel->sequence() || !panel->model()->sequences().isEmpty())) {
        const Logging::LogListEntry entry = panel->entry(currentEntryId);
        if (entry.isValid()) {
            KelmUndoStack::instance()->push(new KelmCmdUpdateLog(entry.id(), entry.name(), entry.event(), text));
            if (entry.outTime().frameRate().isNull() && Logging::Panel::confirmInOutChange())
                KelmUndoStack::instance()->push(new KelmCmdUpdateLog(entry.id(), entry.inTime(), previewTime(),
                                                                     entry.record(-1).thumbnailImage()));
            stored = true;
        }
    }
    if (!stored) {
        // Typed off the logging page or with nothing playing: the text stays, and
        // the next keystroke with a time to log at starts its entry.
        qWarning() << "Logger: no log entry for the typed text - kept";
        lastText.clear();
        currentEntryId = -1;
        return;
    }
    {
        const QSignalBlocker blocker(loggingText);
        loggingText->setText(QString());
    }
    lastText.clear();
    currentEntryId = -1;
}

void Logger::LoggerPrivate::adjustLogEntries(bool in, bool out, int delta)
{
    Logging::Panel *panel = Logging::Panel::instance();
    const Logging::LogListEntryList selected = panel->selectedEntries();
    if (selected.isEmpty() || !Logging::Panel::confirmInOutChange())
        return;
    // A moved in point selects its entry alone: the next press of the key
    // would move only the last of the entries the user chose.
    QItemSelectionModel *selection = panel->tableView() ? panel->tableView()->selectionModel() : nullptr;
    const QItemSelection chosen = selection ? selection->selection() : QItemSelection();
    const auto keepChosen = qScopeGuard([selection, chosen] {
        if (selection && !chosen.isEmpty())
            selection->select(chosen, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    });
    for (const Logging::LogListEntry &entry : selected) {
        const bool inValid = !entry.inTime().frameRate().isNull();
        const bool outValid = !entry.outTime().frameRate().isNull();
        if ((in && !out && !inValid) || (out && !in && !outValid) || (in == out && !inValid && !outValid))
            continue;
        const bool moveIn = in || !out;
        const bool moveOut = out || !in;
        const Media::Timecode newIn = moveIn && inValid ? entry.inTime().addSeconds(delta) : entry.inTime();
        const Media::Timecode newOut = moveOut && outValid ? entry.outTime().addSeconds(delta) : entry.outTime();
        KelmUndoStack::instance()->push(new KelmCmdUpdateLog(entry.id(), newIn, newOut, QImage()));
    }
}

void Logger::LoggerPrivate::onMoveInPointBack()
{
    qDebug() << "Move in point back";
    adjustLogEntries(true, false, -1);
}

void Logger::LoggerPrivate::onMoveInPointForward()
{
    qDebug() << "Move in point forward";
    adjustLogEntries(true, false, 1);
}

void Logger::LoggerPrivate::onMoveOutPointBack()
{
    qDebug() << "Move out point back";
    adjustLogEntries(false, true, -1);
}

void Logger::LoggerPrivate::onMoveOutPointForward()
{
    qDebug() << "Move out point forward";
    adjustLogEntries(false, true, 1);
}

void Logger::LoggerPrivate::onSlipBack()
{
    qDebug() << "Slip back";
    adjustLogEntries(true, true, -1);
}

void Logger::LoggerPrivate::onSlipForward()
{
    qDebug() << "Slip forward";
    adjustLogEntries(true, true, 1);
}

void Logger::finishBackgroundWork()
{
    CustomUI::shutdownInstance(3000);
}

void Logger::LoggerPrivate::onTemplateSelected()
{
    // "None" carries no id: it reads as 0, no template.
    const int id = templateBox->currentData(Qt::UserRole).toInt();
    // Edits made under the old template's fields are not undone under the new one.
    KelmUndoStack::instance()->clear();
    KelmUndoStack::instance()->push(new KelmCmdSetTemplate(id));
}

void Logger::LoggerPrivate::onTemplatesChanged()
{
    disconnect(templateBox, QOverload<int>::of(&QComboBox::activated), this, &LoggerPrivate::onTemplateSelected);
    templateBox->clear();
    QList<Kelm::CustomMetaDataConfigurationBasicDetails> templates = CustomUI::instance()->templates();
    if (templates.isEmpty()) {
        templateBox->addItem(Logger::tr("None Available"), QString());
    } else {
        templateBox->addItem(Logger::tr("None"), QString());
        std::stable_sort(templates.begin(), templates.end(),
                         [](const Kelm::CustomMetaDataConfigurationBasicDetails &a,
                            const Kelm::CustomMetaDataConfigurationBasicDetails &b) { return a.name < b.name; });
        for (const Kelm::CustomMetaDataConfigurationBasicDetails &entry : qAsConst(templates))
            templateBox->addItem(entry.name, entry.configurationId);
    }
    onTemplateChanged(CustomUI::instance()->currentTemplate().id());
    connect(templateBox, QOverload<int>::of(&QComboBox::activated), this, &LoggerPrivate::onTemplateSelected);
}

void Logger::LoggerPrivate::onTemplateChanged(int id)
{
    const QSignalBlocker blocker(templateBox);
    const int index = templateBox->findData(id);
    templateBox->setCurrentIndex(index < 0 ? 0 : index);
}

void Logger::LoggerPrivate::onTimelineLogSelected(int id)
{
    // A mark chosen on the timeline is an entry of the logging table.
    if (id >= 0 && loggingPage && loggingTabWidget->indexOf(loggingPage) >= 0)
        loggingTabWidget->setCurrentWidget(loggingPage);
}

void Logger::LoggerPrivate::showHelpText()
{
    const QSignalBlocker blocker(loggingText);
    loggingText->setText(helpText());
    loggingText->setStyleSheet(QStringLiteral("QTextEdit {font-size:14px}"));
    loggingText->setCursorWidth(0);
    placeholderShown = true;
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

void Logger::LoggerPrivate::onLoggedInChanged(bool loggedIn)
{
    if (loggedIn)
        userButton->setUser(Kelm::UserData::current());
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

bool Logger::LoggerPrivate::eventFilter(QObject *watched, QEvent *event)
{
    if ((watched == fieldsScroll.data() || watched == fieldsFrame.data() || watched == fieldsPanel)
        && (event->type() == QEvent::Resize || event->type() == QEvent::LayoutRequest))
        fitFieldsDock();
    if (watched == loggingText) {
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent *>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                onLoggingTextReturnPressed();
                return true;
            }
        }
        if (event->type() == QEvent::FocusIn) {
            if (placeholderShown) {
                const QSignalBlocker blocker(loggingText);
                loggingText->clear();
                // What is typed from here on is an entry, not the help text.
                placeholderShown = false;
            }
            loggingText->setStyleSheet(QStringLiteral("QTextEdit {background:black; font-size:12px}"));
            loggingText->setCursorWidth(1);
            return true;
        }
        if (event->type() == QEvent::FocusOut) {
            if (!loggingText->toPlainText().isEmpty())
                placeholderShown = false;
            else
                showHelpText();
            return true;
        }
    }
    // Before any layout is restored or sized for the new width.
    if (watched == q && event->type() == QEvent::Resize)
        fitLogButtons();
    if (watched == q && event->type() == QEvent::Resize && !layoutOnResize.isEmpty()) {
        const QScreen *screen = q->screen();
        const bool waiting = q->isFullScreen() && screen && q->size() != screen->geometry().size();
        if (!waiting) {
            const QByteArray layout = layoutOnResize;
            layoutOnResize.clear();
            QTimer::singleShot(0, this, [this, layout] {
                q->restoreState(layout, 0);
                onLockDockableWindows();
                q->setLoggingMode(loggingMode);
                updateMarksDock();
                QTimer::singleShot(0, this, [this] { fitSideDocks(); });
            });
        }
    }
    if (watched == q && event->type() == QEvent::Resize && sizeDocksOnResize) {
        // The window manager gives a first start's window its screen later
        // than the first show: the docks are sized for each size on the way.
        const QScreen *screen = q->screen();
        sizeDocksOnResize = q->isFullScreen() && screen && q->size() != screen->geometry().size();
        QTimer::singleShot(0, this, [this] { sizeSideDocks(); });
    }
    if (event->type() == QEvent::Wheel && (static_cast<QWheelEvent *>(event)->modifiers() & Qt::ControlModifier)) {
        // Control and the wheel zoom the text of the focused panel.
        event->accept();
        if (static_cast<QWheelEvent *>(event)->angleDelta().y() < 1)
            onZoomOut();
        else
            onZoomIn();
        return true;
    }
    return QObject::eventFilter(watched, event);
}

Logger::Logger(QWidget *parent) : QMainWindow(parent), d(new LoggerPrivate(this))
{
    setAttribute(Qt::WA_DeleteOnClose);
    qDebug() << "Logger::CTOR <<<";
}

Logger::~Logger() = default;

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

int Logger::loggingMode() const
{
    return d->loggingMode;
}

void Logger::setLoggingMode(int mode)
{
    // The window gives the room of the dock that goes to the others: the
    // logging dock keeps the width it had, or its comments leave the view.
    const int loggingWidth = d->loggingDock->width();
    const bool loggingShown = d->loggingDock->isVisible();
    d->loggingMode = mode == 1 ? 1 : 0;
    d->setDockVisible(d->mediaBrowserDock, d->loggingMode == 0);
    d->setDockVisible(d->captureViewDock, d->loggingMode == 1);
    if (loggingShown) {
        QTimer::singleShot(0, d, [this, loggingWidth] {
            if (d->loggingDock->isVisible() && d->loggingDock->width() < loggingWidth)
                resizeDocks({ d->loggingDock }, { loggingWidth }, Qt::Horizontal);
        });
    }
    if (d->loggingMode == 1)
        d->captureView->refresh();
}

void Logger::resetLayout()
{
    d->onResetLayout();
}

bool Logger::pasteIntoTextField(QWidget *focus, const QString &text)
{
    if (!qobject_cast<QLineEdit *>(focus) && !qobject_cast<QTextEdit *>(focus)
        && !qobject_cast<QPlainTextEdit *>(focus))
        return false;
    QApplication::clipboard()->setText(text);
    if (auto *line = qobject_cast<QLineEdit *>(focus))
        line->paste();
    else if (auto *edit = qobject_cast<QTextEdit *>(focus))
        edit->paste();
    else
        static_cast<QPlainTextEdit *>(focus)->paste();
    return true;
}

void Logger::setCaptureMarkerStoreForTest(CaptureMarkerStore store)
{
    captureMarkerStore() = std::move(store);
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

void Logger::closeEvent(QCloseEvent *event)
{
    qDebug() << "Logger::closeEvent";
    Startup::quitBegins();
    // Clip edits the service refused or did not answer get one more send, off
    // this thread and beside the entries' flush below; what it still does not
    // take is named in the log and kept in the journal for the next start, as
    // are sequence-entry changes on their way.
    Kelm::AssetRegister *assets = Kelm::AssetRegister::instance();
    const Kelm::AssetRegister::LastSend clipSend = assets ? assets->startLastSend() : Kelm::AssetRegister::LastSend();
    const QDeadlineTimer clipSendDeadline(quitFlushMs + clipSendMs);
    // What was typed last is stored now while the service answers; what it does
    // not take within the bound is kept in the journal, never waited for.
    if (d->loggingPanel)
        d->loggingPanel->model()->flush(quitFlushMs);
    Logging::WriteJournal *journal = Logging::WriteJournal::instance();
    if (assets) {
        const QStringList unsent = clipSend.finish(clipSendDeadline);
        if (ClipEditJournal *clipEdits = ClipEditJournal::instance())
            clipEdits->keepUnsent();
        if (!unsent.isEmpty()) {
            qWarning() << "Logger::closeEvent: the metadata service did not store the edits of" << unsent.size()
                       << "clips:" << unsent << (journal->isOpen() ? "- kept for the next start" : "");
        }
    }
    journal->flush(qMax<int>(journalWriteMs, int(clipSendDeadline.remainingTime())));
    // Nobody may be there to read a box (a desktop's logout closes the window):
    // the next start tells the user of what waits.
    const int kept = journal->pendingCount();
    if (kept > 0 && journal->isOpen()) {
        qWarning() << "Logger::closeEvent:" << kept << "changes wait for the metadata service; kept in"
                   << journal->fileName();
    }
    // The table lets go of its sequence, and the preview of its live source while
    // the ingest connections are still up: the server then drops the preview's
    // output module (sent, not waited for) before the logout below.
    if (d->loggingPanel)
        d->loggingPanel->setSequence(Kelm::SequencePtr());
    if (d->preview)
        d->preview->clearLivePreview();
    // Log out of and unmount on every ingest server before the admin session ends.
    Ingest::Servers::instance()->stopMonitoring();
    Admin::Server::instance()->shutdown();
    Settings *settings = Settings::instance();
    settings->setValue(windowKey, saveGeometry(), Settings::DatabaseStore);
    settings->setValue(fullScreenKey, bool(windowState() & Qt::WindowFullScreen), Settings::DatabaseStore);
    settings->setValue(layoutKey, saveState(0), Settings::DatabaseStore);
    settings->setValue(lockedKey, d->lockAction->isChecked(), Settings::DatabaseStore);
    settings->setValue(loggingModeKey, d->loggingMode, Settings::DatabaseStore);
    if (centralWidget() && centralWidget()->isVisible()) {
        const QSize size = centralWidget()->size();
        settings->setValue(previewRectKey, QStringLiteral("%1,%2").arg(size.width()).arg(size.height()),
                           Settings::DatabaseStore);
        settings->setValue(windowWidthKey, width(), Settings::DatabaseStore);
    }
    // Written by the settings' own thread: a database that does not answer must
    // not hold the window; what it has not taken by the end of the run is kept
    // for the next start.
    settings->syncWithoutWaiting();
    QMainWindow::closeEvent(event);
}

void Logger::contextMenuEvent(QContextMenuEvent *event)
{
    event->accept();
    d->contextMenu->exec(event->globalPos());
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

#include "logger.moc"
