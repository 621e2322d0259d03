#pragma once

#include <QObject>

class LocalFilePlayer;
class MediaPlayerWidget;

//! Plays the media files dropped on a player widget: each one opens in a
//! local file player, which is attached to the widget and plays from its
//! start. A file that does not open leaves the widget as it was.
class DroppedFilePlayback : public QObject
{
    Q_OBJECT

public:
    DroppedFilePlayback(MediaPlayerWidget *widget, QObject *parent = nullptr);
    ~DroppedFilePlayback() override;

    LocalFilePlayer *player() const { return m_player; }

public slots:
    bool play(const QString &path);

private:
    MediaPlayerWidget *m_widget;
    LocalFilePlayer *m_player;
};
