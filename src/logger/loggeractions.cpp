// The main window's toolbar, shortcuts and context menu, and the commands they run.
#include "logger/logger_p.h"

#include "logger/startup.h"
#include "shortcuts/shortcuts.h"
#include "preview/timeline.h"
#include "util/utilities.h"
#include "widgets/abstracttextzoominterface.h"
#include "widgets/buttonactionconnector.h"
#include "widgets/customui/customui.h"
#include "widgets/imagebutton.h"
#include "widgets/kelmsignals.h"
#include "widgets/kelmundostack.h"
#include "widgets/windowutils.h"

#include <functional>

#include <QAction>
#include <QApplication>
#include <QSignalMapper>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QLabel>
#include <QTransform>

namespace {

// Registers the window's commands in the shared ShortCuts registry and ties each key to the code
// it runs. setUpToolbar() comes first, because setUpActions() looks up the settings button by
// object name in the finished toolbar. setUpActions() then registers the tables below, connects
// the commands by key and fills the context menu from the same actions. A command is therefore one
// QAction, shared by its keys, the menu and the toolbar. The slots further down change state
// through the settings, the panels or the undo stack, whose signals in turn keep the undo and redo
// actions current.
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

// The order here is the order of the menu's entries. A key for which no action is found is left
// out of the menu without a warning.
const char *const contextMenuKeys[] = { "logger/switch_to_live_logging", "logger/switch_to_file_logging",
                                        "logger/switch_to_ganged_mode",  "misc/lock_dockable_windows",
                                        "misc/reset_layout",             "misc/toggle_full_screen",
                                        "misc/undo",                     "misc/redo",
                                        "misc/quit" };

// Either path may be empty, which leaves that state without a pixmap, but neither may be null, as
// the first character is read. The "on" picture is the one Qt shows while a checkable action is
// checked.
QIcon shortcutIcon(const char *normal, const char *on)
{
    QIcon icon;
    if (*normal)
        icon.addPixmap(QPixmap(QLatin1String(normal)), QIcon::Normal, QIcon::Off);
    if (*on)
        icon.addPixmap(QPixmap(QLatin1String(on)), QIcon::Normal, QIcon::On);
    return icon;
}

} // namespace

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
    // setUpActions() finds the button by this name to tie it to the "settings" command; under
    // another name a click would not reach the command.
    settings->setObjectName(QStringLiteral("settings"));
    settings->setMinimumSize(30, 0);
    settings->setCheckable(false);
    settings->setImage(QPixmap(QStringLiteral(":/icons/cogs")));
    settings->setHoverImage(QPixmap(QStringLiteral(":/icons/cogs_hover")));
    settings->setPressedImage(QPixmap(QStringLiteral(":/icons/cogs_on")));
    toolbar->addWidget(settings);
    Startup::initResources();
    const QPixmap logo{ QLatin1String(Startup::logoImage) };
    // A picture that fails to load gives a null pixmap, and the toolbar is then given no logo at
    // all.
    if (!logo.isNull()) {
        toolbar->setLogo(logo, Qt::Horizontal);
        // Turned a quarter clockwise for a toolbar docked at the side: a logo of 200 by 40 pixels
        // becomes one of 40 by 200.
        toolbar->setLogo(logo.transformed(QTransform().rotate(90)), Qt::Vertical);
    }
}

// Looks for the command in three steps: in this window's own map, then in the registry, and only
// then is it created from the entry. Calling it twice with one key gives the same action. A title
// that is passed in is used as it is, already translated, while entry.title goes through tr()
// here. The entry's strings may be empty but not null.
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
    // This also applies to a command the registry held already: its title and keys stay, but its
    // status tip becomes the entry's description if there is one.
    if (*entry.description)
        created->setStatusTip(Logger::tr(entry.description));
    // A QAction's shortcut fires only through a widget it has been added to, so without this the
    // keys would do nothing in the window.
    q->addAction(created);
    actions.insert(key, created);
    return created;
}

// Expects the key to be registered before the call. An unknown key costs only its own connection:
// it is logged and the rest of the set-up goes on.
void Logger::LoggerPrivate::connectAction(const char *key, QObject *receiver, const char *slot)
{
    QAction *found = action(key);
    if (!found) {
        qWarning() << "Could not find a shortcut defined for" << key;
        return;
    }
    // The slot comes as a SLOT() string, so a misspelt name still compiles and shows only as a
    // warning from Qt at run time.
    connect(found, SIGNAL(triggered()), receiver, slot);
}

// For commands that are in the registry already: unlike registerAction() it creates nothing, and a
// key that is not there is passed over.
void Logger::LoggerPrivate::connectRegistryAction(const char *key, const std::function<void()> &work)
{
    // The registry warns of a key it does not hold.
    QAction *found = ShortCuts::instance()->action(QLatin1String(key));
    if (!found)
        return;
    q->addAction(found);
    // Kept in the map as well, so that a later registerAction() with this key returns the same
    // action.
    actions.insert(QLatin1String(key), found);
    // The registry's action is shared: the hook goes with this window.
    connect(found, &QAction::triggered, this, work);
}

// The order matters: commands are registered first, then connected by key, and the context menu is
// filled last, since each later step finds its actions by key.
void Logger::LoggerPrivate::setUpActions()
{
    for (const ShortcutAction &entry : windowActions)
        registerAction(entry);
    auto *mapper = new QSignalMapper(this);
    for (int number = 1; number <= 8; ++number) {
        const QByteArray key = "logger/capture" + QByteArray::number(number);
        // The entry only points into the local key, which is enough because registerAction()
        // copies the text into a QString before the loop's next turn. The empty fields mean no
        // icon, description or default keys.
        const ShortcutAction entry{ key.constData(), "", "", "", "", "" };
        // The registry keeps the title that the shortcut editor lists.
        QAction *capture = registerAction(entry, Logger::tr("Switch to Capture %1").arg(number));
        connect(capture, &QAction::triggered, mapper, QOverload<>::of(&QSignalMapper::map));
        // Keys count from 1 but the slot gets an index from 0: "logger/capture1" sends 0 and
        // "logger/capture8" sends 7.
        mapper->setMapping(capture, number - 1);
    }
    connect(mapper, &QSignalMapper::mappedInt, this, &LoggerPrivate::onCaptureTriggered);
    // Paired with moveActions by position: entry 0 runs onMoveInPointBack() and entry 5
    // onSlipForward(). A new command needs its place in both arrays and a higher bound in the loop
    // below.
    static const char *const moveSlots[] = { SLOT(onMoveInPointBack()),  SLOT(onMoveInPointForward()),
                                             SLOT(onMoveOutPointBack()), SLOT(onMoveOutPointForward()),
                                             SLOT(onSlipBack()),         SLOT(onSlipForward()) };
    for (int i = 0; i < 6; ++i)
        connect(registerAction(moveActions[i]), SIGNAL(triggered()), this, moveSlots[i]);
    for (const ShortcutAction &entry : commandActions)
        registerAction(entry);
    // Has to come before the disconnect below, which can remove only a connection that exists by
    // then.
    playerActions.setWidget(q);
    // The player's handler cycles the ratio too: with a player both would step
    // once on the one key press. The window's cycle is kept, as it works
    // without a player as well.
    if (QAction *ratio = action("playback/toggle_aspect_ratio"))
        disconnect(ratio, SIGNAL(triggered()), &playerActions, SLOT(toggle_aspect_ratio()));

    QAction *ganged = action("logger/switch_to_ganged_mode");
    // Made checkable first, as a plain action does not show a checked state.
    ganged->setCheckable(true);
    // setChecked() emits toggled() but not triggered(), so restoring the stored mode does not run
    // onSwitchToGangedMode(). With nothing stored the mode is off.
    ganged->setChecked(Settings::instance()->value(gangedModeKey, false).toBool());
    KelmUndoStack *undo = KelmUndoStack::instance();
    // Both start disabled and are enabled by onUndoTextChanged() and onRedoTextChanged() once the
    // stack reports a text.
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
        // Pointer to a Timeline method without arguments, so that a single lambda below can serve
        // the whole table.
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
        // Copied out of the table because the lambda runs long after this method has returned and
        // its local array is gone.
        const auto operation = command.operation;
        // The preview and its player are looked up at each key press, not here: a player that
        // comes later is used, and without one the command does nothing.
        connectRegistryAction(command.key, [this, operation] {
            if (preview && preview->previewInterface())
                (preview->timeline()->*operation)();
        });
    }
    if (auto *button = toolbar->findChild<ImageButton *>(QStringLiteral("settings")))
        new ButtonActionConnector(action("settings"), button, this);

    // The commands the user put on the shortcuts toolbar, in their stored order.
    for (const ShortCutAction &record : ShortCuts::instance()->toolbarShortCuts(toolbar->toolbarId())) {
        // A stored command need not be one of those registered above, so it is added to the window
        // here for its keys to work. Adding an action the window already has does not double it.
        q->addAction(record.action);
        toolbar->addShortCutAction(record.action);
    }

    for (const char *key : contextMenuKeys) {
        if (QAction *entry = action(key))
            contextMenu->addAction(entry);
    }

    connect(CustomUI::instance(), &CustomUI::templatesChanged, this, &LoggerPrivate::onTemplatesChanged);
    connect(KelmSignals::instance(), &KelmSignals::signalTemplateChanged, this, &LoggerPrivate::onTemplateChanged);
    // Run once by hand, as the signal tells only of changes after the connection.
    onTemplatesChanged();
}

void Logger::LoggerPrivate::onToggleFullScreen()
{
    WindowUtils::toggleFullScreen(q);
}

// Steps from the stored size and writes the result back, so the panel and the setting stay equal.
// The limits cut the step short: 5 pixels below the maximum, a step of 10 adds only 5, and at the
// maximum the size stays.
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

// Does nothing when no widget has the focus. The walk ends at the first panel that reports a
// change, so one key press zooms at most one panel.
void Logger::LoggerPrivate::zoom(bool larger)
{
    // From the focused widget up through its parents, to the first panel whose
    // text zoom is on and changes size.
    for (QWidget *widget = QApplication::focusWidget(); widget; widget = widget->parentWidget()) {
        qDebug() << widget->objectName() << " - widget:";
        // The interface is separate from QWidget, so only a dynamic_cast can tell whether this
        // widget has it; it gives null for the others.
        auto *zoomable = dynamic_cast<AbstractTextZoomInterface *>(widget);
        // The conditions run left to right: the font is touched only on a widget that has the
        // interface and its zoom switched on. When the size call returns false, the parent gets
        // its turn.
        if (zoomable && zoomable->isTextZoomEnabled()
            && (larger ? zoomable->increaseFontSize() : zoomable->decreaseFontSize()))
            return;
        // The logging panel is no widget: its container stands for it.
        if (widget->objectName() == QLatin1String("LoggingPanel")) {
            Logging::Panel *panel = Logging::Panel::instance();
            larger ? panel->increaseFontSize() : panel->decreaseFontSize();
            // Ends the walk whether or not the panel's size changed, so nothing above the logging
            // panel is zoomed in its place.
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
    // The target is whatever has the focus at this moment; focusWidget() is null when no widget of
    // the application has it, and that null is passed on.
    Logger::pasteIntoTextField(QApplication::focusWidget(), timecode.toString(4));
}

// Reached from two commands, "logger/refresh_thumbnails" and the default "misc/refresh".
void Logger::LoggerPrivate::onRefreshThumbnails()
{
    captureView->refreshThumbnails();
}

// The stack sends the text of the command that would be undone next, and an empty one when there
// is none. "Move" thus gives an enabled "Undo Move", while an empty text disables the action.
void Logger::LoggerPrivate::onUndoTextChanged(const QString &undoText)
{
    QAction *undo = action("misc/undo");
    undo->setText(Logger::tr("Undo") + QLatin1Char(' ') + undoText);
    undo->setEnabled(!undoText.isEmpty());
}

// Pushing a new command drops whatever could be redone; the stack then sends an empty text and the
// action is disabled.
void Logger::LoggerPrivate::onRedoTextChanged(const QString &redoText)
{
    QAction *redo = action("misc/redo");
    redo->setText(Logger::tr("Redo") + QLatin1Char(' ') + redoText);
    redo->setEnabled(!redoText.isEmpty());
}

void Logger::contextMenuEvent(QContextMenuEvent *event)
{
    // Accepted so that the event does not travel on to a parent. Events that a child widget
    // accepts for its own menu do not arrive here.
    event->accept();
    // exec() wants screen coordinates, hence globalPos(), and returns only once the menu is
    // closed; the chosen action has been triggered by then.
    d->contextMenu->exec(event->globalPos());
}
