#include "player/droppedfileplayback.h"

#include "player/localfileplayer.h"
#include "player/mediaplayerwidget.h"

DroppedFilePlayback::DroppedFilePlayback(MediaPlayerWidget *widget, QObject *parent)
    : QObject(parent), m_widget(widget), m_player(new LocalFilePlayer(widget, this))
{
    connect(widget, &MediaPlayerWidget::fileDropped, this, &DroppedFilePlayback::play);
}

DroppedFilePlayback::~DroppedFilePlayback()
{
    if (m_widget->controlInterface() == m_player)
        m_widget->setControlInterface(nullptr);
}

bool DroppedFilePlayback::play(const QString &path)
{
    if (!m_player->openFile(path))
        return false;
    m_widget->setControlInterface(m_player);
    m_player->toStart();
    m_widget->startLoop();
    return true;
}
