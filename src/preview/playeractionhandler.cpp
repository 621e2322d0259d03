/*
 * Connects the registered playback shortcuts to slots that drive whichever player is current. A
 * table pairs each action's key with a slot; setWidget() walks it to attach the actions, and
 * setInterface() chooses the player the slots act on. The player is held by a guarded pointer that
 * turns null when it is destroyed, and the slots test it before each command.
 */
#include "preview/playeractionhandler.h"

#include "media/aspectratio.h"
#include "player/previewinterface.h"
#include "util/settings.h"
#include "widgets/shortcutactions.h"

#include <QAction>
#include <QPointer>
#include <QWidget>

#include <algorithm>

namespace {

struct Binding
{
    const char *key;
    // A signature made by SLOT(), looked up by name at run time: a slot renamed in the class but
    // not in the table still compiles, and its key stops working.
    const char *slot;
};

const Binding bindings[] = {
    { "playback/toggle_play", SLOT(togglePlayStop()) },
    { "playback/rewind", SLOT(rewind()) },
    { "playback/ffwd", SLOT(forward()) },
    { "playback/step_forwd", SLOT(step_forward()) },
    { "playback/step_backwd", SLOT(step_rewind()) },
    { "playback/step_forwd_x12", SLOT(step_forward_12()) },
    { "playback/step_backwd_x12", SLOT(step_rewind_12()) },
    { "playback/jog_backwd", SLOT(jog_rewind()) },
    { "playback/stop", SLOT(stop()) },
    { "playback/jog_forwd", SLOT(jog_forward()) },
    { "playback/toggle_aspect_ratio", SLOT(toggle_aspect_ratio()) },
    { "misc/start_record", SLOT(start_record()) },
    { "misc/stop_record", SLOT(stop_record()) },
};

// The next shuttle speed of a jog: 1, 2, 4 in the jog's direction, starting
// over from 1 from any other speed.
double nextJogSpeed(double current, int direction)
{
    // Multiplying by the direction makes a speed in the jog's own direction positive. Jogging back
    // at -2 gives 2, so the next speed is 4 and -4 is returned; jogging forward at -2 gives -2,
    // which starts over at 1.
    const int s = int(current) * direction;
    const int next = s == 1 ? 2 : s == 2 ? 4 : 1;
    return double(std::clamp(next * direction, -4, 4));
}

} // namespace

class PlayerActionHandler::PlayerActionHandlerPrivate : public QObject
{
public:
    // Being a child of the handler, this object is deleted along with it, which is why the
    // handler's destructor has nothing to do.
    explicit PlayerActionHandlerPrivate(PlayerActionHandler *handler) : QObject(handler), q(handler) {}

    // Not owned; a player that goes away while current is forgotten.
    QPointer<PreviewInterface> current;
    QPointer<QWidget> widget;
    PlayerActionHandler *q;
};

PlayerActionHandler::PlayerActionHandler(QObject *parent)
    : QObject(parent), d(new PlayerActionHandlerPrivate(this))
{
}

PlayerActionHandler::~PlayerActionHandler() = default;

void PlayerActionHandler::setWidget(QWidget *widget)
{
    d->widget = widget;
    for (const Binding &binding : bindings) {
        QAction *action = ShortCutActions::find(QLatin1String(binding.key));
        // A key without a registered action is passed over and the rest are still connected.
        if (!widget || !action)
            continue;
        widget->addAction(action);
        // The actions are shared, so a call for a second widget meets them again; the unique
        // connection keeps one key press from running its slot twice.
        connect(action, SIGNAL(triggered()), this, binding.slot, Qt::UniqueConnection);
    }
}

PreviewInterface *PlayerActionHandler::interface() const
{
    return d->current;
}

void PlayerActionHandler::setInterface(PreviewInterface *previewInterface)
{
    // Drops the connection made below for the former player, whose late messages would otherwise
    // change the record key and the status line of the new one.
    if (d->current)
        disconnect(d->current, &PreviewInterface::recordingStartChanged, this, nullptr);
    d->current = previewInterface;
    // The former player may have been starting a recording, with the key off. Its closing signal
    // no longer arrives here, so the key is turned on again now, even when there is no new player.
    if (QAction *record = ShortCutActions::find(QStringLiteral("misc/start_record")))
        record->setEnabled(true);
    if (!previewInterface)
        return;
    // The start of a recording takes the services' time: the key is off while
    // it runs, and the status line says it is starting and then what came of it.
    connect(previewInterface, &PreviewInterface::recordingStartChanged, this, [this](bool starting, const QString &text) {
        if (QAction *record = ShortCutActions::find(QStringLiteral("misc/start_record"))) {
            record->setEnabled(!starting);
            record->setStatusTip(text);
        }
        // The message of a start under way has no time limit, while its outcome is shown for 10
        // seconds.
        emit statusMessage(text, starting ? 0 : 10000);
    });
}

void PlayerActionHandler::stop()
{
    if (d->current)
        d->current->stop();
}

void PlayerActionHandler::togglePlayStop()
{
    if (!d->current)
        return;
    if (d->current->isPlaying())
        d->current->stop();
    else
        d->current->play();
}

void PlayerActionHandler::rewind()
{
    if (d->current)
        d->current->rewind();
}

void PlayerActionHandler::forward()
{
    if (d->current)
        d->current->forward();
}

void PlayerActionHandler::step_forward()
{
    if (d->current)
        d->current->framesForward(1);
}

void PlayerActionHandler::step_rewind()
{
    if (d->current)
        d->current->framesBack(1);
}

void PlayerActionHandler::step_forward_12()
{
    if (d->current)
        d->current->framesForward(12);
}

void PlayerActionHandler::step_rewind_12()
{
    if (d->current)
        d->current->framesBack(12);
}

// Repeated calls go through -1, -2, -4 and back to -1, provided the player reports the speed it
// was last given.
void PlayerActionHandler::jog_rewind()
{
    if (d->current)
        d->current->shuttle(nextJogSpeed(d->current->speed(), -1));
}

void PlayerActionHandler::jog_forward()
{
    if (d->current)
        d->current->shuttle(nextJogSpeed(d->current->speed(), 1));
}

// Steps the stored display ratio from 16:9 to 4:3, then to a default-made ratio, then to 16:9
// again. Only the setting is written; the player itself is not called.
void PlayerActionHandler::toggle_aspect_ratio()
{
    if (!d->current)
        return;
    static const Settings::Key key("playback/display-aspect-ratio");
    static const Media::AspectRatio wide(16, 9, Media::AspectRatio::DisplayAspectRatio);
    static const Media::AspectRatio narrow(4, 3, Media::AspectRatio::DisplayAspectRatio);
    const QVariant value = Settings::instance()->value(key);
    // A missing or unreadable setting leaves the default-made ratio, which matches neither of the
    // two and so leads to 16:9.
    Media::AspectRatio current;
    if (value.isValid() && value.canConvert<Media::AspectRatio>())
        current = value.value<Media::AspectRatio>();
    const Media::AspectRatio next = current == wide ? narrow : current == narrow ? Media::AspectRatio() : wide;
    Settings::instance()->setValue(key, QVariant::fromValue(next));
}

// Only asks for the start; how it went comes back later through recordingStartChanged, handled in
// setInterface().
void PlayerActionHandler::start_record()
{
    if (d->current)
        d->current->startRecord();
}

void PlayerActionHandler::stop_record()
{
    if (d->current)
        d->current->stopRecord();
}
