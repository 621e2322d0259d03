/*
 * Opens a dropped file on a worker and hands the result to one reused player. play() stores the
 * pending opening and starts the work; onOpened() takes it, and only a successful open touches the
 * widget. Either outcome is reported through opened().
 */
#include "player/droppedfileplayback.h"

#include "player/localfileplayer.h"
#include "player/mediainput.h"
#include "player/mediaplayerwidget.h"
#include "util/backgroundwork.h"

#include <QDebug>

// Shared by m_opening and the worker's lambda: each run writes into its own object, so a cancelled
// run cannot alter the input of a newer drop.
struct DroppedFilePlayback::Opening
{
    QString path;
    std::unique_ptr<MediaInput> input;
};

DroppedFilePlayback::DroppedFilePlayback(MediaPlayerWidget *widget, QObject *parent)
    : QObject(parent), m_widget(widget), m_player(new LocalFilePlayer(widget, this)),
      m_open(new Util::BackgroundWork(this))
{
    connect(widget, &MediaPlayerWidget::fileDropped, this, &DroppedFilePlayback::play);
    connect(m_open, &Util::BackgroundWork::finished, this, &DroppedFilePlayback::onOpened);
}

DroppedFilePlayback::~DroppedFilePlayback()
{
    // The player is a child of this object and is destroyed after this body, so the widget must
    // drop it first. A different player attached since is left alone.
    if (m_widget->controlInterface() == m_player)
        m_widget->setControlInterface(nullptr);
}

void DroppedFilePlayback::play(const QString &path)
{
    auto opening = std::make_shared<Opening>();
    opening->path = path;
    m_opening = opening;
    // A run still opening an earlier file is cancelled: its file never plays.
    m_open->start([opening] { opening->input = LocalFilePlayer::openFiles(opening->path, {}); });
}

void DroppedFilePlayback::onOpened()
{
    // Moving empties m_opening, so a further finished signal without a new play() returns below.
    const std::shared_ptr<Opening> opening = std::move(m_opening);
    if (!opening)
        return;
    if (!m_player->setOpenedFile(opening->path, std::move(opening->input))) {
        qWarning() << "DroppedFilePlayback: the dropped file could not be opened:" << opening->path;
        emit opened(opening->path, false);
        return;
    }
    m_widget->setControlInterface(m_player);
    m_player->toStart();
    m_widget->startLoop();
    emit opened(opening->path, true);
}
