/*
 * Routes triggered shortcut actions to the log list that is current at that moment, so the list
 * may appear, change or vanish after the actions were connected. Ratings go through the undo
 * stack, while stepping and comment editing call the list directly. Comment editing falls back to
 * a marker editor registered once for all handlers.
 */
#include "logging/loggingpanelactionhandler.h"

#include "logging/kelmcmdupdatelog.h"
#include "logging/loglist.h"
#include "logging/panel.h"
#include "widgets/kelmundostack.h"
#include "widgets/shortcutactions.h"

#include <QAction>
#include <QPointer>
#include <QWidget>

namespace {

// The QPointer turns null when the editor is destroyed, so a stale registration is skipped. The
// QByteArrays hold their own copies of the method names.
struct MarkerEditor
{
    QPointer<QObject> object;
    QByteArray isVisible;
    QByteArray edit;
};

MarkerEditor &markerEditor()
{
    static MarkerEditor editor;
    return editor;
}

} // namespace

// Created as a child of the handler, so QObject's destructor frees it and the handler's own
// destructor has nothing to delete.
class LoggingPanelActionHandler::LoggingPanelActionHandlerPrivate : public QObject
{
public:
    explicit LoggingPanelActionHandlerPrivate(LoggingPanelActionHandler *handler) : QObject(handler), q(handler) {}

    QPointer<QWidget> widget;
    LoggingPanelActionHandler *q;
};

LoggingPanelActionHandler::LoggingPanelActionHandler() : d(new LoggingPanelActionHandlerPrivate(this))
{
}

LoggingPanelActionHandler::~LoggingPanelActionHandler() = default;

// A later registration replaces the earlier one. The names are bare method names, as
// invokeMethod() expects, not SLOT() strings.
void LoggingPanelActionHandler::setMarkerCommentEditor(QObject *editor, const char *isVisibleSlot, const char *editSlot)
{
    markerEditor() = { editor, isVisibleSlot, editSlot };
}

void LoggingPanelActionHandler::addActions(QWidget *widget)
{
    d->widget = widget;
    using Slot = void (LoggingPanelActionHandler::*)();
    const QList<QPair<const char *, Slot>> table{
        { "logging/previous_log_entry", &LoggingPanelActionHandler::previousEntry },
        { "logging/next_log_entry", &LoggingPanelActionHandler::nextEntry },
        { "logging/edit_comment", &LoggingPanelActionHandler::editComment },
        { "logging/set_rating_to_1", &LoggingPanelActionHandler::setRating1 },
        { "logging/set_rating_to_2", &LoggingPanelActionHandler::setRating2 },
        { "logging/set_rating_to_3", &LoggingPanelActionHandler::setRating3 },
        { "logging/set_rating_to_4", &LoggingPanelActionHandler::setRating4 },
        { "logging/set_rating_to_5", &LoggingPanelActionHandler::setRating5 },
    };
    for (const auto &row : table) {
        QAction *action = ShortCutActions::find(QString::fromLatin1(row.first));
        if (!action || !widget)
            continue;
        widget->addAction(action);
        // UniqueConnection keeps a second addActions() call from connecting a slot twice, which
        // would make one key press step two entries. The slots are virtual, so an override in a
        // subclass is what runs.
        connect(action, &QAction::triggered, this, row.second, Qt::UniqueConnection);
    }
}

void LoggingPanelActionHandler::previousEntry()
{
    if (Logging::LogList *list = Logging::LogList::instance())
        list->previousEntry();
}

void LoggingPanelActionHandler::nextEntry()
{
    if (Logging::LogList *list = Logging::LogList::instance())
        list->nextEntry(false);
}

// A visible log list wins; the marker editor is asked only when the list is absent or hidden.
void LoggingPanelActionHandler::editComment()
{
    Logging::LogList *list = Logging::LogList::instance();
    if (list && list->isVisible()) {
        list->editComment();
        return;
    }
    const MarkerEditor &markers = markerEditor();
    if (!markers.object)
        return;
    // Stays false if the call fails, so an editor that cannot answer is treated as hidden.
    bool visible = false;
    QMetaObject::invokeMethod(markers.object, markers.isVisible.constData(), Q_RETURN_ARG(bool, visible));
    if (visible)
        QMetaObject::invokeMethod(markers.object, markers.edit.constData());
}

void LoggingPanelActionHandler::setRating(int rating)
{
    // The cast yields null both for no list and for a list that is not a Panel; the rating is then
    // dropped.
    auto *panel = qobject_cast<Logging::Panel *>(Logging::LogList::instance());
    if (!panel)
        return;
    const Logging::LogListEntry entry = panel->currentEntry();
    if (!entry.isValid())
        return;
    // The command also gets the entry's present color, next to the new rating.
    KelmUndoStack::instance()->push(new KelmCmdUpdateLog(entry.id(), rating, entry.color()));
}

void LoggingPanelActionHandler::setRating1()
{
    setRating(1);
}

void LoggingPanelActionHandler::setRating2()
{
    setRating(2);
}

void LoggingPanelActionHandler::setRating3()
{
    setRating(3);
}

void LoggingPanelActionHandler::setRating4()
{
    setRating(4);
}

void LoggingPanelActionHandler::setRating5()
{
    setRating(5);
}
