#pragma once

// The main window's private half, shared by the files of its duties.

#include "logger/logger.h"
#include "logger/loggermessagehandler.h"
#include "logging/kelmlogdataprovider.h"
#include "logging/loggingpanelactionhandler.h"
#include "logging/panel.h"
#include "preview/playeractionhandler.h"
#include "assets/clip.h"
#include "assets/sequence.h"
#include "media/timecode.h"
#include "util/settings.h"
#include "widgets/dockwidget.h"
#include "logger/captureview.h"
#include "logger/mediabrowser.h"
#include "logging/customfields.h"
#include "logging/paneltimelinelist.h"
#include "player/droppedfileplayback.h"
#include "player/mediaplayerwidget.h"
#include "preview/preview.h"
#include "preview/previewpanel.h"
#include "preview/timelineslider.h"
#include "widgets/kelmtoolbar.h"
#include "widgets/userbutton.h"
#include "widgets/wrappingtextedit.h"

#include <functional>

#include <QAction>
#include <QByteArray>
#include <QComboBox>
#include <QFrame>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QSpacerItem>
#include <QTabWidget>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>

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

inline const ShortcutAction windowActions[] = {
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

// The settings and helpers the window's files share.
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
const Settings::Key verbatimVisibleKey("verbatim_text/visible");
const Settings::Key gangedModeKey("ganged-mode");
const Settings::Key iconSizeKey("icon-size");
const Settings::Key aspectRatioKey("playback/display-aspect-ratio");

constexpr int minimumIconSize = 50;
constexpr int maximumIconSize = 120;

// The fields panel's icon size, clamped.
inline int storedIconSize()
{
    bool ok = false;
    const qlonglong stored = Settings::instance()->value(iconSizeKey, 65).toLongLong(&ok);
    return ok ? int(qBound<qlonglong>(minimumIconSize, stored, maximumIconSize)) : 65;
}

//! The space the form leaves between OUT and LOG.
constexpr int logButtonsGapWidth = 30;

} // namespace
