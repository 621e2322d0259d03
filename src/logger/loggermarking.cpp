// Marks and typed entries: markers, in and out points, logged text, moves and slips of entries.
#include "logger/logger_p.h"

#include "logging/kelmcmdaddlog.h"
#include "logging/kelmcmdupdatelog.h"
#include "markers/markersmodelitemdelegate.h"
#include "markers/predefinedmarker.h"
#include "shortcuts/shortcuts.h"
#include "data/markerdata.h"
#include "database/databaseutil.h"
#include "database/sqllogging.h"
#include "player/previewinterface.h"
#include "preview/timeline.h"
#include "util/offguithread.h"
#include "util/utilities.h"
#include "widgets/markercolours.h"
#include "widgets/kelmundostack.h"

#include <cmath>
#include <utility>

#include <QAction>
#include <QApplication>
#include <QPushButton>
#include <QItemSelectionModel>
#include <QScopeGuard>
#include <QTableView>

namespace {

// Held in seconds: addMarker() multiplies it by the frame rate to get frames.
const Settings::Key reactionTimeKey("marker_reaction_time");
// The defaults the settings dialog offers for new markers.
const Settings::Key markerColorKey("mediabrowser/marker-color");
const Settings::Key markerTextKey("mediabrowser/marker-text");

// Where capture markers set with the marker key are stored.
Logger::CaptureMarkerStore &captureMarkerStore()
{
    // Empty until setCaptureMarkerStoreForTest() fills it; onAddMarker() takes an empty store to
    // mean Kelm::Marker::addCaptureMarker.
    static Logger::CaptureMarkerStore store;
    return store;
}

} // namespace

// Can run again whenever the predefined markers change: the old buttons are deleted first, then
// one is built per marker. A marker without a registered action still gets its button, but
// clicking it does nothing.
void Logger::LoggerPrivate::rebuildPredefinedMarkers()
{
    marksDock->hide();
    for (QPushButton *button : qAsConst(markerButtons))
        delete button;
    // The deleted buttons must leave the list too, or the next rebuild would delete them a second
    // time.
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
            // The click goes through the action, so button and shortcut both end in
            // onPredefinedMarkerAction(). Without the disconnect above, each rebuild would add
            // another connection and one press would set several markers.
            connect(button, &QPushButton::clicked, action, &QAction::trigger);
            connect(action, &QAction::triggered, this, &LoggerPrivate::onPredefinedMarkerAction);
        }
        markerLayout->addWidget(button);
        markerButtons.append(button);
    }
    markerLayout->setSizeConstraint(QLayout::SetFixedSize);
    updateMarksDock();
}

// Finds the marker by comparing the sending action with each marker's registered one, so colour
// and comment are those in force at the press. If two markers share an action, the first in the
// list wins.
void Logger::LoggerPrivate::onPredefinedMarkerAction()
{
    auto *action = qobject_cast<QAction *>(sender());
    for (const Markers::PredefinedMarker &marker : Markers::predefinedMarkers()) {
        // The null check matters: a marker with no action would otherwise match a call that has no
        // QAction as its sender.
        if (ShortCuts::instance()->shortCut(marker.shortcutKey).action != action || !action)
            continue;
        addMarker(marker.colour, marker.comment.isNull() ? QString(QLatin1String("")) : marker.comment);
        return;
    }
}

// Stores one marker per logged capture through the capture marker store, whereas addMarker() puts
// an entry on the timeline. Without a sequence, a capture id or a valid preview time nothing is
// stored.
void Logger::LoggerPrivate::onAddMarker()
{
    qDebug() << "onAddMarker";
    Settings *settings = Settings::instance();
    const QString comment = settings->value(markerTextKey).toString();
    // The setting may hold a colour or its text form, so both are read. Text that is no colour,
    // and a colour outside NLE::markerColours(), both become green.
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
    // Read once, ahead of the loop, so that the markers of all captures carry the same time.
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
    // The store was copied above, so replacing it later does not affect markers already on their
    // way to the worker.
    if (!store)
        store = &Kelm::Marker::addCaptureMarker;
    const int count = markers.size();
    Util::runOffThread<int>(
        this,
        [store, markers]() mutable {
            int stored = 0;
            // A marker that fails does not stop the others. With three markers and one failure the
            // result is 2, and the warning reports 1 of 3.
            for (Kelm::OldCaptureMarker &marker : markers)
                stored += store(marker) ? 1 : 0;
            return stored;
        },
        [count](const int &stored) {
            if (stored < count)
                qWarning() << "Logger: capture markers not stored:" << count - stored << "of" << count;
        });
}

// Adds a timeline entry that has an in point, comment and colour but no out point set here. Does
// nothing while logs are switched off in the database settings.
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
        // Rounds to the nearest whole frame, halves upwards: 0.5 s at 25 fps gives 12.5, so the
        // marker moves back 13 frames.
        const int frames = int(std::floor(reaction * time.frameRate().nominalFps() + 0.5));
        time = time - frames;
    }
    TimelineLogEntry entry;
    entry.in = time;
    entry.comment = comment;
    entry.colour = color;
    preview->timeline()->addMarker(entry);
}

// The buttons are looked up by object name, and a missing one is passed over. The reason becomes
// the tooltip in either state, so an empty text clears an earlier one.
void Logger::LoggerPrivate::setLogButtonsEnabled(bool enabled, const QString &why)
{
    for (const char *name : { "in", "out", "log" }) {
        if (QWidget *button = logButtons->findChild<QWidget *>(QLatin1String(name))) {
            button->setEnabled(enabled);
            button->setToolTip(why);
        }
    }
}

// Asked anew at each press, since both the setting and the player can change while the window is
// open.
bool Logger::LoggerPrivate::canMarkPoints() const
{
    return Settings::instance()->value(logsEnabledKey, true, Settings::DatabaseStore).toBool()
           && preview->previewInterface();
}

// With Ctrl held, the click starts a new entry even when there is a current one that
// onSetInPoint() would change.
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
    // A null frame rate marks a time that is not set, here and in the methods below. An out point
    // already set is therefore kept. onSetOutPoint() may decline through canMarkPoints(); the new
    // entry is requested all the same.
    if (current.isValid() && current.outTime().frameRate().isNull())
        onSetOutPoint();
    Logging::Panel::instance()->addLogAtCurrentTime(true);
}

Media::Timecode Logger::LoggerPrivate::previewTime() const
{
    // This local hides the preview that the other methods use: the player comes from the logging
    // panel here. Without one the result is a default timecode, which callers have to test before
    // relying on it.
    PreviewInterface *preview = Logging::Panel::instance()->previewInterface();
    return preview ? preview->currentTimecode() : Media::Timecode();
}

// Only the change from empty to non-empty text starts an entry: typing "a" logs one, going on to
// "ab" just updates lastText. Emptying the box resets lastText, so the next character starts
// another entry.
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
    // Cleared before the checks, so that an early return cannot leave Return writing this text
    // into the previous entry.
    currentEntryId = -1;
    // Read before confirmInOutChange(), so however long that takes, the entry keeps the moment of
    // typing. The confirmation comes last in the condition and is skipped when no entry could be
    // made anyway.
    const Media::Timecode now = previewTime();
    if (now.frameRate().isNull() || !loggingPage || loggingTabWidget->currentWidget() != loggingPage
        || !Logging::Panel::confirmInOutChange())
        return;
    // The new id has to arrive in addedEntryId during the push, as it is read straight afterwards.
    // Resetting it first means a push that reports no entry leaves currentEntryId at -1.
    addedEntryId = -1;
    KelmUndoStack::instance()->push(new KelmCmdAddLog(now));
    currentEntryId = addedEntryId;
}

// Completes the entry that onLoggingTextEdited() started: stores the trimmed text and, if the out
// point is still open, sets it to the current time. Text of spaces alone is left in the box.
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
            // Name and event are passed back as they were, so only the text changes. If the in/out
            // change is then declined, the text still counts as stored and the out point stays
            // open.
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
        // An empty lastText makes onLoggingTextEdited() treat the next edit as the start of an
        // entry, although the box still holds text.
        lastText.clear();
        currentEntryId = -1;
        return;
    }
    {
        // Keeps the clearing from being signalled as an edit; the typing state is reset by hand
        // below.
        const QSignalBlocker blocker(loggingText);
        loggingText->setText(QString());
    }
    lastText.clear();
    currentEntryId = -1;
}

// Moves the chosen ends of the selected entries by delta seconds. With in 10 s, out 15 s and delta
// -1, in alone gives 9 and 15, both give 9 and 14. Passing neither flag acts like passing both.
void Logger::LoggerPrivate::adjustLogEntries(bool in, bool out, int delta)
{
    Logging::Panel *panel = Logging::Panel::instance();
    const Logging::LogListEntryList selected = panel->selectedEntries();
    if (selected.isEmpty() || !Logging::Panel::confirmInOutChange())
        return;
    // A moved in point selects its entry alone: the next press of the key
    // would move only the last of the entries the user chose.
    QItemSelectionModel *selection = panel->tableView() ? panel->tableView()->selectionModel() : nullptr;
    // Copied before the first push, as the pushes change the live selection. The guard below puts
    // it back when the function ends.
    const QItemSelection chosen = selection ? selection->selection() : QItemSelection();
    const auto keepChosen = qScopeGuard([selection, chosen] {
        if (selection && !chosen.isEmpty())
            selection->select(chosen, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    });
    for (const Logging::LogListEntry &entry : selected) {
        const bool inValid = !entry.inTime().frameRate().isNull();
        const bool outValid = !entry.outTime().frameRate().isNull();
        // An entry is skipped when the end to be moved is not set. A slip needs just one of them:
        // with only an in point, that moves and the out point stays unset.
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

// Both ends move by the same second, so an entry with both points set keeps its length.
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

// Affects calls to onAddMarker() made afterwards; passing an empty store brings back the database
// one.
void Logger::setCaptureMarkerStoreForTest(CaptureMarkerStore store)
{
    captureMarkerStore() = std::move(store);
}
